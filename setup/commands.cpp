/*
 * Adds the "menuSetup" item, whose command opens the setup window over the given owner.
 */
#include "setup/commands.h"

#include "setup/uSetup.h"

void RegisterSetupCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add)
{
    add(QStringLiteral("menuSetup"), [](QWidget* owner) { OpenSetup(owner); });
}
