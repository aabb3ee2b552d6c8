// Start-up preparation of the data folder: table and index creation, the
// alias, the upgrades of older tables and the fatal start-up errors.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/paradoxchange.h"
#include "data/tests/testdb.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// A table declaration with some fields left out (and the indexes on them),
// or with one field of another size: the shape an older version wrote.
TableDef oldShape(
    const QString& table, const QStringList& without, const QString& resized = QString(), int size = 0)
{
    // Starts from the current declaration and removes the listed fields, matched
    // case-insensitively. It then removes every index with any component on a removed field, so no
    // index names a column the table lacks.
    TableDef d = *Schema::table(table);
    std::erase_if(d.fields, [&](const FieldDef& f) { return without.contains(f.name, Qt::CaseInsensitive); });
    std::erase_if(d.indexes, [&](const IndexDef& i) {
        for (const auto& c : i.components)
            if (without.contains(c.field, Qt::CaseInsensitive))
                return true;
        return false;
    });
    // Only the matching field's size changes; the fields and indexes that remain keep their shape.
    // For example, oldShape("Emoticon", {}, "aText", 60) gives the declared table with aText 60
    // wide.
    for (auto& f : d.fields)
        if (f.name.compare(resized, Qt::CaseInsensitive) == 0)
            f.size = size;
    return d;
}

// Builds the table and every index of the given declaration, so the start-up finds the table and
// its indexes both present.
void createWithIndexes(Database& db, const TableDef& def)
{
    db.createTable(def);
    for (const auto& idx : def.indexes)
        db.createIndex(def, idx);
}

// Counts the matches instead of testing for presence, so a field added twice by a repeated upgrade
// shows as 2 and fails an "exactly once" check.
int columnCount(const Database& db, const QString& table, const QString& field)
{
    int n = 0;
    for (const auto& c : db.columns(table))
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// Returns -1 when the field is absent, so a comparison with a declared size fails instead of
// matching by accident.
int columnSize(const Database& db, const QString& table, const QString& field)
{
    for (const auto& c : db.columns(table))
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return c.size;
    return -1;
}

// SHA-256 of the whole file. A missing or unreadable file gives an empty array, so two missing
// files compare equal.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each test runs in a fresh temporary program folder with its own alias file, ini file and data
// folder, and records every message the start-up shows.
class BootstrapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyFolderGetsEveryTable();
    void secondStartChangesNothing();
    void missingIndexesAreRebuilt_data();
    void missingIndexesAreRebuilt();
    void accountKeyRename_data();
    void accountKeyRename();
    void upgradesAddFieldsOnce_data();
    void upgradesAddFieldsOnce();
    void versionOneStatementIsAllOrNothing();
    void tablesCreatedNowAreNotUpgraded();
    void emoticonTextWidened_data();
    void emoticonTextWidened();
    void passwordFieldWidened();
    void aliasPathIsCreatedWhenMissing();
    void existingAliasIsKept();
    void fatalFolderErrors_data();
    void fatalFolderErrors();
    void unusableDatabaseFileIsLeftAlone_data();
    void unusableDatabaseFileIsLeftAlone();
    void paradoxChangeErrors();
    void fileModesAfterFirstStart();
    void copiedProgramFolderKeepsToItsOwnData();

private:
    // The default data folder is Data under the temporary program folder, the same place the
    // relative alias PATH "Data" names after a first start.
    QString dataDir() const { return m_dir->path() + QStringLiteral("/Data"); }
    // CreateTables followed by UpgradeTables when it succeeds.
    bool start(Database& db);
    // A database in the default data folder to build old tables in.
    std::unique_ptr<Database> seed();

    // Owns the program folder; resetting it in cleanup deletes the folder and everything a test
    // made in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    ConnectionSpec m_spec; // on the test server: the schema the alias names
    // Records every message the start-up shows; the tests read what it recorded through shown().
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Installs the scripted prompter for the test; it is built from a raw pointer to that
    // prompter.
    std::unique_ptr<PrompterGuard> m_guard;
};

void BootstrapTest::init()
{
    // When VIGORANT_TEST_TMP is set, the temporary folders are made under it (the folder is
    // created first if needed); otherwise they go under the system temp folder.
    const QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (!base.isEmpty())
        QDir().mkpath(base);
    m_dir = std::make_unique<QTemporaryDir>(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/boot-XXXXXX")
                                                           : base + QStringLiteral("/boot-XXXXXX"));
    QVERIFY(m_dir->isValid());
    // The program folder is pointed at the new temporary folder before App::Reset, so no test sees
    // paths left over from an earlier one.
    SetProgramDir(m_dir->path());
    App::Reset();
    // On the test server the alias file is written first, so the start-up opens the server schema.
    // Otherwise the spec names the default SQLite data folder, which does not exist yet.
    if (testOnServer()) {
        m_spec = testServerSpec();
        QFile alias(m_dir->filePath(QStringLiteral("Aliases.ini")));
        QVERIFY(alias.open(QIODevice::WriteOnly));
        alias.write(testServerAlias(m_spec).toUtf8());
    } else {
        m_spec = ConnectionSpec::sqlite(dataDir());
    }
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_guard = std::make_unique<PrompterGuard>(m_prompter.get());
}

