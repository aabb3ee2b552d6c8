/*
 * Keeps the process-wide registries the main menu reads: a table from item names to commands, plus
 * single slots for the report opener, the session-end hook and the URL opener, each replaced by
 * its setter.
 */
#include "app/menucommands.h"

#include <QDesktopServices>
#include <QHash>
#include <QUrl>

namespace {

QHash<QString, MenuCommand>& commands()
{
    // A function-local static is created on first use, whenever the first registration happens.
    static QHash<QString, MenuCommand> table;
    return table;
}

ReportOpener g_reportOpener;
SessionEndHook g_sessionEndHook;
UrlOpener g_urlOpener;

}  // namespace

void RegisterMenuCommand(const QString& itemName, MenuCommand command)
{
    // An empty command removes the entry instead of storing it.
    if (command)
        commands().insert(itemName, std::move(command));
    else
        commands().remove(itemName);
}

void UnregisterMenuCommand(const QString& itemName)
{
    commands().remove(itemName);
}

MenuCommand FindMenuCommand(const QString& itemName)
{
    // An unknown name yields an empty MenuCommand.
    return commands().value(itemName);
}

void SetReportOpener(ReportOpener opener)
{
    g_reportOpener = std::move(opener);
}

const ReportOpener& GetReportOpener()
{
    return g_reportOpener;
}

void SetSessionEndHook(SessionEndHook hook)
{
    g_sessionEndHook = std::move(hook);
}

const SessionEndHook& GetSessionEndHook()
{
    return g_sessionEndHook;
}

void SetUrlOpener(UrlOpener opener)
{
    g_urlOpener = std::move(opener);
}

bool OpenUrl(const QUrl& url)
{
    // With no opener set, the desktop's default handler opens the address.
    if (g_urlOpener)
        return g_urlOpener(url);
    return QDesktopServices::openUrl(url);
}
