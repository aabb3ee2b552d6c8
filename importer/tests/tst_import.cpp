// Bringing an old data folder over, on both engines: every table and field
// type of the schema, older table versions, damaged tables, passwords and
// photos. The old folders are written here with pxlib.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/password.h"
#include "common/textutil.h"
#include "data/servermaint.h"
#include "data/tests/testdb.h"
#include "importer/oldpassword.h"
#include "importer/paradoximport.h"
#include "importer/paradoxfolder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using paradox::Cell;

namespace {

// A value for every row and field: Hangul (also CP949-only syllables) in the
// text, negative and empty numbers, memos that share a block and one that
// needs blocks of its own.
QVariant sample(const TableDef& t, const FieldDef& f, int row)
{
    switch (f.type) {
    case FieldType::AutoInc:
        // Row 0 gets 1, row 1 gets 2, row 2 gets 12, so the gap must survive the import; the
        // high-water check later expects at least 12.
        return row < 2 ? row + 1 : row + 10; // a gap, as deletions leave
    case FieldType::Alpha: {
        // Row 2 leaves a text field empty, except fields under 4 bytes and the table's first
        // field, which rowsOf orders by.
        if (row == 2 && f.size >= 4 && &f != &t.fields.front())
            return QVariant(); // empty
        if (row == 0 && f.size == 20 && f.name == QLatin1String("Name"))
            return QStringLiteral("가나다라마바사아자차"); // ten syllables fill an A20
        // Cp949Truncate cuts to the field's size in CP949 bytes, so an A5 keeps "0똠뷁" in row 0:
        // one digit and two 2-byte syllables.
        const QString text = QStringLiteral("%1똠뷁가%2%3").arg(row).arg(f.name, t.name);
        return Cp949Truncate(text, f.size);
    }
    case FieldType::Number:
        // Row 0 gives -700, row 1 gives 300.5, row 2 is empty.
        return row == 2 ? QVariant() : QVariant(row * 1000.5 - 700);
    case FieldType::Integer:
        // Row 0 gives -3, row 1 is empty, row 2 gives 11.
        return row == 1 ? QVariant() : QVariant(qint64(row * 7 - 3));
    case FieldType::Logical:
        // True, false, then empty.
        return row == 2 ? QVariant() : QVariant(row == 0);
    case FieldType::Memo:
        // Row 1 is 2000 copies of one syllable, 4000 bytes in CP949; row 2 has no memo.
        return row == 0 ? QVariant(QStringLiteral("메모 %1").arg(t.name))
                        : row == 1 ? QVariant(QString(2000, QChar(0xAC00))) : QVariant();
    }
    return {};
}

// The form a sample takes when read back from the database, compared through text(): texts as
// strings, numbers as double or 64-bit integer, logicals as 1 or 0, empties kept null.
QVariant stored(const FieldDef& f, const QVariant& v)
{
    if (v.isNull())
        return v;
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Number:
        return v.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.toLongLong();
    case FieldType::Logical:
        return v.toBool() ? 1 : 0;
    }
    return v;
}

// Rows of cells for WriteParadoxTable, each value turned into a cell of its field's type by
// ParadoxCell.
std::vector<std::vector<Cell>> sampleRows(const TableDef& t, int rows)
{
    std::vector<std::vector<Cell>> out;
    for (int r = 0; r < rows; ++r) {
        std::vector<Cell> row;
        for (const FieldDef& f : t.fields)
            row.push_back(ParadoxCell(f, sample(t, f, r)));
        out.push_back(row);
    }
    return out;
}

void writeTable(const QString& dir, const TableDef& t, int rows = 3)
{
    WriteParadoxTable(dir, t.fileName, ParadoxFields(t), sampleRows(t, rows));
}

// Every table of the schema, three rows each.
void writeAllTables(const QString& dir)
{
    for (const TableDef& t : Schema::tables())
        writeTable(dir, t);
}

// Reads the named fields of every row, quoted, in order of the first field, which lets row i be
// checked against sample row i.
QList<QVariantList> rowsOf(const Database& db, const QString& table, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << Database::quote(f);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(quoted.join(QLatin1Char(',')), Database::quote(table), quoted.front()));
    QList<QVariantList> out;
    while (Database::next(q)) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

