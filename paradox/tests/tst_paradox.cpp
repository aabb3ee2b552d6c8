// The Paradox reader on tables written here with pxlib: every field type,
// Hangul text, the three places a memo lives, empty numbers, and damaged
// files (a looping block chain, a cut file, a header that lies) read in a
// child process.

#include "common/textutil.h"
#include "paradox/isolatedread.h"
#include "paradox/tablewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace paradox;

namespace {

// CP949 bytes of a Qt string, as the old program stored its text.
std::string cp949(const QString& text)
{
    return ToCp949(text).toStdString();
}

// Read-only descriptor that is closed on scope exit. fd stays -1 when the file cannot be opened,
// as with the removed memo file, and O_CLOEXEC keeps it from surviving an exec.
struct Fd {
    int fd = -1;
    explicit Fd(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Widths of 4 + 20 + 8 + 4 + 2 + 1 + 40 give a 79-byte record; the memo keeps 40 of its bytes in
// the record.
const std::vector<WriteField> AllTypes = {
    { "No", '+', 0 },
    { "Name", 'A', 20 },
    { "Pay", 'N', 0 },
    { "Cnt", 'I', 0 },
    { "Small", 'S', 0 },
    { "Status", 'L', 0 },
    { "Memo", 'M', 40 },
};

// A whole number of bytes past the in-record part goes to the memo file:
// small memos share a block, big ones get blocks of their own.
std::vector<std::vector<Cell>> allTypeRows()
{
    // Ten Hangul syllables take two CP949 bytes each, so they fill the 20-byte Name field exactly.
    const std::string tenHangul = cp949(QStringLiteral("가나다라마바사아자차"));
    // Memos of 10, 120 (sixty two-byte syllables) and 3000 bytes, plus one null. The third row
    // also holds the largest 32-bit integer and -32767 for the short field.
    return {
        { int64_t(1), tenHangul, 1234567.0, int64_t(-5), int64_t(7), true, std::string("short memo") },
        { int64_t(2), cp949(QStringLiteral("똠뷁")), -0.5, Cell {}, Cell {}, false,
            cp949(QString(60, QChar(0xD55C))) },
        { int64_t(3), Cell {}, Cell {}, int64_t(2147483647), int64_t(-32767), Cell {}, std::string(3000, 'x') },
        { int64_t(4), std::string("abc"), 0.0, int64_t(0), int64_t(0), true, Cell {} },
    };
}

void writeAllTypes(const QString& dir, int rows = 1)
{
    WriteOptions o;
    o.mbPath = QDir(dir).filePath(QStringLiteral("T.MB")).toStdString();
    TableWriter w(QDir(dir).filePath(QStringLiteral("T.DB")).toStdString(), AllTypes, o);
    const auto base = allTypeRows();
    for (int i = 0; i < rows; ++i) {
        for (auto row : base) {
            // Keeps the auto-increment column unique across copies: copy i numbers its rows 4i+1
            // to 4i+4.
            row[0] = int64_t(i * 4) + std::get<int64_t>(row[0]);
            w.add(row);
        }
    }
    w.close();
}

// The value as written, in the reader's terms.
Value expected(const WriteField& f, const Cell& c)
{
    Value v;
    if (std::holds_alternative<std::monostate>(c))
        return v;
    switch (f.type) {
    case 'A':
        // An empty string is expected back as null, since its bytes stay zero in the record.
        v.kind = std::get<std::string>(c).empty() ? Value::Kind::Null : Value::Kind::Text;
        v.bytes = std::get<std::string>(c);
        break;
    case 'M':
        v.kind = std::get<std::string>(c).empty() ? Value::Kind::Null : Value::Kind::Bytes;
        v.bytes = std::get<std::string>(c);
        break;
    case 'N':
        v.kind = Value::Kind::Number;
        v.number = std::get<double>(c);
        // pxlib stores 0 as all-zero bytes after the sign flip only for -0.
        break;
    case 'L':
        v.kind = Value::Kind::Logical;
        v.logical = std::get<bool>(c);
        break;
    default:
        v.kind = Value::Kind::Integer;
        v.integer = std::get<int64_t>(c);
    }
    return v;
}

// Turns a value into a string so that QCOMPARE prints mismatches readably; memos show their length
// and only their first 40 bytes.
QString show(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Null:
        return QStringLiteral("null");
    case Value::Kind::Text:
        return QStringLiteral("text:") + QString::fromLatin1(QByteArray::fromStdString(v.bytes).toHex());
    case Value::Kind::Bytes:
        return QStringLiteral("bytes:%1:").arg(v.bytes.size())
            + QString::fromLatin1(QByteArray::fromStdString(v.bytes.substr(0, 40)).toHex());
    case Value::Kind::Integer:
        return QStringLiteral("int:%1").arg(v.integer);
    case Value::Kind::Number:
        // Seventeen significant digits keep distinct doubles from printing alike.
        return QStringLiteral("num:%1").arg(v.number, 0, 'g', 17);
    case Value::Kind::Logical:
        return v.logical ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Broken:
        return QStringLiteral("broken:") + QString::fromStdString(v.bytes);
    }
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return only from this helper, not from the test that calls it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Little-endian 16-bit write, the counterpart of get16.
void put16(QByteArray& b, int at, int v)
{
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

int get16(const QByteArray& b, int at)
{
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

struct Read {
    ReadOutcome outcome;
    std::vector<Record> records;
    Header header;
};

// Reads T.DB, and T.MB unless withMb is false, in a child process with a 2-second idle limit. It
// collects the header and every record the callbacks receive; fault is passed through to the
// child.
Read readIsolated(const QString& dir, bool withMb = true, const std::string& fault = {})
{
    Fd db(QDir(dir).filePath(QStringLiteral("T.DB")));
    Fd mb(QDir(dir).filePath(QStringLiteral("T.MB")));
    Read r;
    ReadLimits limits;
    limits.idleMilliseconds = 2000;
    limits.fault = fault;
    r.outcome = ReadTableIsolated(
        db.fd, withMb ? mb.fd : -1, limits,
        [&](const Header& h) {
            r.header = h;
            return true;
        },
        [&](const Record& rec) {
            r.records.push_back(rec);
            return true;
        });
    return r;
}

} // namespace

class TestParadox : public QObject {
    Q_OBJECT

private slots:
    void everyTypeReadsBackAsWritten();
    void headerDescribesTheTable();
    void wholePrefixStopsAtABrokenCharacter_data();
    void wholePrefixStopsAtABrokenCharacter();
    void damagedTables_data();
    void damagedTables();
    void crashAndHangCostOneTable_data();
    void crashAndHangCostOneTable();
    void manyBlocksAreWalkedOnce();
};

void TestParadox::everyTypeReadsBackAsWritten()
{
    QTemporaryDir dir;
    writeAllTypes(dir.path());
    const auto rows = allTypeRows();

    // In this process and through the child: the same values.
    Fd db(dir.filePath(QStringLiteral("T.DB")));
    Fd mb(dir.filePath(QStringLiteral("T.MB")));
    Table table(db.fd, mb.fd);
    std::vector<Record> direct;
    Record r;
    while (table.next(r))
        direct.push_back(r);
    // The undamaged table must produce no findings.
    QCOMPARE(table.findings().lines(), std::vector<std::string>());
    const Read isolated = readIsolated(dir.path());
    QCOMPARE(int(isolated.outcome.status), int(ReadOutcome::Status::Read));
    QCOMPARE(isolated.outcome.records, int64_t(rows.size()));

    QCOMPARE(direct.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t f = 0; f < AllTypes.size(); ++f) {
            const QString want = show(expected(AllTypes[f], rows[i][f]));
            QCOMPARE(show(direct[i][f]), want);
            QCOMPARE(show(isolated.records[i][f]), want);
        }
    }
}

void TestParadox::headerDescribesTheTable()
{
    QTemporaryDir dir;
    writeAllTypes(dir.path());
    const Read r = readIsolated(dir.path());
    QCOMPARE(r.header.codePage, 949);
    // writeAllTypes uses the default options: 16 KB blocks, code page 949 and one copy of the four
    // rows.
    QCOMPARE(r.header.blockSize, 16 * 1024);
    QCOMPARE(r.header.numRecords, int64_t(4));
    QCOMPARE(int(r.header.fields.size()), int(AllTypes.size()));
    const char* letters[] = { "+", "A", "N", "I", "S", "L", "M" };
    for (size_t i = 0; i < AllTypes.size(); ++i) {
        QCOMPARE(r.header.fields[i].name, AllTypes[i].name);
        QCOMPARE(typeLetter(r.header.fields[i].type), std::string(letters[i]));
    }
    QCOMPARE(r.header.fields[1].size, 20);
    // Field look-up ignores ASCII case.
    QCOMPARE(r.header.fieldIndex("nAmE"), 1);
    QCOMPARE(r.header.fieldIndex("Nope"), -1);
}

void TestParadox::wholePrefixStopsAtABrokenCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("whole");
    const QByteArray han = ToCp949(QStringLiteral("한글"));
    QTest::newRow("ascii") << QByteArray("abc") << 3;
    QTest::newRow("hangul") << han << 4;
    // Three bytes keep the first syllable and only the lead byte of the second, so two bytes are
    // whole.
    QTest::newRow("cut in the last syllable") << han.left(3) << 2;
    QTest::newRow("cp949-only syllables") << ToCp949(QStringLiteral("똠뷁")) << 4;
    // 0xB0 opens a two-byte character but 0x20 cannot follow it, so the text ends after the a.
    QTest::newRow("bad trail byte") << (QByteArray("a") + char(0xB0) + char(0x20) + "b") << 1;
    QTest::newRow("0xFF") << (QByteArray("ab") + char(0xFF)) << 2;
}

void TestParadox::wholePrefixStopsAtABrokenCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, whole);
    QCOMPARE(int(Cp949WholePrefix(bytes.toStdString())), whole);
}

