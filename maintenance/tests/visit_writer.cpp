// Commits batches of visits until killed: batch n is five Visit rows with
// Gono n, written in one transaction, and "n" is printed after its commit.

#include "data/database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
        Database db;
        db.open(QString::fromLocal8Bit(argv[1]));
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