// Null prints as <null> so it never equals an empty text, and doubles print with 15 significant
// digits so they compare as numbers, e.g. 300.5 as "300.5".
QString text(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Finds a table's report by name in any letter case; an unknown file is found by its file name,
// e.g. "post.db". Null when absent.
const TableReport* tableReport(const ImportReport& r, const QString& table)
{
    for (const TableReport& t : r.tables) {
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// True when any note's text contains `part`; notes carry values, so tests match on a piece of
// them.
bool hasNote(const QMap<QString, qint64>& notes, const QString& part)
{
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        if (it.key().contains(part))
            return true;
    }
    return false;
}

// One import per test: a target from TestDb, a program folder for safety copies and settings, and
// an old folder whose tables go in old/Data.
struct Fixture {
    TestDb target;
    QTemporaryDir program { testTempBase() + QStringLiteral("/prog-XXXXXX") };
    QTemporaryDir old { testTempBase() + QStringLiteral("/old-XXXXXX") };
    QString source;
    Fixture()
    {
        SetProgramDir(program.path());
        // Named Data so that, with no photos option, an IMAGES folder beside it is the photo
        // folder.
        source = QDir(old.path()).filePath(QStringLiteral("Data"));
        QDir().mkpath(source);
        if (!target.db.isServer())
            target.db.close(); // the import replaces the file
    }
    QString dataDir() const { return target.dir.path(); }
    // On a server the test's own session is passed on, so it is not counted as another desk.
    QList<qint64> own() const { return target.db.isServer() ? QList<qint64> { ServerSessionId(target.db) } : QList<qint64> {}; }
    // Runs the import; false when a step failed (message in `why`).
    bool run(ImportOptions o, ImportReport& report, QString* why = nullptr)
    {
        o.source = source;
        ParadoxImport job(target.spec, dataDir(), o);
        // The steps in order, each only after the one before succeeded; no safety copy is made,
        // and photos are copied only after a commit.
        const bool ok = job.checkOtherDesks(own()) && job.stage() && job.commit(own());
        if (ok)
            job.copyPhotos();
        // The report is copied out before `job` is destroyed, which removes the work folder when
        // nothing was committed.
        report = job.report();
        if (why)
            *why = job.message();
        // The SQLite connection closed in the constructor is reopened on the new file for the
        // checks.
        if (!target.db.isServer() && !target.db.isOpen())
            target.db.open(target.spec);
        return ok;
    }
};

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void everyTableAndTypeComesOver();
    void olderTableVersions();
    void damagedTables_data();
    void damagedTables();
    void refusedRowsAreNamed();
    void passwords_data();
    void passwords();
    void keyRecoveredFromAKnownPassword();
    void photos();
    void windowsBackupPathBecomesTheDefault();
};

void TestImport::everyTableAndTypeComesOver()
{
    Fixture fx;
    writeAllTables(fx.source);
    // Names in other letter cases, as the old program's Parts spelled them.
    QVERIFY(QFile::rename(QDir(fx.source).filePath(QStringLiteral("Gomast.DB")), QDir(fx.source).filePath(QStringLiteral("gomast.db"))));
    QVERIFY(QFile::rename(QDir(fx.source).filePath(QStringLiteral("Gomast.MB")), QDir(fx.source).filePath(QStringLiteral("GOMAST.mb"))));
    ImportReport report;
    QString why;
    QVERIFY2(fx.run({}, report, &why), qPrintable(why));
    QVERIFY2(!report.incomplete(), qPrintable(report.lines().join(QLatin1Char('\n'))));

    for (const TableDef& t : Schema::tables()) {
        const TableReport* r = tableReport(report, t.name);
        QVERIFY(r);
        QCOMPARE(int(r->state), int(TableReport::State::Imported));
        QCOMPARE(r->read, qint64(3));
        QCOMPARE(r->imported, qint64(3));
        QStringList fields;
        for (const FieldDef& f : t.fields) {
            // UserList.Passwd is left out: it is re-encoded on import, so it never equals the
            // sample (see passwords).
            if (!(t.name == QLatin1String("UserList") && f.name == QLatin1String("Passwd")))
                fields << f.name;
        }
        const QList<QVariantList> rows = rowsOf(fx.target.db, t.name, fields);
        QCOMPARE(rows.size(), 3);
        // Ordered by the first field; the samples' first field grows with the row.
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; i < fields.size(); ++i) {
                const FieldDef* f = t.field(fields[i]);
                // Expected and read values pass through the same printing, so a number or null
                // compares alike on both engines.
                const QString want = text(stored(*f, sample(t, *f, row)));
                const QString got = text(rows[row][i]);
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("%1.%2 row %3: %4, expected %5").arg(t.name, f->name).arg(row).arg(got, want)));
            }
        }
        // New rows are numbered past the old ones.
        if (const FieldDef* autoInc = t.autoIncField())
            QVERIFY(fx.target.db.autoIncHighWater(t.name, autoInc->name) >= 12);
    }
}