void TestParadox::damagedTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("finding");
    const int read = int(ReadOutcome::Status::Read);
    const int unreadable = int(ReadOutcome::Status::Unreadable);
    // 2000 rows of 4: 8000 records in several blocks.
    QTest::newRow("block chain loop") << "loop" << read << 8000 << "block chain runs in a loop";
    // -1 accepts any count strictly between 0 and the 8000 records written, checked after the
    // read.
    QTest::newRow("cut file") << "cut" << read << -1 << "table file cut short";
    QTest::newRow("header claims a billion records") << "count" << read << 8000 << "the header counts 1000000000";
    QTest::newRow("garbage field type") << "type" << unreadable << 0 << "unknown type";
    QTest::newRow("garbage field count") << "fields" << unreadable << 0 << "";
    QTest::newRow("record size off") << "recsize" << unreadable << 0 << "";
    QTest::newRow("not a table at all") << "garbage" << unreadable << 0 << "";
    QTest::newRow("memo file missing") << "nomb" << read << 8000 << "";
}

void TestParadox::damagedTables()
{
    QFETCH(QString, damage);
    QFETCH(int, status);
    QFETCH(int, records);
    QFETCH(QString, finding);
    QTemporaryDir dir;
    writeAllTypes(dir.path(), 2000);
    const QString path = dir.filePath(QStringLiteral("T.DB"));
    QByteArray b = readAll(path);
    // Header values read at fixed offsets: the header size, the block size in kilobytes and the
    // block count. They are used below to find where blocks start.
    const int headerSize = get16(b, 2);
    const int blockSize = static_cast<unsigned char>(b[5]) * 1024;
    const int blocks = get16(b, 0x0c);
    // At least four blocks, so that the loop and the cut both fall inside the data.
    QVERIFY(blocks > 3);
    if (damage == QLatin1String("loop")) {
        // The last block leads back to the first.
        put16(b, headerSize + (blocks - 1) * blockSize, 1);
    } else if (damage == QLatin1String("cut")) {
        // Keeps the header, two whole blocks and 100 bytes of the third block.
        b.truncate(headerSize + blockSize * 2 + 100);
    } else if (damage == QLatin1String("count")) {
        // Overwrites the header's record count with the value that the 'count' row's finding
        // names, far above the 8000 records present.
        b[6] = char(0x00);
        b[7] = char(0xCA);
        b[8] = char(0x9A);
        b[9] = char(0x3B);
    } else if (damage == QLatin1String("type")) {
        // Corrupts the byte that the 'type' row expects to be rejected as an unknown field type.
        b[0x78 + 2] = char(0x7E);
    } else if (damage == QLatin1String("fields")) {
        put16(b, 0x21, 300);
    } else if (damage == QLatin1String("recsize")) {
        // Adds one to the record size at offset 0, so the field sizes no longer add up to it.
        put16(b, 0, get16(b, 0) + 1);
    } else if (damage == QLatin1String("garbage")) {
        // Every byte becomes a pattern derived from its offset, so no part of the header holds
        // together.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((uint32_t(i) * 7919u + 13u) & 0xffu);
    }
    writeAll(path, b);
    // With T.MB gone, Fd gets -1 and readIsolated passes no memo file.
    if (damage == QLatin1String("nomb"))
        QFile::remove(dir.filePath(QStringLiteral("T.MB")));

    QElapsedTimer timer;
    timer.start();
    const Read r = readIsolated(dir.path());
    // Ten seconds bounds every case, so no damaged table may stall the read.
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(int(r.outcome.status), status);
    if (records >= 0)
        QCOMPARE(r.outcome.records, int64_t(records));
    else
        QVERIFY(r.outcome.records > 0 && r.outcome.records < 8000);
    std::string all;
    for (const std::string& l : r.outcome.findings)
        all += l + "\n";
    if (status == int(ReadOutcome::Status::Unreadable))
        QVERIFY(!r.outcome.message.empty());
    if (!finding.isEmpty())
        QVERIFY2(QString::fromStdString(all + r.outcome.message).contains(finding), (all + r.outcome.message).c_str());
    if (damage == QLatin1String("nomb")) {
        // Memos that fit their record stay; the others are reported broken.
        int broken = 0;
        for (const Record& rec : r.records)
            broken += rec[6].kind == Value::Kind::Broken ? 1 : 0;
        // Each copy of the four rows has two memos longer than the record's part (120 and 3000
        // bytes), one that fits and one null: 2000 × 2 = 4000 broken values.
        QCOMPARE(broken, 4000);
        // The first record's 10-byte memo lies wholly in its record.
        QCOMPARE(show(r.records[0][6]), show(expected(AllTypes[6], allTypeRows()[0][6])));
    }
}

