#include "app/commands.h"

#include "app/menucommands.h"
#include "members/uBirthDayCalcu.h"
#include "members/uCustomer.h"
#include "programs/uDamdang.h"
#include "programs/uProgram.h"
#include "programs/uProgramInit.h"

void RegisterSubsystemCommands()
{
    RegisterMenuCommand(QStringLiteral("menuCustomer"), [](QWidget* owner) { OpenCustomer(owner); });
    RegisterMenuCommand(QStringLiteral("menuEventDay"), [](QWidget* owner) { OpenBirthDayCalcu(owner); });
    RegisterMenuCommand(QStringLiteral("menuProInit"), [](QWidget* owner) { OpenProgramInit(owner); });
    RegisterMenuCommand(QStringLiteral("menuProgItems"), [](QWidget* owner) { OpenProgramCatalog(owner); });
    RegisterMenuCommand(QStringLiteral("menuDamdang"), [](QWidget* owner) { OpenTrainers(owner); });
}