void BootstrapTest::cleanup()
{
    // The guard is released first, because it holds a raw pointer to the prompter and the prompter
    // must outlive it.
    m_guard.reset();
    m_prompter.reset();
    // Read-only folders made by a test must be removable again.
    QFile::setPermissions(
        m_dir->path() + QStringLiteral("/ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Deleting the temporary folder removes the data folder, the alias file and the ini file this
    // test made.
    m_dir.reset();
}

bool BootstrapTest::start(Database& db)
{
    // False means the start-up refused, for example on a fatal folder or file error, and the
    // upgrades are not run.
    if (!CreateTables(db))
        return false;
    UpgradeTables(db);
    return true;
}

std::unique_ptr<Database> BootstrapTest::seed()
{
    // The folder is made here because the tests build old tables before any start-up has created
    // it.
    QDir().mkpath(dataDir());
    // The connection is named "seed" so it can stand beside the test's unnamed Database. Each test
    // lets it go out of scope before calling start().
    auto db = std::make_unique<Database>(QStringLiteral("seed"));
    db->open(m_spec);
    return db;
}

void BootstrapTest::emptyFolderGetsEveryTable()
{
    Database db;
    QVERIFY(start(db));
    // A clean first start shows no message at all.
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(App::DataPath, dataDir());
    if (db.isServer()) {
        // The alias naming the server is kept; the data folder holds no database.
        QVERIFY(!QFileInfo::exists(Database::fileIn(dataDir())));
        QCOMPARE(IniFile::readString(AliasesPath(), MainAlias, QStringLiteral("DRIVER")),
            QStringLiteral("POSTGRES"));
        QCOMPARE(db.spec().schema, m_spec.schema);
    } else {
        QVERIFY(QFileInfo::exists(Database::fileIn(dataDir())));

        // The alias was registered with the default folder.
        QCOMPARE(IniFile::readString(AliasesPath(), MainAlias, QStringLiteral("TYPE")),
            QStringLiteral("STANDARD"));
        QCOMPARE(
            IniFile::readString(AliasesPath(), MainAlias, QStringLiteral("PATH")), QStringLiteral("Data"));
        QCOMPARE(GetAliasPath(MainAlias), dataDir());
        QCOMPARE(IniFile::readString(AliasesPath(), MainAlias, QStringLiteral("DRIVER")),
            QStringLiteral("SQLITE"));
    }

    // The count covers every table the database lists, so a stray extra table fails here even when
    // each declared table exists.
    QCOMPARE(db.tableNames().size(), 26);
    for (const auto& t : Schema::tables()) {
        QVERIFY2(db.tableExists(t.name), qPrintable(t.name));
        for (const auto& idx : t.indexes)
            QVERIFY2(db.indexExists(t, idx), qPrintable(t.name + QLatin1Char('.') + idx.name));
        // Fields exactly as declared, in their order.
        const auto cols = db.columns(t.name);
        QCOMPARE(cols.size(), t.fields.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            QCOMPARE(cols[i].name, t.fields[i].name);
            QCOMPARE(cols[i].type, t.fields[i].type);
        }
    }

    // Setup holds exactly the default row.
    QCOMPARE(db.rowCount(QStringLiteral("Setup")), 1);
    QSqlQuery q
        = db.exec(QStringLiteral("SELECT Reader, Port, ReadStart, ReadEnd, CashRate, CreditRate, IncentRate, "
                                 "BirthChk, MarryChk, BackupDate, BackupChk, Printer, Port2, PrinterUse, "
                                 "TitleStr, EndStr, BackupPath FROM Setup"));
    // Only the first row is read; the row count above already pins the table to one row.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("KBWedge"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("NONE"));
    QCOMPARE(q.value(2).toDouble(), 1.0);
    QCOMPARE(q.value(3).toDouble(), 5.0);
    QCOMPARE(q.value(4).toDouble(), 0.0);
    QCOMPARE(q.value(5).toDouble(), 0.0);
    QCOMPARE(q.value(6).toDouble(), 0.0);
    QCOMPARE(q.value(7).toDouble(), 1.0);
    QCOMPARE(q.value(8).toDouble(), 1.0);
    // BackupDate is stored as the start-up day, as yyyy-MM-dd text.
    QCOMPARE(q.value(9).toString(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(q.value(10).toDouble(), 0.0);
    QCOMPARE(q.value(11).toString(), QStringLiteral("NONE"));
    QCOMPARE(q.value(12).toString(), QStringLiteral("NONE"));
    QCOMPARE(q.value(13).toInt(), 0);
    QCOMPARE(q.value(14).toString(), QString());
    QCOMPARE(q.value(15).toString(), QString());
    // The default backup folder follows the program folder (a copy backs up into its own).
    QCOMPARE(q.value(16).toString(), QStringLiteral("Backup"));

    // Without an ini file the upgrades see version 2, but every table was new.
    for (const auto& t : { "GoMast", "Setup", "Inout", "Inout3", "Temp" })
        QVERIFY(CreatedThisStartUp(QString::fromLatin1(t)));
    // Visit was created on this start as well, yet it must report false, so the record is checked
    // only for the five tables named above.
    QVERIFY(!CreatedThisStartUp(QStringLiteral("Visit")));
    // No step adds a field, since each table was created with its declared fields.
    for (const auto& step : LastUpgradeSteps())
        QVERIFY2(!step.contains(QLatin1String(" ADD ")), qPrintable(step));
    // The version written after the start is 340, the current one.
    QCOMPARE(IniFile::readString(IniPath(), QStringLiteral("VerInfo"), QStringLiteral("Ver")),
        QStringLiteral("340"));
}

void BootstrapTest::secondStartChangesNothing()
{
    {
        Database db;
        QVERIFY(start(db));
        // A member row written on the first start must survive the second start unchanged.
        db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES (?, ?)"),
            { QStringLiteral("00001"), QStringLiteral("김철수") });
    }
    // The hash compares content only: the second start must leave the alias file's content as it
    // was.
    const QByteArray alias = fileHash(AliasesPath());
    Database db;
    QVERIFY(start(db));
    QVERIFY(m_prompter->shown().isEmpty());
    // No upgrade steps at all, since the first start wrote the current version.
    QVERIFY(LastUpgradeSteps().isEmpty());
    QCOMPARE(db.rowCount(QStringLiteral("Setup")), 1);
    QCOMPARE(db.rowCount(QStringLiteral("GoMast")), 1);
    QVERIFY(!CreatedThisStartUp(QStringLiteral("GoMast")));
    QCOMPARE(fileHash(AliasesPath()), alias);
}

void BootstrapTest::missingIndexesAreRebuilt_data()
{
    // Each row names a table with a different kind of index: an auto-increment key, two secondary
    // indexes, a named primary index, and the cash book.
    QTest::addColumn<QString>("table");
    QTest::newRow("auto-increment key") << QStringLiteral("Visit");
    QTest::newRow("two secondary indexes") << QStringLiteral("GoMast");
    QTest::newRow("named primary index") << QStringLiteral("Temp");
    QTest::newRow("cash book") << QStringLiteral("Account");
}

void BootstrapTest::missingIndexesAreRebuilt()
{
    QFETCH(QString, table);
    // The test rows go into the first Alpha field. Their values are dates as text, so ORDER BY ...
    // DESC picks the last of them.
    const TableDef& def = *Schema::table(table);
    QString textField;
    for (const auto& f : def.fields)
        if (f.type == FieldType::Alpha && textField.isEmpty())
            textField = f.name;
    {
        Database db;
        QVERIFY(start(db));
        for (int i = 1; i <= 3; ++i)
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                        .arg(Database::quote(table), Database::quote(textField)),
                { QStringLiteral("2024-01-0%1").arg(i) });
        // The rows stay while the indexes are dropped. At least one declared index must really be
        // gone, or the test proves nothing.
        db.dropIndexes(table);
        int missing = 0;
        for (const auto& idx : def.indexes)
            missing += db.indexExists(def, idx) ? 0 : 1;
        QVERIFY(missing > 0);
    }
    // At the current version 340 no version step is due, so the indexes must come back through the
    // start-up's own checks.
    WriteSchemaVersion(340);
    Database db;
    QVERIFY(start(db));
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(db.rowCount(table), 3);
    for (const auto& idx : def.indexes)
        QVERIFY2(db.indexExists(def, idx), qPrintable(idx.name));
    // The highest of the three values, read through the rebuilt table, must be 2024-01-03.
    QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT 1")
                           .arg(Database::quote(textField), Database::quote(table)))
                 .toString(),
        QStringLiteral("2024-01-03"));
}

