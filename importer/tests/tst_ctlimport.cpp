// vigorantctl import-paradox as a club runs it: the report and the exit
// code, a target with data refused unless --replace, the source left byte
// for byte as it was (read-only, as a normal user), and a run killed at any
// point leaving the old data or the new.

#include "common/textutil.h"
#include "data/tests/testdb.h"
#include "importer/paradoxfolder.h"
#include "maintenance/tests/archivetest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using paradox::Cell;

// Exit code of one command run, or -1 when the process did not exit normally, with its standard
// output and error decoded as UTF-8.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// An old folder with `members` members, two users and a few visits.
void writeOld(const QString& dir, int members, bool duplicate = false)
{
    QDir().mkpath(dir);
    const TableDef* g = Schema::table(QStringLiteral("GoMast"));
    std::vector<std::vector<paradox::Cell>> rows;
    for (int i = 1; i <= members; ++i) {
        std::vector<paradox::Cell> row(g->fields.size());
        // With `duplicate` the last member takes number 1 again, so with 4 members the numbers are
        // 1, 2, 3, 1 and the import refuses that last row as a repeated No.
        row[0] = int64_t(duplicate && i == members ? 1 : i);
        // The second field is the number zero-padded to five digits: member 3 gets "00003".
        row[1] = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        // Text goes in as CP949 bytes, the encoding the old tables hold.
        row[4] = ToCp949(QStringLiteral("회원%1").arg(i)).toStdString();
        rows.push_back(row);
    }
    WriteParadoxTable(dir, g->fileName, ParadoxFields(*g), rows);
    const TableDef* v = Schema::table(QStringLiteral("Visit"));
    WriteParadoxTable(dir, v->fileName, ParadoxFields(*v),
        { { int64_t(1), std::string("00001"), Cell {}, 1.0, std::string("2025-03-01") } });
}

// Each Ctl has its own program home and old-data folder, both deleted when it goes out of scope;
// on a server run the home also gets an Aliases.ini through which the command finds the test
// server.
struct Ctl {
    QTemporaryDir home { testTempBase() + QStringLiteral("/ctlimport-XXXXXX") };
    QTemporaryDir old { testTempBase() + QStringLiteral("/ctlold-XXXXXX") };
    ConnectionSpec server;

    Ctl()
    {
        if (testOnServer()) {
            server = testServerSpec();
            QFile alias(home.filePath(QStringLiteral("Aliases.ini")));
            alias.open(QIODevice::WriteOnly);
            alias.write(testServerAlias(server).toUtf8());
        }
    }
    QString source(const QString& name) const { return QDir(old.path()).filePath(name); }
    QStringList importArgs(const QString& from, const QStringList& more = {}) const
    {
        // --home comes before the command name; options such as --replace follow the source
        // folder.
        return QStringList { QStringLiteral("--home"), home.path(), QStringLiteral("import-paradox"), from } + more;
    }
    // Starts vigorantctl with HOME set to the test home and closes its standard input after
    // `input`, so a prompt reads end of input instead of waiting; a non-empty `prefix` becomes the
    // program run, with vigorantctl and the arguments after it.
    Result run(const QStringList& args, const QByteArray& input = {}, const QStringList& prefix = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        p.setProcessEnvironment(env);
        if (prefix.isEmpty())
            p.start(QStringLiteral(VIGORANTCTL_PATH), args);
        else
            p.start(prefix.front(), prefix.mid(1) + QStringList { QStringLiteral(VIGORANTCTL_PATH) } + args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(300000);
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }
    qint64 members() const
    {
        Database db(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        // Counts members where the command wrote them: the test server, or the SQLite data folder
        // home/Data.
        db.open(testOnServer() ? server : ConnectionSpec::sqlite(home.filePath(QStringLiteral("Data"))));
        return db.rowCount(QStringLiteral("GoMast"));
    }
};

} // namespace

class TestCtlImport : public QObject {
    Q_OBJECT

private slots:
    void reportAndExitCode();
    void targetWithDataNeedsReplace();
    void killedImportLeavesOldOrNew_data();
    void killedImportLeavesOldOrNew();
    void readOnlySourceStaysAsItWas();
};

void TestCtlImport::reportAndExitCode()
{
    Ctl c;
    writeOld(c.source(QStringLiteral("a")), 3);
    const Result ok = c.run(c.importArgs(c.source(QStringLiteral("a"))));
    QVERIFY2(ok.code == 0, qPrintable(ok.err + ok.out));
    // Report columns here: table, file as found, rows read, imported, refused, state; Email has no
    // file in the old folder, so its counts are dashes and its state says it is missing.
    QVERIFY2(ok.out.contains(QStringLiteral("GoMast\tGomast.DB\t3\t3\t0\t가져옴")), qPrintable(ok.out));
    QVERIFY(ok.out.contains(QStringLiteral("Email\t-\t-\t-\t-\t원본에 없음")));
    QCOMPARE(c.members(), qint64(3));

    // A row refused: said, and the exit code says so.
    writeOld(c.source(QStringLiteral("b")), 4, true);
    // The target now holds members, so --replace is given. Exit code 1 still comes with a
    // committed import: 4 rows minus the refused duplicate leave 3 members, the same count as
    // before by chance.
    const Result refused = c.run(c.importArgs(c.source(QStringLiteral("b")), { QStringLiteral("--replace") }));
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.out.contains(QStringLiteral("GoMast\t거부\t같은 No 값이 이미 있음\t1")), qPrintable(refused.out));
    QCOMPARE(c.members(), qint64(3));
}