void TestImport::olderTableVersions()
{
    Fixture fx;
    // The cash book's key was "No" before schema version 310.
    const TableDef* account = Schema::table(QStringLiteral("Account"));
    auto fields = ParadoxFields(*account);
    // Renamed key field; the report notes the renaming and the values land in Num, the last being
    // 12.
    fields[0].name = "No";
    WriteParadoxTable(fx.source, account->fileName, fields, sampleRows(*account, 3));
    // Members of version 1: no StartTime, EndTime, imgpath, ExpireDate; and a
    // field no version had.
    const TableDef* members = Schema::table(QStringLiteral("GoMast"));
    std::vector<paradox::WriteField> old;
    std::vector<std::vector<Cell>> rows(2);
    const auto full = sampleRows(*members, 2);
    for (size_t i = 0; i < members->fields.size(); ++i) {
        const QString name = members->fields[i].name;
        if (name == QLatin1String("StartTime") || name == QLatin1String("EndTime") || name == QLatin1String("imgpath")
            || name == QLatin1String("ExpireDate"))
            continue;
        old.push_back(ParadoxFields(*members)[i]);
        rows[0].push_back(full[0][i]);
        rows[1].push_back(full[1][i]);
    }
    // A field the schema lacks, filled in row 0 and empty in row 1.
    old.push_back({ "Extra", 'A', 5 });
    rows[0].push_back(std::string("x"));
    rows[1].push_back(Cell {});
    WriteParadoxTable(fx.source, QStringLiteral("GOMAST.DB"), old, rows);
    // Saved texts before the field grew to 90.
    const TableDef* emoticon = Schema::table(QStringLiteral("Emoticon"));
    auto shortText = ParadoxFields(*emoticon);
    // The text field at 60 bytes: the imported text is the sample cut to 60.
    shortText[2].size = 60;
    WriteParadoxTable(fx.source, emoticon->fileName, shortText, sampleRows(*emoticon, 3));
    // A table this program never had.
    WriteParadoxTable(fx.source, QStringLiteral("post.db"), { { "Zip", 'A', 6 } }, { { std::string("123456") } });

    ImportReport report;
    QString why;
    QVERIFY2(fx.run({}, report, &why), qPrintable(why));
    QCOMPARE(tableReport(report, QStringLiteral("Account"))->imported, qint64(3));
    QVERIFY(hasNote(tableReport(report, QStringLiteral("Account"))->notes, QStringLiteral("No를 Num")));
    // Num kept as in the old table: the third row's 12.
    QCOMPARE(rowsOf(fx.target.db, QStringLiteral("Account"), { QStringLiteral("Num") }).last().front().toLongLong(), 12);
    const TableReport* g = tableReport(report, QStringLiteral("GoMast"));
    QCOMPARE(g->imported, qint64(2));
    QVERIFY(hasNote(g->notes, QStringLiteral("원본에 없는 필드 (비워 둠): ExpireDate")));
    QVERIFY(hasNote(g->notes, QStringLiteral("알 수 없는 필드 (가져오지 않음): Extra (A5)")));
    const auto m = rowsOf(fx.target.db, QStringLiteral("GoMast"), { QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("imgpath") });
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[0][1].toString(), sample(*members, *members->field(QStringLiteral("Name")), 0).toString());
    // imgpath was not in the old table, so it stays null.
    QVERIFY(m[0][2].isNull());
    QCOMPARE(rowsOf(fx.target.db, QStringLiteral("Emoticon"), { QStringLiteral("Num"), QStringLiteral("aText") })[0][1].toString(),
        Cp949Truncate(sample(*emoticon, emoticon->fields[2], 0).toString(), 60));
    // post.db is reported as unknown and Visit, absent from the folder, as missing.
    QCOMPARE(int(tableReport(report, QStringLiteral("post.db"))->state), int(TableReport::State::Unknown));
    QCOMPARE(int(tableReport(report, QStringLiteral("Visit"))->state), int(TableReport::State::Missing));
    // A missing setup table leaves the first start's row.
    QCOMPARE(fx.target.db.rowCount(QStringLiteral("Setup")), qint64(1));
    // Neither a missing nor an unknown table makes the import incomplete.
    QVERIFY(!report.incomplete());
}

