// Commits batches of visits until killed: batch n is five Visit rows with
// Gono n, written in one transaction, and "n" is printed after its commit.
//
// With "--rebuild-first": the data folder is rebuilt as the rebuild window
// does it (its own connections beside this one), "rebuilt" is printed, and
// the batches start only after a line arrives on standard input.

#include "data/database.h"
#include "maintenance/rebuild.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool rebuildFirst = argc > 2 && qstrcmp(argv[2], "--rebuild-first") == 0;
    try {
        Database db;
        const QString dataDir = QString::fromLocal8Bit(argv[1]);
        db.open(dataDir);
        if (rebuildFirst) {
            const RebuildResult indexes = RebuildAllIndexes(dataDir);
            const RebuildResult compacted = CompactAndCheck(dataDir);
            if (!indexes.ok || !compacted.ok) {
                std::fprintf(
                    stderr, "rebuild: %s%s\n", qPrintable(indexes.message), qPrintable(compacted.message));
                return 1;
            }
            std::printf("rebuilt\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 1;
        }
        for (int batch = 1; batch < 1000000; ++batch) {
            Transaction tx(db);
            for (int i = 0; i < 5; ++i)
                db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate) VALUES (?, ?, ?, ?)"),
                    { QString::number(batch), QStringLiteral("방문자"), i, QStringLiteral("2026-01-01") });
            tx.commit();
            std::printf("%d\n", batch);
            std::fflush(stdout);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
