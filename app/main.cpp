#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Fixes the per-user program folder (~/.local/share/Vigorant) before the
    // folder is looked up.
    QApplication::setApplicationName(QStringLiteral("Vigorant"));
    QApplication app(argc, argv);
    return RunVigorant(app, QApplication::arguments());
}