void TestImport::damagedTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("said");
    const int imported = int(TableReport::State::Imported);
    const int unreadable = int(TableReport::State::Unreadable);
    // `said` must appear in the table's reason or one of its notes; for the damaged header it is
    // empty, so only the state is checked.
    QTest::newRow("block loop") << "loop" << "Visit" << imported << "loop";
    QTest::newRow("truncated") << "cut" << "Visit" << imported << "cut short";
    QTest::newRow("garbage header") << "garbage" << "Visit" << unreadable << "";
    QTest::newRow("missing memo file") << "nomb" << "GoMast" << imported << "memo file missing";
    QTest::newRow("value cut mid-character") << "midchar" << "GoMast" << imported << "글자 중간에서 끊긴 값";
    // Crash and hang are set off through an environment variable, not by changing the file.
    QTest::newRow("reader crashes") << "crash" << "Registry" << unreadable << "signal";
    QTest::newRow("reader hangs") << "hang" << "Registry" << unreadable << "no record";
}

void TestImport::damagedTables()
{
    QFETCH(QString, damage);
    QFETCH(QString, table);
    QFETCH(int, state);
    QFETCH(QString, said);
    Fixture fx;
    writeAllTables(fx.source);
    const TableDef* t = Schema::table(table);
    if (damage == QLatin1String("loop") || damage == QLatin1String("cut")) {
        // Enough visits for several 1 KB blocks.
        WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t), sampleRows(*t, 200), 1);
    }
    const QString path = QDir(fx.source).filePath(t->fileName);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // Header fields as read here: header size from bytes 2 and 3 (low byte first), block size from
    // byte 5 in KB, block count from bytes 0x0c and 0x0d.
    const int headerSize = static_cast<unsigned char>(b[2]) | static_cast<unsigned char>(b[3]) << 8;
    const int blockSize = static_cast<unsigned char>(b[5]) * 1024;
    const int blocks = static_cast<unsigned char>(b[0x0c]) | static_cast<unsigned char>(b[0x0d]) << 8;
    if (damage == QLatin1String("loop")) {
        QVERIFY(blocks > 2);
        b[headerSize + (blocks - 1) * blockSize] = 2; // the last block leads back to the second
        b[headerSize + (blocks - 1) * blockSize + 1] = 0;
    } else if (damage == QLatin1String("cut")) {
        // Keeps the header, the first block and 10 bytes of the second.
        b.truncate(headerSize + blockSize + 10);
    } else if (damage == QLatin1String("garbage")) {
        for (int i = 0x21; i < 0x78; ++i)
            b[i] = char(0xA5 ^ i);
    } else if (damage == QLatin1String("nomb")) {
        QVERIFY(QFile::remove(QDir(fx.source).filePath(QStringLiteral("Gomast.MB"))));
    } else if (damage == QLatin1String("midchar")) {
        // The first member's name ends with the lead byte of a syllable.
        const QByteArray name = ToCp949(sample(*t, *t->field(QStringLiteral("Name")), 0).toString());
        // Finds the name's CP949 bytes in the file; the bytes at `at` and `at + 1` hold its first
        // syllable, which is kept.
        const int at = b.indexOf(name);
        QVERIFY(at > 0);
        b[at + 2] = char(0xB0); // a lead byte with no trail byte after it
        b[at + 3] = 0;
    } else if (damage == QLatin1String("crash") || damage == QLatin1String("hang")) {
        // The variable carries table and fault, e.g. "Registry:crash".
        qputenv("VIGORANT_IMPORT_FAULT", (table + QLatin1Char(':') + damage).toLatin1());
    }
    // The damaged bytes replace the file's whole content.
    f.seek(0);
    f.resize(0);
    f.write(b);
    f.close();

    ImportOptions o;
    // A hung reader is given up after 2 seconds, so the whole run stays under the 60 seconds
    // checked below.
    o.idleSeconds = 2;
    ImportReport report;
    QString why;
    QElapsedTimer timer;
    timer.start();
    const bool ok = fx.run(o, report, &why);
    // Cleared before any check, so a failing check cannot leave the fault set for the next row.
    qunsetenv("VIGORANT_IMPORT_FAULT");
    QVERIFY2(ok, qPrintable(why));
    QVERIFY(timer.elapsed() < 60000);
    const TableReport* r = tableReport(report, table);
    QCOMPARE(int(r->state), state);
    QString all = r->reason;
    for (auto it = r->notes.begin(); it != r->notes.end(); ++it)
        all += QLatin1Char('\n') + it.key();
    QVERIFY2(all.contains(said), qPrintable(all));
    if (state == int(TableReport::State::Unreadable)) {
        // An unreadable table leaves the import incomplete and none of its rows in the target.
        QVERIFY(report.incomplete());
        QCOMPARE(fx.target.db.rowCount(table), qint64(0));
    }
    if (damage == QLatin1String("loop"))
        QCOMPARE(r->imported, qint64(200));
    if (damage == QLatin1String("midchar")) {
        const auto names = rowsOf(fx.target.db, QStringLiteral("GoMast"), { QStringLiteral("No"), QStringLiteral("Name") });
        const QString whole = sample(*t, *t->field(QStringLiteral("Name")), 0).toString();
        // Only the whole first syllable of the name survives: "가나다라마바사아자차" becomes "가".
        QCOMPARE(names[0][1].toString(), FromCp949(ToCp949(whole).left(2)));
    }
    // The other tables came over whole.
    QCOMPARE(tableReport(report, QStringLiteral("Inout"))->imported, qint64(3));
    QCOMPARE(fx.target.db.rowCount(QStringLiteral("Inout")), qint64(3));
}

