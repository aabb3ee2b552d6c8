#include "app/commands.h"

#include "app/menucommands.h"
#include "members/uBirthDayCalcu.h"

void RegisterSubsystemCommands()
{
    RegisterMenuCommand(QStringLiteral("menuEventDay"), [](QWidget* owner) { OpenBirthDayCalcu(owner); });
}