void BootstrapTest::accountKeyRename_data()
{
    QTest::addColumn<int>("version"); // -1: no ini file
    QTest::addColumn<bool>("renamed");
    // A missing ini file, 300 and 310 all lead to the key field No being renamed to Num; at 320
    // the table keeps No.
    QTest::newRow("no ini file") << -1 << true;
    QTest::newRow("version 300") << 300 << true;
    QTest::newRow("version 310") << 310 << true;
    QTest::newRow("version 320 keeps No") << 320 << false;
}

void BootstrapTest::accountKeyRename()
{
    QFETCH(int, version);
    QFETCH(bool, renamed);
    {
        auto db = seed();
        // The old Account table has its first field named No, a primary index on No, iGDate over
        // GDate and No, and an extra index iOld that the current declaration lacks.
        TableDef old = *Schema::table(QStringLiteral("Account"));
        old.fields[0].name = QStringLiteral("No");
        old.indexes = {
            { QString(), { { QStringLiteral("No") } }, true, false },
            { QStringLiteral("iGDate"), { { QStringLiteral("GDate") }, { QStringLiteral("No") } }, false,
                true },
            { QStringLiteral("iOld"), { { QStringLiteral("InOutText") } }, false, false },
        };
        createWithIndexes(*db, old);
        // Keys 7 and 9 leave a gap, so the counter check below can tell "highest key plus one"
        // from "row count plus one".
        db->exec(QStringLiteral("INSERT INTO Account (No, GDate, Inpay) VALUES (7, '2009-03-01', 1000)"));
        db->exec(QStringLiteral("INSERT INTO Account (No, GDate, Inpay) VALUES (9, '2009-03-02', 2000)"));
    }
    if (version >= 0)
        WriteSchemaVersion(version);

    Database db;
    QVERIFY(start(db));
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(db.hasColumn(QStringLiteral("Account"), QStringLiteral("Num")), renamed);
    QCOMPARE(db.hasColumn(QStringLiteral("Account"), QStringLiteral("No")), !renamed);
    const QString key = renamed ? QStringLiteral("Num") : QStringLiteral("No");
    // The row with key 9 keeps its amount of 2000 through the rename.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Inpay FROM Account WHERE %1 = 9").arg(key)).toDouble(), 2000.0);
    QCOMPARE(db.rowCount(QStringLiteral("Account")), 2);

    const QStringList listing = SchemaListing(db);
    if (renamed) {
        // The old index files are gone and the declared index is built again.
        QVERIFY(listing.contains(QStringLiteral("Account\tindex\tiGDate\tGDate;Num\tcase-insensitive")));
        for (const auto& line : listing)
            QVERIFY2(!line.startsWith(QLatin1String("Account\tindex\tiOld")), qPrintable(line));
        // New entries continue after the old keys.
        db.exec(QStringLiteral("INSERT INTO Account (GDate) VALUES ('2009-03-03')"));
        // 10 is the highest old key 9 plus one; numbering by row count would have given 3.
        QCOMPARE(db.scalar(QStringLiteral("SELECT max(Num) FROM Account")).toInt(), 10);
    } else {
        // The server gives names it has no declaration for in lower case.
        QVERIFY(listing.contains(QStringLiteral("Account\tindex\tiOld\tInOutText\t"),
            db.isServer() ? Qt::CaseInsensitive : Qt::CaseSensitive));
    }
}

