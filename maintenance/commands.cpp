#include "maintenance/commands.h"

#include "maintenance/uBackup.h"
#include "maintenance/uRestore.h"

void RegisterMaintenanceCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add)
{
    add(QStringLiteral("menuBackup"), [](QWidget* owner) { OpenBackup(owner); });
    add(QStringLiteral("menuRestore"), [](QWidget* owner) { OpenRestore(owner); });
}
