#include "app/fatalerror.h"
#include "app/menucommands.h"
#include "app/startup.h"
#include "maintenance/uAutoBackup.h"

int main(int argc, char* argv[])
{
    // Fixes the per-user program folder (~/.local/share/Vigorant) before the
    // folder is looked up.
    QApplication::setApplicationName(QStringLiteral("Vigorant"));
    VigorantApplication app(argc, argv);
    // The automatic backup check when a live session ends.
    SetSessionEndHook([](QWidget* owner) { AutoBackupCheck(owner); });
    return RunVigorant(app, QApplication::arguments());
}
