#include "app/commands.h"

#include "app/menucommands.h"
#include "members/uBirthDayCalcu.h"
#include "members/uCustomer.h"

void RegisterSubsystemCommands()
{
    RegisterMenuCommand(QStringLiteral("menuCustomer"), [](QWidget* owner) { OpenCustomer(owner); });
    RegisterMenuCommand(QStringLiteral("menuEventDay"), [](QWidget* owner) { OpenBirthDayCalcu(owner); });
}