void BootstrapTest::upgradesAddFieldsOnce_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("missing"); // fields the old table lacks
    QTest::addColumn<int>("version"); // -1: no ini file
    QTest::addColumn<QStringList>("added"); // gained, each exactly once
    QTest::addColumn<QStringList>("absent"); // still missing afterwards

    // The four fields an old member table lacks. The version 0 and 1 rows start without any of
    // them and must get all four back.
    const QStringList v1 = { QStringLiteral("StartTime"), QStringLiteral("EndTime"),
        QStringLiteral("imgpath"), QStringLiteral("ExpireDate") };
    QTest::newRow("GoMast from version 1") << QStringLiteral("GoMast") << v1 << 1 << v1 << QStringList();
    QTest::newRow("GoMast from version 0") << QStringLiteral("GoMast") << v1 << 0 << v1 << QStringList();
    QTest::newRow("GoMast version 2 lacks imgpath")
        << QStringLiteral("GoMast") << QStringList { QStringLiteral("imgpath") } << 2
        << QStringList { QStringLiteral("imgpath") } << QStringList();
    QTest::newRow("GoMast without ini file")
        << QStringLiteral("GoMast") << QStringList { QStringLiteral("imgpath"), QStringLiteral("ExpireDate") }
        << -1 << QStringList { QStringLiteral("imgpath"), QStringLiteral("ExpireDate") } << QStringList();
    // At version 3 only ExpireDate is added, and imgpath stays missing although the table lacks
    // it. The steps follow the stored version, not the table's columns.
    QTest::newRow("GoMast version 3: only ExpireDate")
        << QStringLiteral("GoMast") << QStringList { QStringLiteral("imgpath"), QStringLiteral("ExpireDate") }
        << 3 << QStringList { QStringLiteral("ExpireDate") } << QStringList { QStringLiteral("imgpath") };
    // At 321, ExpireDate is missing from GoMast and is not added. In the Inout3 row at 320,
    // ExpireDate is added.
    QTest::newRow("GoMast version 321: nothing")
        << QStringLiteral("GoMast") << QStringList { QStringLiteral("ExpireDate") } << 321 << QStringList()
        << QStringList { QStringLiteral("ExpireDate") };
    QTest::newRow("GoMast version 340: nothing")
        << QStringLiteral("GoMast") << v1 << 340 << QStringList() << v1;
    QTest::newRow("Inout3 version 320")
        << QStringLiteral("Inout3") << QStringList { QStringLiteral("ExpireDate") } << 320
        << QStringList { QStringLiteral("ExpireDate") } << QStringList();
    // BackupPath is added from version 2 but not from version 3.
    QTest::newRow("Setup version 2") << QStringLiteral("Setup")
                                     << QStringList { QStringLiteral("BackupPath") } << 2
                                     << QStringList { QStringLiteral("BackupPath") } << QStringList();
    QTest::newRow("Setup version 3: nothing")
        << QStringLiteral("Setup") << QStringList { QStringLiteral("BackupPath") } << 3 << QStringList()
        << QStringList { QStringLiteral("BackupPath") };
    // SalePayPoint is added from version 3 but not from version 310.
    QTest::newRow("Temp version 3") << QStringLiteral("Temp")
                                    << QStringList { QStringLiteral("SalePayPoint") } << 3
                                    << QStringList { QStringLiteral("SalePayPoint") } << QStringList();
    QTest::newRow("Temp version 310: nothing")
        << QStringLiteral("Temp") << QStringList { QStringLiteral("SalePayPoint") } << 310 << QStringList()
        << QStringList { QStringLiteral("SalePayPoint") };
}

