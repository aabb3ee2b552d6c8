#pragma once
// The setup window on the main menu ("기초설정").

#include <QString>

#include <functional>

class QWidget;

// Registers the command through `add` (the main menu's RegisterMenuCommand).
void RegisterSetupCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add);
