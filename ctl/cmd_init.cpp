// vigorantctl init: prepares the data folder as the program's start-up does
// and prints its path.

#include "common/appstate.h"
#include "ctl/commands.h"
#include "ctl/console.h"

#include <QDir>
#include <QTextStream>

int cmdInit(const QStringList&)
{
    Database db;
    if (!PrepareDataFolder(db))
        return 1;
    QTextStream(stdout) << QDir::toNativeSeparators(App::DataPath) << '\n';
    return 0;
}