void TestParadox::crashAndHangCostOneTable_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::newRow("crash") << "crash" << int(ReadOutcome::Status::Crashed);
    QTest::newRow("hang") << "hang" << int(ReadOutcome::Status::TimedOut);
}

void TestParadox::crashAndHangCostOneTable()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QTemporaryDir dir;
    writeAllTypes(dir.path());
    QElapsedTimer timer;
    timer.start();
    // The fault makes the child crash or hang. Within ten seconds the status must say which, with
    // a message, and the header must already have arrived.
    const Read r = readIsolated(dir.path(), true, fault.toStdString());
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(int(r.outcome.status), status);
    QVERIFY(!r.outcome.message.empty());
    QCOMPARE(r.header.fields.size(), AllTypes.size());
}

// With 3 KB blocks and 24-byte records, (3072 - 6) / 24 = 127 records fit a block, so 30000
// records take at least 237 blocks. A capacity of 30000 gives the buffer 30000 / 127 + 2 = 238
// blocks.
void TestParadox::manyBlocksAreWalkedOnce()
{
    // 3 KB blocks as older tables have them: many blocks, one pass.
    QTemporaryDir dir;
    WriteOptions o;
    o.blockKb = 3;
    o.capacity = 30000;
    const std::vector<WriteField> fields = { { "No", '+', 0 }, { "Gono", 'A', 20 } };
    TableWriter w(dir.filePath(QStringLiteral("T.DB")).toStdString(), fields, o);
    for (int i = 1; i <= 30000; ++i)
        w.add({ int64_t(i), std::to_string(i) });
    w.close();
    // The table has no memo field, so no memo file is passed to the read.
    const Read r = readIsolated(dir.path(), false);
    QCOMPARE(int(r.outcome.status), int(ReadOutcome::Status::Read));
    QCOMPARE(r.records.size(), size_t(30000));
    // Auto-increment values running 1 to 30000 in order, with the exact count above, show that
    // each block was walked once in chain order.
    for (int i = 0; i < 30000; ++i)
        QCOMPARE(r.records[size_t(i)][0].integer, int64_t(i + 1));
    QCOMPARE(r.header.blockSize, 3 * 1024);
}

QTEST_GUILESS_MAIN(TestParadox)
#include "tst_paradox.moc"