void TestImport::refusedRowsAreNamed()
{
    Fixture fx;
    const TableDef* t = Schema::table(QStringLiteral("Program2"));
    auto rows = sampleRows(*t, 3);
    // Row 3 repeats row 0's number; row 4 is row 1 with its number emptied. Of 5 rows read, 3 are
    // imported and one is refused for each reason.
    rows.push_back(rows[0]); // the same number again
    rows.push_back(rows[1]);
    rows.back()[0] = Cell {}; // no number
    WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t), rows);
    ImportReport report;
    QVERIFY(fx.run({}, report));
    const TableReport* r = tableReport(report, t->name);
    QCOMPARE(r->read, qint64(5));
    QCOMPARE(r->imported, qint64(3));
    QCOMPARE(r->refused.value(QStringLiteral("같은 No 값이 이미 있음")), qint64(1));
    QCOMPARE(r->refused.value(QStringLiteral("No 값이 비어 있음")), qint64(1));
    QVERIFY(report.incomplete());
    // Refused rows show in the report as table, refused, reason, count.
    QVERIFY(report.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Program2\t거부\t같은 No 값이 이미 있음\t1")));
}

void TestImport::passwords_data()
{
    QTest::addColumn<bool>("rightKey");
    QTest::newRow("the club's constants") << true;
    QTest::newRow("wrong constants") << false;
}