void BootstrapTest::upgradesAddFieldsOnce()
{
    QFETCH(QString, table);
    QFETCH(QStringList, missing);
    QFETCH(int, version);
    QFETCH(QStringList, added);
    QFETCH(QStringList, absent);
    {
        auto db = seed();
        // The old-shaped table gets one default row, which must survive the added columns.
        createWithIndexes(*db, oldShape(table, missing));
        db->exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Database::quote(table)));
    }
    // For -1 the ini file is left absent.
    if (version >= 0)
        WriteSchemaVersion(version);

    Database db;
    QVERIFY(start(db));
    QVERIFY(m_prompter->shown().isEmpty());
    // The table existed before the start-up, so it counts as upgraded, not as created.
    QVERIFY(!CreatedThisStartUp(table));
    QCOMPARE(db.rowCount(table), 1);
    for (const auto& f : added)
        QVERIFY2(columnCount(db, table, f) == 1, qPrintable(f));
    for (const auto& f : absent)
        QVERIFY2(columnCount(db, table, f) == 0, qPrintable(f));
    const TableDef& def = *Schema::table(table);
    // Each added column has the size the declaration gives it.
    for (const auto& f : added)
        QCOMPARE(columnSize(db, table, f), def.field(f)->size);
    if (version == 340)
        QVERIFY(LastUpgradeSteps().isEmpty());
    // In every row, including those that began without an ini file, the stored version ends at
    // 340.
    QCOMPARE(ReadSchemaVersion(0), 340);
}

void BootstrapTest::versionOneStatementIsAllOrNothing()
{
    // A member table that already has EndTime: the three-field statement of
    // version 1 fails as a whole, so StartTime stays missing.
    {
        auto db = seed();
        createWithIndexes(*db,
            oldShape(QStringLiteral("GoMast"), { QStringLiteral("StartTime"), QStringLiteral("imgpath") }));
    }
    // GoMast lacks StartTime and imgpath but has EndTime.
    WriteSchemaVersion(1);
    Database db;
    QVERIFY(start(db));
    QCOMPARE(columnCount(db, QStringLiteral("GoMast"), QStringLiteral("StartTime")), 0);
    QCOMPARE(columnCount(db, QStringLiteral("GoMast"), QStringLiteral("EndTime")), 1);
    // imgpath, also left out, is present at the end. As the version 2 row of upgradesAddFieldsOnce
    // shows, a later step adds imgpath on its own, and it still runs after the failed statement.
    QCOMPARE(columnCount(db, QStringLiteral("GoMast"), QStringLiteral("imgpath")), 1);
    QCOMPARE(columnCount(db, QStringLiteral("GoMast"), QStringLiteral("ExpireDate")), 1);
    // The failed statement is still listed among the steps.
    QVERIFY(LastUpgradeSteps().contains(QStringLiteral("GoMast ADD StartTime, EndTime, imgpath")));
}

void BootstrapTest::tablesCreatedNowAreNotUpgraded()
{
    // An old folder at version 1 whose member table was lost: the new member
    // table is left alone, the old coupon sales table is upgraded.
    {
        auto db = seed();
        createWithIndexes(*db, oldShape(QStringLiteral("Inout3"), { QStringLiteral("ExpireDate") }));
        // Setup is also built old, without BackupPath. GoMast and Temp are not built, so the
        // start-up must create them.
        createWithIndexes(*db, oldShape(QStringLiteral("Setup"), { QStringLiteral("BackupPath") }));
    }
    WriteSchemaVersion(1);
    Database db;
    QVERIFY(start(db));
    QVERIFY(CreatedThisStartUp(QStringLiteral("GoMast")));
    QVERIFY(CreatedThisStartUp(QStringLiteral("Temp")));
    QVERIFY(!CreatedThisStartUp(QStringLiteral("Inout3")));
    QVERIFY(!CreatedThisStartUp(QStringLiteral("Setup")));
    // No step may name a table created on this start.
    const QStringList steps = LastUpgradeSteps();
    for (const auto& step : steps) {
        QVERIFY2(!step.startsWith(QLatin1String("GoMast")), qPrintable(step));
        QVERIFY2(!step.startsWith(QLatin1String("Temp")), qPrintable(step));
    }
    QVERIFY(steps.contains(QStringLiteral("Inout3 ADD ExpireDate")));
    QVERIFY(steps.contains(QStringLiteral("Setup ADD BackupPath")));
    QCOMPARE(columnCount(db, QStringLiteral("Inout3"), QStringLiteral("ExpireDate")), 1);
    // An existing Setup table gets no default row.
    QCOMPARE(db.rowCount(QStringLiteral("Setup")), 0);
}

void BootstrapTest::emoticonTextWidened_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("size");
    // At 310 and 330 aText is widened from 60 to 90; at 331 it keeps 60.
    QTest::newRow("version 310") << 310 << 90;
    QTest::newRow("version 330") << 330 << 90;
    QTest::newRow("version 331") << 331 << 60;
}

