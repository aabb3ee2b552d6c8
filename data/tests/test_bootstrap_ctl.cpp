// vigorantctl init and schema on a fresh program folder (on the test server:
// with --db naming a fresh schema there).

#include "data/schema.h"
#include "data/tests/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each test runs the built vigorantctl program as a child process against a new temporary program
// folder, and on the test server also against the server named in m_server.
class BootstrapCtlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function, so each test starts with a fresh folder and
    // freshly set server arguments.
    void init();
    void initPreparesFolder();
    void schemaListsEveryTable();
    void initFailsOnForeignFile();
    void twoStartUpsAtOnce();

private:
    // Runs vigorantctl --home <folder> [--db <server>] <args>; returns the exit code.
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    // Replacing the pointer destroys the previous QTemporaryDir, which removes the previous test's
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // This stays empty off the server, so run() then passes only --home and the test's own
    // arguments.
    QStringList m_server; // --db and the test server's address
};

namespace {

QString serverUrl(const ConnectionSpec& s)
{
    return QStringLiteral("postgres:///%1?host=%2&user=%3&schema=%4")
        .arg(s.database, s.host, s.user, s.schema);
}

} // namespace

void BootstrapCtlTest::init()
{
    // If VIGORANT_TEST_TMP is set, its folder is made first so the temporary folder can be created
    // inside it.
    const QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (!base.isEmpty())
        QDir().mkpath(base);
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so names are unique.
    m_dir = std::make_unique<QTemporaryDir>(
        (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/ctl-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_server.clear();
    if (testOnServer())
        m_server = { QStringLiteral("--db"), serverUrl(testServerSpec()) };
}

int BootstrapCtlTest::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.start(QStringLiteral(VIGORANTCTL_PATH),
        QStringList { QStringLiteral("--home"), m_dir->path() } + m_server + args);
    // After a 120-second timeout, nothing is read and -1 is returned; a crash also yields -1
    // below, which keeps both apart from the tool's own exit codes.
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void BootstrapCtlTest::initPreparesFolder()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    QString out, err;
    QCOMPARE(run({ QStringLiteral("init") }, &out, &err), 0);
    // init is expected to print the data folder's path on standard output and nothing on standard
    // error.
    QCOMPARE(out.trimmed(), m_dir->path() + QStringLiteral("/Data"));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(QFileInfo::exists(m_dir->path() + QStringLiteral("/Data/vigorant.db")));
}

void BootstrapCtlTest::schemaListsEveryTable()
{
    QCOMPARE(run({ QStringLiteral("init") }), 0);
    QString out;
    QCOMPARE(run({ QStringLiteral("schema") }, &out), 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // Field lines are table, number, name and type separated by tabs; index lines are table,
    // "index", name, fields joined by ';' and flags.
    for (const char* expected : {
             "GoMast\t1\tNo\t+",
             "GoMast\t2\tGono\tA20",
             "GoMast\t13\tNai\tN",
             "GoMast\t41\tStartTime\tA10",
             "GoMast\t51\timgpath\tA255",
             "GoMast\t52\tMemo\tM(10)",
             "GoMast\tindex\tPRIMARY\tNo\tprimary, unique",
             "GoMast\tindex\tIGono\tGono\tcase-insensitive",
             "Visit\tindex\tIGono_InDate\tGono;InDate\tcase-insensitive, InDate descending",
             "Temp\tindex\tIGdate\tGdate\tprimary, unique",
             "Setup\t15\tPrinterUse\tL",
             "Emoticon\t2\tGubun\tI",
             "UserList\t3\tPasswd\tA128",
         })
        QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);

    // Every table in declaration order, each field once; tables without a
    // declared index list none.
    QStringList tables;
    // A table name is added only when it differs from the previous line's, so interleaved or
    // repeated tables would produce a list that no longer matches the declared one.
    for (const auto& line : lines) {
        const QString t = line.section(QLatin1Char('\t'), 0, 0);
        if (tables.isEmpty() || tables.last() != t)
            tables << t;
        // Setup and User declare no index, so no index line may appear for them.
        QVERIFY2(!line.startsWith(QLatin1String("Setup\tindex")), qPrintable(line));
        QVERIFY2(!line.startsWith(QLatin1String("User\tindex")), qPrintable(line));
    }
    QStringList declared;
    for (const auto& t : Schema::tables())
        declared << t.name;
    QCOMPARE(tables, declared);
    int gomastFields = 0;
    for (const auto& line : lines)
        if (line.startsWith(QLatin1String("GoMast\t")) && !line.startsWith(QLatin1String("GoMast\tindex")))
            ++gomastFields;
    QCOMPARE(gomastFields, 52);

    // Listing twice gives the same text.
    QString again;
    // A second listing must match the first byte for byte, so the output has to be deterministic.
    QCOMPARE(run({ QStringLiteral("schema") }, &again), 0);
    QCOMPARE(again, out);
}

void BootstrapCtlTest::initFailsOnForeignFile()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    // A 4096-byte file of 'z' stands where init expects its database file.
    QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/Data")));
    QFile f(m_dir->path() + QStringLiteral("/Data/vigorant.db"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();
    QString out, err;
    // init must fail with code 1, print nothing on standard output, report the expected message on
    // standard error and leave the file's size unchanged.
    QCOMPARE(run({ QStringLiteral("init") }, &out, &err), 1);
    QVERIFY(out.isEmpty());
    QVERIFY2(err.contains(QStringLiteral("데이터 파일을 열 수 없습니다.")), qPrintable(err));
    QCOMPARE(QFileInfo(f).size(), 4096);
}

// Two desks start at once on an empty server database: one creates the
// tables while the other waits for it, and both start.
void BootstrapCtlTest::twoStartUpsAtOnce()
{
    if (!testOnServer())
        QSKIP("a server shared by two program folders");
    // The second folder sits beside the first and is removed when this test returns; both folders
    // use the same server arguments.
    QTemporaryDir second(m_dir->path() + QStringLiteral("-second-XXXXXX"));
    QProcess a, b;
    a.start(QStringLiteral(VIGORANTCTL_PATH),
        QStringList { QStringLiteral("--home"), m_dir->path() } + m_server
            + QStringList { QStringLiteral("init") });
    // Both processes are started before either is waited on, so the two init runs overlap.
    b.start(QStringLiteral(VIGORANTCTL_PATH),
        QStringList { QStringLiteral("--home"), second.path() } + m_server
            + QStringList { QStringLiteral("init") });
    QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QVERIFY2(a.readAllStandardError().isEmpty(), "first desk");
    QVERIFY2(b.readAllStandardError().isEmpty(), "second desk");
    QString out;
    QCOMPARE(run({ QStringLiteral("schema") }, &out), 0);
    int tables = 0;
    // Each table's field-number-1 line counts that table once.
    for (const auto& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("1"))
            ++tables;
    QCOMPARE(tables, 26);
    Database db(QStringLiteral("check"));
    ConnectionSpec spec = ConnectionSpec::fromUrl(m_server.at(1));
    db.open(spec);
    // Opening the server directly confirms that the two overlapping runs together wrote a single
    // Setup row.
    QCOMPARE(db.rowCount(QStringLiteral("Setup")), 1); // the default row written once
}

// This supplies main() with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(BootstrapCtlTest)
#include "test_bootstrap_ctl.moc"