void TestImport::passwords()
{
    QFETCH(bool, rightKey);
    Fixture fx;
    // The key the old passwords are encoded with in both rows.
    const OldPasswordKey key { 0x3A5C, 0xCE6D, 0x58BF };
    const TableDef* t = Schema::table(QStringLiteral("UserList"));
    // Three users: the master, a desk user and one with no password at all.
    const std::vector<std::vector<Cell>> rows = {
        { int64_t(1), ToCp949(QStringLiteral("마스터")).toStdString(), EncodeOldPassword("1234", key).toStdString(), ToCp949(QStringLiteral("제한없음")).toStdString() },
        { int64_t(2), ToCp949(QStringLiteral("김데스크")).toStdString(), EncodeOldPassword("desk2024", key).toStdString(), ToCp949(QStringLiteral("기능제한")).toStdString() },
        { int64_t(3), std::string("nopass"), Cell {}, ToCp949(QStringLiteral("최소권한")).toStdString() },
    };
    WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t), rows);
    ImportOptions o;
    // The wrong-key row imports with other constants than those the passwords were encoded with.
    o.passwordKey = rightKey ? key : OldPasswordKey { 0x1234, 0x5678, 0x9ABC };
    int asked = 0;
    o.masterPassword = [&asked] {
        ++asked;
        return QStringLiteral("new-master");
    };
    ImportReport report;
    QVERIFY(fx.run(o, report));
    const auto users = rowsOf(fx.target.db, QStringLiteral("UserList"), { QStringLiteral("Num"), QStringLiteral("dName"), QStringLiteral("Passwd") });
    QCOMPARE(users.size(), 3);
    // Neither the old form nor the plain password is kept.
    for (const auto& u : users) {
        QVERIFY(!u[2].toString().contains(QStringLiteral("1234")));
        QVERIFY(u[2].toString() != EncodeOldPassword("1234", key));
    }
    // With the right key both passwords decode and are stored re-encoded; with the wrong one
    // neither matches.
    QCOMPARE(PasswordMatches(QStringLiteral("1234"), users[0][2].toString()), rightKey);
    QCOMPARE(PasswordMatches(QStringLiteral("desk2024"), users[1][2].toString()), rightKey);
    // With the wrong key the master's password cannot be decoded, so masterPassword is asked once
    // and its answer becomes the password.
    QCOMPARE(PasswordMatches(QStringLiteral("new-master"), users[0][2].toString()), !rightKey);
    QCOMPARE(asked, rightKey ? 0 : 1);
    // The desk user's stored password never matches an empty one.
    QVERIFY(!PasswordMatches(QString(), users[1][2].toString()));
    QCOMPARE(users[2][2].toString(), QString()); // an empty password stays empty
    const TableReport* r = tableReport(report, QStringLiteral("UserList"));
    // A note names the users whose password could not be decoded, exactly when the key was wrong.
    QVERIFY2(hasNote(r->notes, QStringLiteral("비밀번호를 풀 수 없는 사용자")) == !rightKey,
        qPrintable(r->notes.keys().join(QLatin1Char('|'))));
}

void TestImport::keyRecoveredFromAKnownPassword()
{
    const OldPasswordKey key { 0x9E37, 0x79B9, 0x7F4A };
    const QString stored = EncodeOldPassword("club77", key);
    // Encoding then decoding gives the password back.
    QCOMPARE(*DecodeOldPassword(stored, key), QByteArray("club77"));
    // Recovery from one stored password and its plain text may give several keys; each must encode
    // the password the same way.
    const QList<OldPasswordKey> keys = RecoverOldPasswordKeys(stored, "club77");
    QVERIFY(keys.contains(key));
    for (const OldPasswordKey& k : keys)
        QCOMPARE(EncodeOldPassword("club77", k), stored);
    QCOMPARE(ParseOldPasswordKey(OldPasswordKeyText(key)), std::optional<OldPasswordKey>(key));
    // The key also parses from three comma-separated decimal numbers; two numbers, or one out of
    // range, give nothing.
    QCOMPARE(ParseOldPasswordKey(QStringLiteral("40503,31161,32586")), std::optional<OldPasswordKey>(key));
    QVERIFY(!ParseOldPasswordKey(QStringLiteral("1,2")));
    QVERIFY(!ParseOldPasswordKey(QStringLiteral("1,2,70000")));

    // Through the import: the other users' passwords come over too.
    Fixture fx;
    const TableDef* t = Schema::table(QStringLiteral("UserList"));
    WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t),
        { { int64_t(1), ToCp949(QStringLiteral("마스터")).toStdString(), EncodeOldPassword("club77", key).toStdString(), Cell {} },
            { int64_t(2), std::string("desk"), EncodeOldPassword("x9y8z7", key).toStdString(), Cell {} } });
    ImportOptions o;
    // Instead of a key: one user's name and password, from which the key is recovered.
    o.knownUser = QStringLiteral("마스터");
    o.knownPassword = "club77";
    ImportReport report;
    QVERIFY(fx.run(o, report));
    const auto users = rowsOf(fx.target.db, QStringLiteral("UserList"), { QStringLiteral("Num"), QStringLiteral("Passwd") });
    QVERIFY2(PasswordMatches(QStringLiteral("club77"), users[0][1].toString()), qPrintable(report.lines().join(QLatin1Char('\n'))));
    // The other user's password comes over through the recovered key.
    QVERIFY(PasswordMatches(QStringLiteral("x9y8z7"), users[1][1].toString()));
}

