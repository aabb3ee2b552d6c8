// vigorantctl init and schema on a fresh program folder.

#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class BootstrapCtlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void initPreparesFolder();
    void schemaListsEveryTable();
    void initFailsOnForeignFile();

private:
    // Runs vigorantctl --home <folder> <args>; returns the exit code.
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void BootstrapCtlTest::init()
{
    const QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (!base.isEmpty())
        QDir().mkpath(base);
    m_dir = std::make_unique<QTemporaryDir>((base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/ctl-XXXXXX"));
    QVERIFY(m_dir->isValid());
}

int BootstrapCtlTest::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList{QStringLiteral("--home"), m_dir->path()} + args);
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
    QString out, err;
    QCOMPARE(run({QStringLiteral("init")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), m_dir->path() + QStringLiteral("/Data"));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(QFileInfo::exists(m_dir->path() + QStringLiteral("/Data/vigorant.db")));
}

void BootstrapCtlTest::schemaListsEveryTable()
{
    QCOMPARE(run({QStringLiteral("init")}), 0);
    QString out;
    QCOMPARE(run({QStringLiteral("schema")}, &out), 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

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
    for (const auto& line : lines) {
        const QString t = line.section(QLatin1Char('\t'), 0, 0);
        if (tables.isEmpty() || tables.last() != t)
            tables << t;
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
    QCOMPARE(run({QStringLiteral("schema")}, &again), 0);
    QCOMPARE(again, out);
}

void BootstrapCtlTest::initFailsOnForeignFile()
{
    QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/Data")));
    QFile f(m_dir->path() + QStringLiteral("/Data/vigorant.db"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();
    QString out, err;
    QCOMPARE(run({QStringLiteral("init")}, &out, &err), 1);
    QVERIFY(out.isEmpty());
    QVERIFY2(err.contains(QStringLiteral("데이터 파일을 열 수 없습니다.")), qPrintable(err));
    QCOMPARE(QFileInfo(f).size(), 4096);
}

QTEST_GUILESS_MAIN(BootstrapCtlTest)
#include "test_bootstrap_ctl.moc"
