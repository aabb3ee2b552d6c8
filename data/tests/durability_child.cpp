// Posts one member row, reports it and waits to be killed.

#include "data/dataset.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the path argument it exits with 2, which keeps this case apart from a DbError (exit
    // code 1).
    if (argc < 2)
        return 2;
    try {
        Database db;
        db.open(QString::fromLocal8Bit(argv[1]));
        Dataset ds(db, QStringLiteral("GoMast"));
        ds.open();
        ds.insert();
        ds.setValue(QStringLiteral("Gono"), QStringLiteral("00000777"));
        ds.setValue(QStringLiteral("Name"), QStringLiteral("보존회원"));
        ds.post();
        // The flush puts "posted" on stdout before the sleep. From then on the process does
        // nothing more, so a kill during the sleep leaves only what post() already wrote.
        std::fputs("posted\n", stdout);
        std::fflush(stdout);
        // Idles for 120 seconds. If nothing kills it by then, it ends normally with exit code 0.
        QThread::sleep(120);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