void BootstrapTest::emoticonTextWidened()
{
    QFETCH(int, version);
    QFETCH(int, size);
    // 60 characters fill the old width exactly, so the text must stay whole through the widening.
    const QString text = QString(60, QLatin1Char('x'));
    {
        auto db = seed();
        createWithIndexes(*db, oldShape(QStringLiteral("Emoticon"), {}, QStringLiteral("aText"), 60));
        db->exec(QStringLiteral("INSERT INTO Emoticon (Gubun, aText) VALUES (3, ?)"), { text });
    }
    WriteSchemaVersion(version);
    Database db;
    QVERIFY(start(db));
    QCOMPARE(columnSize(db, QStringLiteral("Emoticon"), QStringLiteral("aText")), size);
    QCOMPARE(db.scalar(QStringLiteral("SELECT aText FROM Emoticon WHERE Gubun = 3")).toString(), text);
    const TableDef& def = *Schema::table(QStringLiteral("Emoticon"));
    // The primary index still exists after the size change.
    QVERIFY(db.indexExists(def, *def.primaryIndex()));
}

void BootstrapTest::passwordFieldWidened()
{
    {
        auto db = seed();
        // Passwd is 20 wide while the version is already 340. The widening to 128 still happens
        // with no version step due, and it is the only step listed.
        createWithIndexes(*db, oldShape(QStringLiteral("UserList"), {}, QStringLiteral("Passwd"), 20));
        db->exec(QStringLiteral(
            "INSERT INTO UserList (dName, Passwd, Level) VALUES ('관리자', 'abc', '제한없음')"));
    }
    WriteSchemaVersion(340);
    Database db;
    QVERIFY(start(db));
    QCOMPARE(columnSize(db, QStringLiteral("UserList"), QStringLiteral("Passwd")), 128);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Passwd FROM UserList")).toString(), QStringLiteral("abc"));
    // The step is listed as table, SIZE, field and new width.
    QCOMPARE(LastUpgradeSteps(), QStringList { QStringLiteral("UserList SIZE Passwd 128") });
}

void BootstrapTest::aliasPathIsCreatedWhenMissing()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    // The path is two levels deep, contains a space and does not exist yet. It is written with a
    // trailing slash, which GetAliasPath drops.
    const QString target = m_dir->path() + QStringLiteral("/elsewhere/club data");
    IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("TYPE"), QStringLiteral("STANDARD"));
    IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"), target + QLatin1Char('/'));
    Database db;
    QVERIFY(start(db));
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(GetAliasPath(MainAlias), target);
    QCOMPARE(App::DataPath, target);
    QVERIFY(QFileInfo::exists(Database::fileIn(target)));
    // The default folder is not made when the alias names another one.
    QVERIFY(!QFileInfo::exists(dataDir()));
}

void BootstrapTest::existingAliasIsKept()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    // Section names match without regard to case; the file is never rewritten.
    QFile f(AliasesPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The section is written in lower case, with an absolute PATH to d2, which does not exist
    // until the start-up makes it.
    f.write("[brevanol]\nPATH=" + QFile::encodeName(m_dir->path()) + "/d2\n");
    f.close();
    const QByteArray before = fileHash(AliasesPath());
    Database db;
    QVERIFY(start(db));
    QCOMPARE(App::DataPath, m_dir->path() + QStringLiteral("/d2"));
    QCOMPARE(fileHash(AliasesPath()), before);

    // Without a PATH the default folder is used.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Brevanol]\nTYPE=STANDARD\n");
    f.close();
    // GetAliasPath reads the alias file directly, so no start-up is needed here.
    QCOMPARE(GetAliasPath(MainAlias), dataDir());
}

void BootstrapTest::fatalFolderErrors_data()
{
    // Each %1 in a message is the program folder, filled in by the test.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // The message names the path and what is wrong with it.
    QTest::newRow("alias path through a file")
        << QStringLiteral("file")
        << QStringLiteral("데이터 경로를 만들 수 없습니다.\r%1/plain.txt/Data\r%1/plain.txt 은(는) 폴더가 "
                          "아니라 파일입니다.");
    // The setups are: "file", where the PATH runs through a regular file; "is file", where the
    // PATH names the file itself; "readonly", where the PATH lies under a read-only folder;
    // "readonly folder", where the PATH is that folder; and "registry", where a folder sits where
    // the alias file belongs.
    QTest::newRow("alias path is a file")
        << QStringLiteral("is file")
        << QStringLiteral("데이터 경로를 만들 수 없습니다.\r%1/plain.txt\r같은 이름의 파일이 있습니다. "
                          "Aliases.ini의 PATH를 폴더로 고치세요.");
    QTest::newRow("alias path under a read-only folder")
        << QStringLiteral("readonly")
        << QStringLiteral("데이터 경로를 만들 수 없습니다.\r%1/ro/Data\r%1/ro 폴더에 쓸 권한이 없습니다.");
    QTest::newRow("alias path a read-only folder")
        << QStringLiteral("readonly folder")
        << QStringLiteral("데이터 경로에 자료를 만들 수 없습니다.\r%1/ro\r이 폴더에 쓸 권한이 없습니다. "
                          "Aliases.ini의 PATH를 확인하세요.");
    QTest::newRow("alias registry not writable")
        << QStringLiteral("registry") << QStringLiteral("데이터 경로를 설정할 수 없습니다.");
}

