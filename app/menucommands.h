#pragma once
// Windows that live in other subsystems join the main menu here: each registers
// the command of its menu item (by the item's name, e.g. "menuCustomer"), and
// the report window registers the opener that every report command ends with.
// A menu item whose command is not registered stays disabled.

#include <QString>
#include <functional>

class QWidget;

// Runs a menu command; the owner is the main window.
using MenuCommand = std::function<void(QWidget* owner)>;
void RegisterMenuCommand(const QString& itemName, MenuCommand command);
void UnregisterMenuCommand(const QString& itemName);
MenuCommand FindMenuCommand(const QString& itemName);

// Last step of a report command: ReportCode and its companions are set; the
// opener shows the report window with the given caption modally and frees it.
using ReportOpener = std::function<void(QWidget* owner, const QString& caption)>;
void SetReportOpener(ReportOpener opener);
const ReportOpener& GetReportOpener();

// Runs when the main window closes with a live session, after the last-run
// record: the automatic backup check plugs in here.
using SessionEndHook = std::function<void(QWidget* owner)>;
void SetSessionEndHook(SessionEndHook hook);
const SessionEndHook& GetSessionEndHook();

// Opens a web address, a mailto: address or a file with the desktop's
// default handler; replaceable so tests never launch anything.
class QUrl;
using UrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(UrlOpener opener);  // empty: back to the desktop handler
bool OpenUrl(const QUrl& url);
