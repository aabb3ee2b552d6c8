/*
 * Registers the backup, restore and rebuild menu items, each as a lambda that opens its window
 * with the calling widget as owner.
 */
#include "maintenance/commands.h"

#include "maintenance/uBackup.h"
#include "maintenance/uDataRebuild.h"
#include "maintenance/uRestore.h"

void RegisterMaintenanceCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add)
{
    add(QStringLiteral("menuBackup"), [](QWidget* owner) { OpenBackup(owner); });
    add(QStringLiteral("menuRestore"), [](QWidget* owner) { OpenRestore(owner); });
    add(QStringLiteral("menuDataRebuild"), [](QWidget* owner) { OpenDataRebuild(owner); });
}