void TestCtlImport::targetWithDataNeedsReplace()
{
    Ctl c;
    writeOld(c.source(QStringLiteral("a")), 3);
    writeOld(c.source(QStringLiteral("b")), 5);
    QCOMPARE(c.run(c.importArgs(c.source(QStringLiteral("a")))).code, 0);
    // Without --replace a target that already has members is refused with exit code 1, the error
    // names the option, and the 3 members of a stay.
    const Result refused = c.run(c.importArgs(c.source(QStringLiteral("b"))));
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("--replace")), qPrintable(refused.err));
    QCOMPARE(c.members(), qint64(3));
    const Result replaced = c.run(c.importArgs(c.source(QStringLiteral("b")), { QStringLiteral("--replace") }));
    QVERIFY2(replaced.code == 0, qPrintable(replaced.err));
    QCOMPARE(c.members(), qint64(5));
    // The data it replaced was kept as a copy first.
    QVERIFY(!QDir(c.home.filePath(QStringLiteral("Backup"))).entryList({ QStringLiteral("Auto_*.zip") }).isEmpty());
}

void TestCtlImport::killedImportLeavesOldOrNew_data()
{
    // Where the run is killed depends on the engine: a server is refilled in one transaction, so
    // the kill falls halfway through the refill; a data folder is killed once the new database is
    // built, and again just before the rename that swaps it in.
    QTest::addColumn<QString>("step");
    if (testOnServer()) {
        QTest::newRow("half the tables refilled") << "import-refill";
    } else {
        QTest::newRow("new database built") << "import-staged";
        QTest::newRow("just before the swap") << "import-swap";
    }
}

void TestCtlImport::killedImportLeavesOldOrNew()
{
    QFETCH(QString, step);
    Ctl c;
    writeOld(c.source(QStringLiteral("a")), 3);
    writeOld(c.source(QStringLiteral("b")), 5);
    QCOMPARE(c.run(c.importArgs(c.source(QStringLiteral("a")))).code, 0);
    QString log;
    // killAt must report success, else its log is shown; afterwards the target still holds the 3
    // members of a, not a mix.
    QVERIFY2(killAt(c.importArgs(c.source(QStringLiteral("b")), { QStringLiteral("--replace") }), step, &log), qPrintable(log));
    QCOMPARE(c.members(), qint64(3));
    // The next run starts afresh and finishes.
    const Result again = c.run(c.importArgs(c.source(QStringLiteral("b")), { QStringLiteral("--replace") }));
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QCOMPARE(c.members(), qint64(5));
    QVERIFY(!QFileInfo::exists(c.home.filePath(QStringLiteral("Data/.paradox-import"))));
}

void TestCtlImport::readOnlySourceStaysAsItWas()
{
    if (testOnServer())
        QSKIP("the source is the same on either engine");
    Ctl c;
    // The source is named Data with Images beside it, so the photo folder is found by the default
    // rule with no photos option set.
    const QString src = c.source(QStringLiteral("Data"));
    writeOld(src, 3);
    QDir().mkpath(c.source(QStringLiteral("Images")));
    QFile photo(c.source(QStringLiteral("Images/00001.jpg")));
    photo.open(QIODevice::WriteOnly);
    // Content the photo check accepts, so the report shows one photo copied.
    photo.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + "x");
    photo.close();
    // Read-only for everyone: files, the folder and the photo folder.
    for (const QString& f : QDir(src).entryList(QDir::Files))
        QVERIFY(::chmod(QFile::encodeName(QDir(src).filePath(f)).constData(), 0444) == 0);
    // The folder itself read-only and searchable, so nothing can be created, removed or renamed in
    // it.
    QVERIFY(::chmod(QFile::encodeName(src).constData(), 0555) == 0);
    // The parent opened to other users so a different user can reach the source.
    QVERIFY(::chmod(QFile::encodeName(c.old.path()).constData(), 0755) == 0);
    const std::map<QString, QByteArray> before = folderState(c.old.path());
    // At least four entries, so an empty snapshot cannot make the later comparison pass by itself.
    QVERIFY(before.size() >= 4);

    // As a normal user: root may write anything, so the command runs as
    // "nobody" when the test runs as root.
    QStringList prefix;
    if (::geteuid() == 0) {
        // The home goes to the user the command will run as, so that user can create the new
        // database there; setpriv switches user and group and drops supplementary groups.
        QVERIFY(::chown(QFile::encodeName(c.home.path()).constData(), 65534, 65534) == 0);
        prefix = { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--") };
    }
    const Result r = c.run(c.importArgs(src), {}, prefix);
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    QVERIFY(r.out.contains(QStringLiteral("사진\t복사\t1")));
    // Every file of the old folder, the photo included, is byte for byte as before.
    QVERIFY(folderState(c.old.path()) == before);
    QCOMPARE(c.members(), qint64(3));
    // When run under setpriv, the new database belongs to the user the command ran as.
    if (!prefix.isEmpty())
        QCOMPARE(QFileInfo(c.home.filePath(QStringLiteral("Data/vigorant.db"))).ownerId(), 65534u);
    ::chmod(QFile::encodeName(src).constData(), 0755);
}

QTEST_GUILESS_MAIN(TestCtlImport)
#include "tst_ctlimport.moc"