void BootstrapTest::fatalFolderErrors()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString root = m_dir->path();
    // arg() fills every %1 in the message with the root.
    message = message.arg(root);
    if (setup == QLatin1String("file") || setup == QLatin1String("is file")) {
        QFile f(root + QStringLiteral("/plain.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"),
            root
                + (setup == QLatin1String("file") ? QStringLiteral("/plain.txt/Data")
                                                  : QStringLiteral("/plain.txt")));
    } else if (setup.startsWith(QLatin1String("readonly"))) {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/ro")));
        // The owner keeps read and search but loses write.
        QFile::setPermissions(root + QStringLiteral("/ro"), QFile::ReadOwner | QFile::ExeOwner);
        // If a folder can still be made inside the read-only folder, the permissions do not bind
        // this user and the row is skipped.
        if (QDir().mkpath(root + QStringLiteral("/ro/probe")))
            QSKIP("folder permissions are not enforced for this user");
        IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"),
            root + (setup == QLatin1String("readonly") ? QStringLiteral("/ro/Data") : QStringLiteral("/ro")));
    } else {
        QVERIFY(QDir().mkpath(AliasesPath())); // a folder where the registry file belongs
    }

    Database db;
    // Only CreateTables runs, because it must fail before any upgrade.
    QVERIFY(!CreateTables(db));
    QVERIFY(!db.isOpen());
    // Exactly one error message, whose text must match the row's message in full.
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().first().kind, MsgKind::Error);
    QCOMPARE(m_prompter->shown().first().text, message);
    // Nothing else was done: no version written, no database.
    QVERIFY(!QFileInfo::exists(IniPath()));
    QVERIFY(!QFileInfo::exists(Database::fileIn(dataDir())));
}

void BootstrapTest::unusableDatabaseFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("zero bytes") << QStringLiteral("empty");
    QTest::newRow("cut short") << QStringLiteral("short");
    QTest::newRow("unreadable") << QStringLiteral("unreadable");
    QTest::newRow("another program's database") << QStringLiteral("foreign");
}

void BootstrapTest::unusableDatabaseFileIsLeftAlone()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(dataDir()));
    const QString file = Database::fileIn(dataDir());
    if (kind == QLatin1String("garbage")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray junk;
        // Fills 8192 bytes from a fixed formula, so each run writes the same file.
        for (int i = 0; i < 8192; ++i)
            junk.append(static_cast<char>((i * 37 + 11) % 251));
        f.write(junk);
    } else if (kind == QLatin1String("empty") || kind == QLatin1String("unreadable")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("unreadable")) {
            // The file starts with the engine's header text; then every permission bit is removed.
            f.write("SQLite format 3");
            f.close();
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
            QFile probe(file);
            // If the file can still be opened, the permissions do not bind this user and the row
            // is skipped.
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("file permissions are not enforced for this user");
        }
    } else if (kind == QLatin1String("short")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds only the first nine bytes of the header text.
        f.write("SQLite fo");
    } else {
        {
            // A sound SQLite database with a table of its own, which the start-up must still
            // refuse.
            QSqlDatabase other
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO notes (body) VALUES ('keep me')")));
            other.close();
        }
        // The connection is removed only after the QSqlDatabase object has left its scope.
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    // The hash and size are taken before the start-up, to show that the refused file is left
    // unchanged.
    const QByteArray before = fileHash(file);
    const qint64 sizeBefore = QFileInfo(file).size();

    Database db;
    QVERIFY(!CreateTables(db));
    QVERIFY(!db.isOpen());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().first().kind, MsgKind::Error);
    QVERIFY2(m_prompter->shown().first().text.startsWith(QStringLiteral("데이터 파일을 열 수 없습니다.\r")),
        qPrintable(m_prompter->shown().first().text));
    // The message must go on past its fixed first line.
    QVERIFY(
        m_prompter->shown().first().text.size() > QStringLiteral("데이터 파일을 열 수 없습니다.\r").size());
    // For every kind except garbage and a foreign database, the message must also carry the second
    // fixed sentence.
    if (kind != QLatin1String("garbage") && kind != QLatin1String("foreign"))
        QVERIFY2(m_prompter->shown().first().text.contains(QStringLiteral("데이터 파일이 손상되었습니다.")),
            qPrintable(m_prompter->shown().first().text));
    QCOMPARE(fileHash(file), before);
    QCOMPARE(QFileInfo(file).size(), sizeBefore);
    // No -wal file appears beside the refused file either.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(IniPath()));
    // Write permission is given back so cleanup can delete the file in the unreadable row.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

