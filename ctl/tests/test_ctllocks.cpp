// vigorantctl and the running program: a command never writes a folder the
// program has open, neither through the program folder nor through another
// program folder whose alias names the same data folder.

#include "common/folderlock.h"
#include "common/inifile.h"
#include "data/database.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// VIGORANT_TEST_TMP, when set, replaces the system temp folder. mkpath creates it, so the
// QTemporaryDir templates below have an existing parent.
QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A code of -1 means vigorantctl did not finish within the wait or ended abnormally; in that case
// out and err may be empty.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// --home is passed before the command so that main's option loop skips it and finds the command
// after it. On a timeout of 120 s the returned Run keeps code -1 and empty outputs.
Run ctl(const QString& home, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList { QStringLiteral("--home"), home } + args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    // A crash reports -1 rather than whatever exit code the process object holds, so it can never
    // pass as 0 or 1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Writes an alias section of type STANDARD with the SQLITE driver pointing at dataDir into the
// home's Aliases.ini. Two homes given the same dataDir therefore share one data folder.
void writeAlias(const QString& home, const QString& dataDir)
{
    const QString aliases = QDir(home).filePath(QStringLiteral("Aliases.ini"));
    IniFile::writeString(
        aliases, QStringLiteral("Brevanol"), QStringLiteral("TYPE"), QStringLiteral("STANDARD"));
    IniFile::writeString(aliases, QStringLiteral("Brevanol"), QStringLiteral("PATH"), dataDir);
    IniFile::writeString(
        aliases, QStringLiteral("Brevanol"), QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
}

// A file that cannot be opened reads as the "<missing>" marker instead of empty bytes, so it never
// compares equal to an empty database file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCtlLocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writingCommandsRefusedWhileProgramRuns_data();
    void writingCommandsRefusedWhileProgramRuns();
};

// The two rows run the same checks, once from the program's own home and once from a second home
// whose alias names the same data folder.
void TestCtlLocks::writingCommandsRefusedWhileProgramRuns_data()
{
    QTest::addColumn<bool>("throughOtherFolder");
    QTest::newRow("program open on the folder") << false;
    QTest::newRow("program open on another folder naming the same data") << true;
}

// Fills the folder, starts the program on the first home, and expects each vigorantctl command to
// be refused with exit 1. The database file must stay byte for byte unchanged, and the commands
// must work again once the program is gone.
void TestCtlLocks::writingCommandsRefusedWhileProgramRuns()
{
    QFETCH(bool, throughOtherFolder);
    QTemporaryDir home(tempBase() + QStringLiteral("/ctllocks-XXXXXX"));
    // A second home is made for both rows, though only the throughOtherFolder row runs commands
    // from it.
    QTemporaryDir other(tempBase() + QStringLiteral("/ctllocks-other-XXXXXX"));
    QVERIFY(home.isValid() && other.isValid());
    const QString dataDir = QDir(home.path()).filePath(QStringLiteral("Data"));
    writeAlias(home.path(), dataDir);
    writeAlias(other.path(), dataDir);
    // The program's login later finds no time server and asks nothing.
    const QString ini = QDir(home.path()).filePath(QStringLiteral("Vigorant.ini"));
    IniFile::writeInteger(ini, QStringLiteral("UPDATE"), QStringLiteral("AUTO"), 0);
    IniFile::writeString(
        ini, QStringLiteral("Settings"), QStringLiteral("TimeServer"), QStringLiteral("127.0.0.1"));

    // Small counts keep the setup quick; the program needs a filled data folder to open.
    const Run demo = ctl(home.path(),
        { QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("20"),
            QStringLiteral("--visits"), QStringLiteral("50"), QStringLiteral("--registrations"),
            QStringLiteral("10"), QStringLiteral("--sales"), QStringLiteral("10") });
    QVERIFY2(demo.code == 0, qPrintable(demo.err));

    // The program runs on the first folder; it holds both locks once it listens.
    QProcess program;
    program.start(QStringLiteral(VIGORANT_EXE), { QStringLiteral("--home"), home.path() });
    QVERIFY(program.waitForStarted());
    const QString dataLock = QDir(dataDir).filePath(QStringLiteral("vigorant.db.lock"));
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 60 s for the data-folder lock file. It stops early if the
    // program exits, and then the next check fails with the program's stderr.
    while (!QFile::exists(dataLock) && waited.elapsed() < 60000 && program.state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY2(QFile::exists(dataLock), program.readAllStandardError().constData());
    // The snapshot is taken only after the lock exists, so any later change to the file must come
    // from the refused commands.
    const QByteArray before = fileBytes(Database::fileIn(dataDir));

    // From the same home the program-folder message is expected. From the other home only the
    // shared data folder is in use, so the data-folder message is expected instead.
    const QString folder = throughOtherFolder ? other.path() : home.path();
    const QString expected = throughOtherFolder
        ? QStringLiteral("이 데이터 폴더를 다른 프로그램이 사용하고 있습니다.")
        : QStringLiteral("이 프로그램 폴더를 다른 프로그램이 사용하고 있습니다.");
    // The list includes schema, which only lists tables, so the test expects a command to be
    // refused regardless of whether it would write.
    const QList<QStringList> commands = {
        { QStringLiteral("demo-data"), QStringLiteral("--force"), QStringLiteral("--members"),
            QStringLiteral("5") },
        { QStringLiteral("birthdays") },
        { QStringLiteral("init") },
        { QStringLiteral("schema") },
    };
    for (const QStringList& command : commands) {
        const Run r = ctl(folder, command);
        QVERIFY2(r.code == 1, qPrintable(command.first() + QStringLiteral(": ") + r.err));
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        // A refused command must print nothing to stdout as well as fail, so no partial output can
        // be taken for a result.
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    }
    // The database file is compared with the snapshot taken before the refused commands ran.
    QCOMPARE(fileBytes(Database::fileIn(dataDir)), before);

    // Once the program has ended, the commands work again.
    program.kill();
    program.waitForFinished();
    // birthdays must succeed after the program was killed, not shut down cleanly, so the refusal
    // follows the running program.
    const Run after = ctl(folder, { QStringLiteral("birthdays") });
    QVERIFY2(after.code == 0, qPrintable(after.err));
}

QTEST_GUILESS_MAIN(TestCtlLocks)
#include "test_ctllocks.moc"
