// vigorantctl schema: prepares the data folder like init, then lists every
// table's physical fields and indexes in declaration order.

#include "ctl/commands.h"
#include "ctl/console.h"
#include "data/bootstrap.h"

#include <QTextStream>

int cmdSchema(const QStringList&)
{
    Database db;
    if (!PrepareDataFolder(db))
        return 1;
    QStringList lines;
    try {
        lines = SchemaListing(db);
    } catch (const DbError& e) {
        QTextStream(stderr) << "error: " << e.message() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    for (const auto& line : lines)
        out << line << '\n';
    return 0;
}