void TestImport::photos()
{
    Fixture fx;
    // Upper-case IMAGES beside Data.
    const QString images = QDir(fx.old.path()).filePath(QStringLiteral("IMAGES"));
    QDir().mkpath(images);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(images).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'j');
    put(QStringLiteral("00001.jpg"), jpeg);
    // The member row names 00002.jpg; the file found is .JPG, and that name is what is copied and
    // written to imgpath.
    put(QStringLiteral("00002.JPG"), jpeg + "2");
    // Refused: not a JPEG.
    put(QStringLiteral("00003.jpg"), QByteArray("not a picture"));
    // Refused: the name is not a member number.
    put(QStringLiteral("notes.jpg"), jpeg);
    // Refused: a link, not followed.
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), QDir(images).filePath(QStringLiteral("00004.jpg"))));
    const TableDef* t = Schema::table(QStringLiteral("GoMast"));
    auto rows = sampleRows(*t, 3);
    // imgpath is the second-to-last field, checked before use.
    const int img = static_cast<int>(t->fields.size()) - 2;
    QCOMPARE(t->fields[size_t(img)].name, QStringLiteral("imgpath"));
    rows[0][size_t(img)] = std::string("00001.jpg");
    rows[1][size_t(img)] = std::string("00002.jpg"); // the old system ignored letter case
    // A name leading outside the photo folder: imgpath is emptied and a note names imgpath.
    rows[2][size_t(img)] = std::string("..\\x.jpg");
    WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t), rows);

    ImportReport report;
    QVERIFY(fx.run({}, report));
    const QString photoDir = ImagePathFor(fx.dataDir());
    // Two photos copied; three refused, which makes the import incomplete.
    QCOMPARE(report.photosCopied, qint64(2));
    QVERIFY(QFile::exists(photoDir + QStringLiteral("00001.jpg")));
    QVERIFY(QFile::exists(photoDir + QStringLiteral("00002.JPG")));
    QVERIFY(!QFile::exists(photoDir + QStringLiteral("00003.jpg")));
    QVERIFY(!QFileInfo(photoDir + QStringLiteral("00004.jpg")).exists());
    QCOMPARE(report.photosRefused.value(QStringLiteral("JPEG 파일이 아님")), qint64(1));
    QCOMPARE(report.photosRefused.value(QStringLiteral("링크는 따라가지 않음")), qint64(1));
    QCOMPARE(report.photosRefused.value(QStringLiteral("이름이 회원번호가 아님")), qint64(1));
    const auto m = rowsOf(fx.target.db, QStringLiteral("GoMast"), { QStringLiteral("No"), QStringLiteral("imgpath") });
    QCOMPARE(m[0][1].toString(), QStringLiteral("00001.jpg"));
    QCOMPARE(m[1][1].toString(), QStringLiteral("00002.JPG"));
    QVERIFY(m[2][1].isNull());
    QVERIFY(hasNote(tableReport(report, QStringLiteral("GoMast"))->notes, QStringLiteral("imgpath")));
    QVERIFY(report.incomplete());
}

void TestImport::windowsBackupPathBecomesTheDefault()
{
    Fixture fx;
    const TableDef* t = Schema::table(QStringLiteral("Setup"));
    auto rows = sampleRows(*t, 1);
    // The last Setup field holds a Windows path; the import writes the default backup setting in
    // its place and notes BackupPath.
    rows[0].back() = std::string("C:\\Vigorant\\Backup");
    WriteParadoxTable(fx.source, t->fileName, ParadoxFields(*t), rows);
    ImportReport report;
    QVERIFY(fx.run({}, report));
    QCOMPARE(rowsOf(fx.target.db, QStringLiteral("Setup"), { QStringLiteral("No"), QStringLiteral("BackupPath") })[0][1].toString(),
        DefaultBackupSetting());
    QVERIFY(hasNote(report.notes, QStringLiteral("BackupPath")));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