void BootstrapTest::paradoxChangeErrors()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    Database db;
    QVERIFY(start(db));
    // The change object works on the open connection.
    TParadoxChange change(&db);
    change.DatabaseName = MainAlias;
    change.TableName = QStringLiteral("Nothing");
    // A table that does not exist makes it throw.
    QVERIFY_THROWS_EXCEPTION(DbError, change.ChangeFieldSize(QStringLiteral("aText"), 90));
    // The table name is given with a .DB suffix; the rename below then works on the Emoticon
    // table.
    change.TableName = QStringLiteral("Emoticon.DB");
    QVERIFY_THROWS_EXCEPTION(DbError, change.ChangeFieldSize(QStringLiteral("Missing"), 90));
    // A new name of 32 characters is refused with a DbError.
    QVERIFY_THROWS_EXCEPTION(
        DbError, change.ChangeFieldName(QStringLiteral("aText"), QString(32, QLatin1Char('a'))));
    change.ChangeFieldName(QStringLiteral("aText"), QStringLiteral("Body"));
    QVERIFY(db.hasColumn(QStringLiteral("Emoticon"), QStringLiteral("Body")));

    // Without a connection it opens its own on the alias's folder.
    TParadoxChange byAlias;
    byAlias.DatabaseName = MainAlias;
    byAlias.TableName = QStringLiteral("Emoticon");
    byAlias.ChangeFieldSize(QStringLiteral("Body"), 120);
    // The change is seen through the first connection, so both work on the same data.
    QCOMPARE(columnSize(db, QStringLiteral("Emoticon"), QStringLiteral("Body")), 120);
}

void BootstrapTest::fileModesAfterFirstStart()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    Database db;
    QVERIFY(start(db));
    db.exec(QStringLiteral("INSERT INTO Email (Email) VALUES ('a@b.kr')")); // the log file exists now
    // Returns the permission bits only, or -1 when the path cannot be stat'ed, which fails any
    // comparison.
    auto mode = [](const QString& path) {
        struct stat st { };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    };
    const QString file = Database::fileIn(dataDir());
    // The data folder is 0700 and each file 0600, the log and shared-memory files included, so
    // only the owner can reach them.
    QCOMPARE(mode(dataDir()), 0700);
    QCOMPARE(mode(file), 0600);
    QCOMPARE(mode(file + QStringLiteral("-wal")), 0600);
    QCOMPARE(mode(file + QStringLiteral("-shm")), 0600);
    QCOMPARE(mode(AliasesPath()), 0600);
    QCOMPARE(mode(IniPath()), 0600);
    // Backup does not exist yet, so both Backup and 2026 are created, and each must end up 0700.
    QVERIFY(MakeOwnerOnlyFolder(m_dir->path() + QStringLiteral("/Backup/2026")));
    QCOMPARE(mode(m_dir->path() + QStringLiteral("/Backup")), 0700);
    QCOMPARE(mode(m_dir->path() + QStringLiteral("/Backup/2026")), 0700);
}

void BootstrapTest::copiedProgramFolderKeepsToItsOwnData()
{
    if (testOnServer())
        QSKIP("the data folder's database file");
    {
        Database db;
        QVERIFY(start(db));
        db.exec(QStringLiteral("INSERT INTO Email (Email) VALUES ('original@club.kr')"));
    }
    // The alias holds the relative path Data, so a copy of the program folder finds the data
    // inside itself.
    QCOMPARE(IniFile::readString(AliasesPath(), MainAlias, QStringLiteral("PATH")), QStringLiteral("Data"));

    // The whole program folder copied elsewhere, as to another disk.
    QTemporaryDir copyBase(m_dir->path() + QStringLiteral("/../copy-XXXXXX"));
    QVERIFY(copyBase.isValid());
    const QString copy = QDir::cleanPath(copyBase.path() + QStringLiteral("/Vigorant"));
    // Every file is copied, hidden ones included, into every subfolder, keeping its path relative
    // to the program folder.
    QDirIterator it(
        m_dir->path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = copy + QLatin1Char('/') + QDir(m_dir->path()).relativeFilePath(from);
        QVERIFY(QDir().mkpath(QFileInfo(to).path()));
        QVERIFY(QFile::copy(from, to));
    }
    const QString originalFile = Database::fileIn(dataDir());
    const QByteArray original = fileHash(originalFile);

    // The program folder now points at the copy, and a second connection starts on it.
    SetProgramDir(copy);
    Database db(QStringLiteral("copy"));
    QVERIFY(start(db));
    QCOMPARE(App::DataPath, copy + QStringLiteral("/Data"));
    QCOMPARE(db.dataDir(), copy + QStringLiteral("/Data"));
    // The copy holds two rows: the copied one and this one.
    db.exec(QStringLiteral("INSERT INTO Email (Email) VALUES ('copy@club.kr')"));
    QCOMPARE(db.rowCount(QStringLiteral("Email")), qint64(2));
    db.close();
    // The original file is unchanged, because the copy's start-up and insert went to its own file.
    QCOMPARE(fileHash(originalFile), original);

    // An absolute path written by an older version still works, and one that
    // names a folder outside the program folder is kept as it is.
    SetProgramDir(m_dir->path());
    IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"), dataDir());
    QCOMPARE(GetAliasPath(MainAlias), dataDir());
    IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"), copy + QStringLiteral("/Data"));
    QCOMPARE(GetAliasPath(MainAlias), copy + QStringLiteral("/Data"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(BootstrapTest)
#include "test_bootstrap.moc"
