#pragma once
// The data-maintenance windows on the main menu ("자료 백업", "자료 복구", ...).

#include <QString>

#include <functional>

class QWidget;

// Registers each command through `add` (the main menu's RegisterMenuCommand).
void RegisterMaintenanceCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add);
