/*
 * Imports an old Paradox data folder in two phases. stage() takes the backup/restore lock, reads
 * every schema table's file through ReadTableIsolated into a fresh SQLite database in a private
 * work folder, records counts and notes per table in an ImportReport, builds the indexes
 * afterwards and syncs the file to disk. commit() then either refills the server from that work
 * folder or renames the staged file over the local database file. The destructor deletes the work
 * folder unless a commit succeeded. checkOtherDesks and safetyCopy refuse when other desks are
 * connected or a backup fails, and copyPhotos copies member photos checked by name and JPEG
 * header.
 */
#include "importer/paradoximport.h"

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/folderlock.h"
#include "common/password.h"
#include "common/textutil.h"
#include "data/bootstrap.h"
#include "data/bulkinsert.h"
#include "data/schema.h"
#include "data/servermaint.h"
#include "maintenance/backup.h"
#include "paradox/isolatedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared exactly, letter case included, with dName in userList to find the master's row.
const QString MasterName = QStringLiteral("마스터");
// What a user without a usable password gets: no typed password matches it.
const QString NoPassword = QStringLiteral("!");

QByteArray enc(const QString& path)
{
    // Gives the path in the file system's local 8-bit encoding for the POSIX calls below.
    return QFile::encodeName(path);
}

// Opens the path with `flags` and fsyncs it; false when open or fsync fails, while close's result
// is ignored. With O_DIRECTORY it syncs a folder's entries after a file was created or renamed in
// it.
bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(enc(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Code-page text to Unicode: one converter for the whole import, plain
// ASCII without it, and the names that repeat over many rows (members'
// names in the visits) remembered.
class Cp949Decoder {
public:
    // iconv_open returns (iconv_t)-1 on failure; every non-ASCII value is then decoded by
    // FromCp949 instead.
    Cp949Decoder()
        : m_cd(iconv_open("UTF-8", "CP949"))
    {
    }
    ~Cp949Decoder()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    QString operator()(const char* data, size_t size)
    {
        // Bytes below 0x80 mean the same in CP949 and Latin-1, so fromLatin1 gives the right text
        // without using the cache.
        bool ascii = true;
        for (size_t i = 0; i < size && ascii; ++i)
            ascii = static_cast<unsigned char>(data[i]) < 0x80;
        if (ascii)
            return QString::fromLatin1(data, static_cast<qsizetype>(size));
        const QByteArray key(data, static_cast<qsizetype>(size));
        // The cache is keyed by the raw bytes, so the same name in many visit rows is converted
        // once.
        if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
            return it.value();
        QString text;
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            text = FromCp949(key);
        } else {
            // Two CP949 bytes give at most one BMP character of three UTF-8 bytes and one byte
            // gives one, so twice the input plus slack always holds the output.
            QByteArray out(static_cast<qsizetype>(size * 2 + 4), Qt::Uninitialized);
            char* in = const_cast<char*>(data);
            size_t inLeft = size;
            char* o = out.data();
            size_t outLeft = static_cast<size_t>(out.size());
            // A call with no input resets the converter's state, so a value that failed before
            // cannot affect this one.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            // Any error return, an incomplete trailing byte included, sends the whole value
            // through FromCp949.
            if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
                text = FromCp949(key); // bytes the converter refuses: replaced one by one
            else
                text = QString::fromUtf8(out.constData(), static_cast<qsizetype>(o - out.constData()));
        }
        // The cache is emptied whole once it passes 200000 entries, which bounds memory over long
        // tables; the current value is then its first new entry.
        if (m_cache.size() > 200000)
            m_cache.clear();
        m_cache.insert(key, text);
        return text;
    }

private:
    iconv_t m_cd;
    QHash<QByteArray, QString> m_cache;
};

// Used both to require at least one table in the source folder and to report unclaimed tables as
// Unknown.
bool isDbFile(const QString& name)
{
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

QString tableFileNote(const QString& what, const QString& field)
{
    return QStringLiteral("%1: %2").arg(what, field);
}

// A Windows path the old program stored ("C:\Vigorant\Backup", "\\server\share").
bool windowsPath(const QString& path)
{
    // A drive letter followed by a separator matches, and so does any backslash anywhere, so
    // "\\server\share" and "a\b" both count as Windows paths.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch() || path.contains(QLatin1Char('\\'));
}

bool bareFileName(const QString& name)
{
    // Rejects empty names, "." and "..", and any name with a slash, backslash, colon or control
    // character, so an accepted imgpath can only name a file directly inside one folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// A member photo: the member number (digits) and ".jpg".
bool photoName(const QString& name)
{
    // One to 20 digits, then .jpg or .jpeg in any letter case: "12.JPG" passes, "a12.jpg" and
    // "12.png" do not. copyPhotos checks for ".jpg" first, so ".jpeg" names never reach this
    // there.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,20}\\.jpe?g$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace

qint64 TableReport::refusedRows() const
{
    // The sum of the counts of every refusal reason.
    qint64 n = 0;
    for (const qint64 v : refused)
        n += v;
    return n;
}

bool ImportReport::incomplete() const
{
    // Missing and unknown tables do not make the import incomplete; only an unreadable table, a
    // refused row or a refused photo does.
    for (const TableReport& t : tables) {
        if (t.state == TableReport::State::Unreadable || t.refusedRows() > 0)
            return true;
    }
    return !photosRefused.isEmpty();
}

QStringList ImportReport::lines() const
{
    // Tab-separated lines: source and target, a header, one line per table, a total, then each
    // table's refusals and notes, the notes of the whole import and the photo results.
    QStringList out;
    out << QStringLiteral("원본\t%1").arg(QDir::toNativeSeparators(source));
    out << QStringLiteral("대상\t%1").arg(target);
    out << QStringLiteral("표\t파일\t읽음\t가져옴\t거부\t상태");
    qint64 read = 0, imported = 0, refused = 0;
    for (const TableReport& t : tables) {
        QString state;
        switch (t.state) {
        case TableReport::State::Imported:
            state = t.refusedRows() > 0 ? QStringLiteral("일부 거부") : QStringLiteral("가져옴");
            break;
        case TableReport::State::Missing:
            state = QStringLiteral("원본에 없음");
            break;
        case TableReport::State::Unreadable:
            state = QStringLiteral("읽을 수 없음: ") + t.reason;
            break;
        case TableReport::State::Unknown:
            state = QStringLiteral("알 수 없는 표, 가져오지 않음");
            break;
        }
        // Counts are shown only for tables that were read, Imported or Unreadable; other states
        // show "-" while the totals still add every table's counts.
        const bool counted = t.state == TableReport::State::Imported || t.state == TableReport::State::Unreadable;
        out << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                   .arg(t.table, t.file.isEmpty() ? QStringLiteral("-") : t.file,
                       counted ? QString::number(t.read) : QStringLiteral("-"),
                       counted ? QString::number(t.imported) : QStringLiteral("-"),
                       counted ? QString::number(t.refusedRows()) : QStringLiteral("-"), state);
        read += t.read;
        imported += t.imported;
        refused += t.refusedRows();
    }
    out << QStringLiteral("합계\t\t%1\t%2\t%3\t").arg(read).arg(imported).arg(refused);
    for (const TableReport& t : tables) {
        for (auto it = t.refused.begin(); it != t.refused.end(); ++it)
            out << QStringLiteral("%1\t거부\t%2\t%3").arg(t.table, it.key()).arg(it.value());
        for (auto it = t.notes.begin(); it != t.notes.end(); ++it)
            out << QStringLiteral("%1\t참고\t%2\t%3").arg(t.table, it.key()).arg(it.value());
    }
    for (auto it = notes.begin(); it != notes.end(); ++it)
        out << QStringLiteral("전체\t참고\t%1\t%2").arg(it.key()).arg(it.value());
    out << QStringLiteral("사진\t복사\t%1").arg(photosCopied);
    for (auto it = photosRefused.begin(); it != photosRefused.end(); ++it)
        out << QStringLiteral("사진\t거부\t%1\t%2").arg(it.key()).arg(it.value());
    return out;
}

// Counts the rows of every table; Setup and UserList each count one row less, never below zero, so
// a fresh database holding one setup row and one master user gives 0. Tables the schema does not
// know count in full.
qint64 ClubRows(const Database& db)
{
    qint64 rows = 0;
    for (const QString& table : db.tableNames()) {
        const TableDef* def = Schema::table(table);
        const qint64 n = db.rowCount(table);
        // A first start writes the setup row, and the first login the master.
        if (def && (def->name == QLatin1String("Setup") || def->name == QLatin1String("UserList")))
            rows += std::max<qint64>(0, n - 1);
        else
            rows += n;
    }
    return rows;
}

QString ParadoxImport::workFolder(const ConnectionSpec& target, const QString& dataDir)
{
    // On a server the work folder lies under the program folder, otherwise inside the data folder,
    // so commit's rename moves the file within the data folder's tree.
    const QString base = target.isServer() ? ProgramDir() : dataDir;
    return QDir(base).filePath(QStringLiteral(".paradox-import"));
}

ParadoxImport::ParadoxImport(const ConnectionSpec& target, const QString& dataDir, ImportOptions options)
    : m_target(target)
    , m_dataDir(QDir(dataDir).absolutePath())
    , m_options(std::move(options))
    , m_work(workFolder(target, m_dataDir))
{
    m_report.source = QDir(m_options.source).absolutePath();
    // A server target is reported by its display form, a local one by its folder in native
    // separators.
    m_report.target = target.isServer() ? target.display() : QDir::toNativeSeparators(m_dataDir);
}

ParadoxImport::~ParadoxImport()
{
    // Until a commit succeeds the staged work is removed, so an abandoned or failed import leaves
    // no work folder behind.
    if (!m_committed)
        QDir(m_work).removeRecursively();
}

bool ParadoxImport::fail(const QString& message)
{
    // Keeps the message for the caller and returns false, so every step can end with `return
    // fail(...)`.
    m_message = message;
    return false;
}

// One table's reading state.
struct ParadoxImport::Stage {
    // The job gives access to the options, the report and the photo names; one decoder serves all
    // tables, so its cache spans them.
    ParadoxImport& job;
    Database& db;
    Cp949Decoder decode;

    struct Column {
        const FieldDef* def;
        int source; // field index in the old table
        // The old field's Paradox type, used after reading to notice memo columns left without a
        // .MB file.
        paradox::FieldType type;
    };

    QString textOf(const paradox::Value& v, TableReport& r, const FieldDef& f, bool memo)
    {
        // Bytes after the last whole CP949 character are dropped and noted. Only non-memo text
        // longer than the field size in CP949 is then cut and noted; numeric parsing passes memo
        // as true, so it never cuts.
        const size_t whole = paradox::Cp949WholePrefix(v.bytes);
        if (whole < v.bytes.size())
            r.notes[QStringLiteral("글자 중간에서 끊긴 값 (앞부분만 가져옴): %1").arg(f.name)]++;
        QString text = decode(v.bytes.data(), whole);
        if (!memo && f.size > 0 && Cp949Length(text) > f.size) {
            text = Cp949Truncate(text, f.size);
            r.notes[QStringLiteral("필드 크기를 넘는 값 (잘라서 가져옴): %1").arg(f.name)]++;
        }
        return text;
    }

    QVariant convert(const paradox::Value& v, const FieldDef& f, TableReport& r)
    {
        using K = paradox::Value::Kind;
        // Null stays null; broken and mismatched values become null with a note keyed by the field
        // name, so one note counts every row affected.
        if (v.kind == K::Null)
            return QVariant();
        if (v.kind == K::Broken) {
            // The broken bytes are part of the note's key, so each distinct broken value gets its
            // own line.
            r.notes[QStringLiteral("읽을 수 없는 값 (비워 둠): %1 (%2)").arg(f.name, QString::fromStdString(v.bytes))]++;
            return QVariant();
        }
        switch (f.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            if (v.kind == K::Text || v.kind == K::Bytes)
                return textOf(v, r, f, f.type == FieldType::Memo);
            if (v.kind == K::Integer)
                return QString::number(static_cast<qint64>(v.integer));
            if (v.kind == K::Number)
                return QString::number(v.number, 'g', 15);
            if (v.kind == K::Logical)
                return v.logical ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case FieldType::Number:
            if (v.kind == K::Number)
                return v.number;
            if (v.kind == K::Integer)
                return static_cast<double>(v.integer);
            if (v.kind == K::Text) {
                bool ok = false;
                // Only Text is parsed, not Bytes: it is trimmed and its commas removed, so "
                // 1,234.5 " becomes 1234.5.
                const double d = textOf(v, r, f, true).trimmed().remove(QLatin1Char(',')).toDouble(&ok);
                if (ok)
                    return d;
            }
            break;
        case FieldType::Integer:
        case FieldType::AutoInc:
            if (v.kind == K::Integer)
                return static_cast<qint64>(v.integer);
            // A number fits an integer field only when it is whole and below 2^31 in magnitude:
            // 42.0 gives 42, while 42.5 and 3e9 fall through to the mismatch note.
            if (v.kind == K::Number && v.number == static_cast<double>(static_cast<qint64>(v.number))
                && std::abs(v.number) < 2147483648.0)
                return static_cast<qint64>(v.number);
            if (v.kind == K::Text) {
                bool ok = false;
                // Text is only trimmed here, so "1,234" fails toLongLong and ends as null with a
                // note.
                const qint64 n = textOf(v, r, f, true).trimmed().toLongLong(&ok);
                if (ok)
                    return n;
            }
            break;
        case FieldType::Logical:
            if (v.kind == K::Logical)
                return v.logical ? 1 : 0;
            if (v.kind == K::Integer)
                return v.integer != 0 ? 1 : 0;
            break;
        }
        r.notes[QStringLiteral("형식이 맞지 않는 값 (비워 둠): %1").arg(f.name)]++;
        return QVariant();
    }

    // Reads one old table into `def`'s table of the new database.
    void table(const TableDef& def, const QString& dbPath, const QString& mbPath, TableReport& r, int index, int total);
    void userList(std::vector<QVariantList>& rows, const QStringList& fields, TableReport& r);
};

void ParadoxImport::Stage::userList(std::vector<QVariantList>& rows, const QStringList& fields, TableReport& r)
{
    // Runs after the whole UserList was read, with each row in the order of `fields`; a missing
    // dName gives -1, and without a Passwd column the rows stay as read.
    const int nameAt = static_cast<int>(fields.indexOf(QStringLiteral("dName")));
    const int passAt = static_cast<int>(fields.indexOf(QStringLiteral("Passwd")));
    if (passAt < 0)
        return;
    const ImportOptions& o = job.m_options;
    // A key given in the options wins; recovery from a known user's password runs only without one
    // and with a known user named.
    std::optional<OldPasswordKey> key = o.passwordKey;
    if (!key && !o.knownUser.isEmpty()) {
        for (const QVariantList& row : rows) {
            // Only the first row whose name matches without regard to case is used; the break ends
            // the search whether or not a key was found.
            if (nameAt >= 0 && row[nameAt].toString().compare(o.knownUser, Qt::CaseInsensitive) == 0) {
                const QList<OldPasswordKey> keys = RecoverOldPasswordKeys(row[passAt].toString(), o.knownPassword);
                // Of several keys that explain the one password, the one
                // under which every user's password is usable.
                QList<OldPasswordKey> fitting;
                for (const OldPasswordKey& k : keys) {
                    bool all = true;
                    for (const QVariantList& other : rows) {
                        const QString stored = other[passAt].toString();
                        if (stored.isEmpty())
                            continue;
                        const auto plain = DecodeOldPassword(stored, k);
                        all = all && plain && UsableOldPassword(*plain);
                    }
                    if (all)
                        fitting << k;
                }
                // Keys that decode every stored password alike are as good
                // as one another.
                QSet<QString> decodings;
                // Each fitting key gets a fingerprint of all rows' decodings in hex, joined by
                // commas, with an undecodable one empty. A key is taken only when there is exactly
                // one fingerprint; no fitting key gives zero fingerprints and leaves the key
                // unset.
                for (const OldPasswordKey& k : fitting) {
                    QStringList all;
                    for (const QVariantList& other : rows)
                        all << QString::fromLatin1(DecodeOldPassword(other[passAt].toString(), k).value_or(QByteArray()).toHex());
                    decodings.insert(all.join(QLatin1Char(',')));
                }
                if (decodings.size() == 1)
                    key = fitting.front();
                // The note records whether recovery succeeded for the whole import, not for this
                // table.
                job.m_report.notes[key ? QStringLiteral("이전 비밀번호 암호 상수를 알려준 비밀번호에서 찾음")
                                       : QStringLiteral("알려준 비밀번호에서 이전 암호 상수를 찾지 못함")]++;
                break;
            }
        }
    }
    for (QVariantList& row : rows) {
        // Whitespace around the stored value is trimmed here, so one of spaces only counts as
        // empty.
        const QString stored = row[passAt].toString().trimmed();
        const bool master = nameAt >= 0 && row[nameAt].toString() == MasterName;
        if (stored.isEmpty()) {
            r.notes[QStringLiteral("빈 비밀번호인 사용자 (빈 비밀번호로 로그인)")]++;
            row[passAt] = QString();
            continue;
        }
        std::optional<QString> plain;
        if (key) {
            // A stored value that is not hexadecimal, or that decodes to no usable password,
            // leaves plain empty.
            if (const auto bytes = DecodeOldPassword(stored, *key))
                plain = UsableOldPassword(*bytes);
        }
        if (plain) {
            // Only this program's form of the password is kept; the old stored form is discarded.
            row[passAt] = EncodePassword(*plain);
            r.notes[QStringLiteral("비밀번호를 이 프로그램의 방식으로 바꿈")]++;
            continue;
        }
        // Set first for everyone; the master branch below replaces it.
        row[passAt] = NoPassword;
        if (master) {
            // Someone must be able to sign in: the password typed at the
            // import, else the first start's initial password.
            const QString typed = o.masterPassword ? o.masterPassword() : QString();
            if (!typed.isEmpty()) {
                row[passAt] = EncodePassword(typed);
                r.notes[QStringLiteral("마스터 비밀번호를 가져오면서 새로 정함")]++;
            } else {
                row[passAt] = EncodePassword(ReadMasterInitialPassword());
                r.notes[QStringLiteral("마스터 비밀번호를 초기 비밀번호(설정 MasterInitialPassword)로 정함")]++;
            }
            continue;
        }
        // The note names the user and tells apart a known key that failed for this password from
        // no key at all.
        r.notes[key ? QStringLiteral("비밀번호를 풀 수 없는 사용자 (비밀번호 없이 옮김, 다시 정해야 함): %1")
                          .arg(row[nameAt].toString())
                    : QStringLiteral("이전 암호 상수가 없어 비밀번호 없이 옮긴 사용자: %1").arg(row[nameAt].toString())]++;
    }
}

void ParadoxImport::Stage::table(
    const TableDef& def, const QString& dbPath, const QString& mbPath, TableReport& r, int index, int total)
{
    const ImportOptions& o = job.m_options;
    // A .DB file that cannot be opened marks the table Unreadable with the system's error text,
    // and nothing is inserted.
    const int dbFd = ::open(enc(dbPath).constData(), O_RDONLY | O_CLOEXEC);
    if (dbFd < 0) {
        r.state = TableReport::State::Unreadable;
        r.reason = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A missing .MB gives -1 and the read goes on without memo data; the memo note at the end is
    // written only when no .MB path was found at all.
    const int mbFd = mbPath.isEmpty() ? -1 : ::open(enc(mbPath).constData(), O_RDONLY | O_CLOEXEC);
    // Closes both descriptors on every return path; b is -1 when there is no memo file.
    struct Closer {
        int a, b;
        ~Closer()
        {
            ::close(a);
            if (b >= 0)
                ::close(b);
        }
    } closer { dbFd, mbFd };

    std::vector<Column> columns;
    QStringList fields;
    std::unique_ptr<BulkInsert> insert;
    const IndexDef* primary = def.primaryIndex();
    // Duplicates are checked only for a primary index of one field; a compound key or none leaves
    // keyColumn at -1 and every row is kept.
    const QString keyField = primary && primary->components.size() == 1 ? primary->components.front().field : QString();
    int keyColumn = -1;
    QSet<qint64> numbers;
    QSet<QString> texts;
    // The largest numeric key seen, used at the end to raise the auto-increment counter.
    qint64 highest = 0;
    int64_t headerAutoInc = 0;
    const bool users = def.name == QLatin1String("UserList");
    const bool members = def.name == QLatin1String("GoMast");
    const bool setup = def.name == QLatin1String("Setup");
    std::vector<QVariantList> held; // UserList: decoded after the whole table is read
    QVariantList values;
    qint64 expected = 0;
    if (o.progress)
        o.progress(index, total, def.name, 0, 0);

    // Each declared field is matched to the old field of the same name; a declared field the old
    // file lacks is left out of the insert's columns and noted.
    auto onHeader = [&](const paradox::Header& h) {
        headerAutoInc = h.autoInc;
        expected = h.numRecords;
        if (o.progress)
            o.progress(index, total, def.name, 0, expected);
        QSet<int> used;
        for (const FieldDef& f : def.fields) {
            int at = h.fieldIndex(f.name.toStdString());
            // Before schema version 310 the cash book's key was "No".
            if (at < 0 && def.name == QLatin1String("Account") && f.name == QLatin1String("Num")) {
                at = h.fieldIndex("No");
                if (at >= 0)
                    r.notes[QStringLiteral("이전 버전의 필드 이름 No를 Num으로 가져옴")]++;
            }
            if (at < 0) {
                r.notes[tableFileNote(QStringLiteral("원본에 없는 필드 (비워 둠)"), f.name)]++;
                continue;
            }
            used.insert(at);
            columns.push_back({ &f, at, h.fields[size_t(at)].type });
            if (f.name.compare(keyField, Qt::CaseInsensitive) == 0)
                keyColumn = static_cast<int>(columns.size()) - 1;
            fields << f.name;
        }
        // Old fields no declared field claimed are noted with their name, type letter and, for
        // Alpha, size.
        for (int i = 0; i < int(h.fields.size()); ++i) {
            if (!used.contains(i))
                r.notes[tableFileNote(QStringLiteral("알 수 없는 필드 (가져오지 않음)"),
                    QStringLiteral("%1 (%2%3)")
                        .arg(FromCp949(QByteArray::fromStdString(h.fields[size_t(i)].name)),
                            QString::fromStdString(paradox::typeLetter(h.fields[size_t(i)].type)),
                            h.fields[size_t(i)].type == paradox::FieldType::Alpha
                                ? QString::number(h.fields[size_t(i)].size)
                                : QString()))]++;
        }
        // With no matching field no BulkInsert is made, and records are only counted as read.
        if (fields.isEmpty())
            return true;
        // Made only after the header, so its columns are the matched fields in declared order, the
        // same order as `values` in onRecord.
        insert = std::make_unique<BulkInsert>(db, def.name, fields, std::numeric_limits<int>::max());
        return true;
    };

    auto onRecord = [&](const paradox::Record& rec) {
        // Every record counts as read, even when it is refused or nothing is inserted; progress is
        // reported every 10000 records.
        ++r.read;
        if (o.progress && r.read % 10000 == 0)
            o.progress(index, total, def.name, r.read, expected);
        if (!insert)
            return true;
        values.clear();
        for (const Column& c : columns)
            values << convert(rec[size_t(c.source)], *c.def, r);
        // A null key refuses the row; of rows with the same key only the first is kept. Text keys
        // are compared exactly, letter case included, other keys as integers: key 7 seen twice
        // keeps the first row.
        if (keyColumn >= 0) {
            const QVariant& key = values[keyColumn];
            if (key.isNull()) {
                r.refused[QStringLiteral("%1 값이 비어 있음").arg(keyField)]++;
                return true;
            }
            bool fresh;
            if (key.typeId() == QMetaType::QString) {
                fresh = !texts.contains(key.toString());
                if (fresh)
                    texts.insert(key.toString());
            } else {
                const qint64 n = key.toLongLong();
                fresh = !numbers.contains(n);
                if (fresh) {
                    numbers.insert(n);
                    highest = std::max(highest, n);
                }
            }
            if (!fresh) {
                r.refused[QStringLiteral("같은 %1 값이 이미 있음").arg(keyField)]++;
                return true;
            }
        }
        if (members || setup) {
            for (int i = 0; i < values.size(); ++i) {
                const QString& name = columns[size_t(i)].def->name;
                // A blank imgpath becomes null and a path that is not a bare file name is removed
                // with a note. A photo of the same name in another letter case replaces it with
                // the real spelling, "12.JPG" becoming "12.jpg"; a name without a photo is kept as
                // it is.
                if (members && name == QLatin1String("imgpath") && !values[i].isNull()) {
                    const QString path = values[i].toString().trimmed();
                    if (path.isEmpty()) {
                        values[i] = QVariant();
                    } else if (!bareFileName(path)) {
                        values[i] = QVariant();
                        r.notes[QStringLiteral("imgpath가 파일 이름이 아님 (지움)")]++;
                    } else if (const QString found = job.m_photoNames.value(path.toLower()); !found.isEmpty()) {
                        values[i] = found; // the old system did not tell letter cases apart
                    }
                }
                // A null BackupPath gives an empty string, which never matches; a Windows path is
                // replaced by the default setting and noted on the whole import's report.
                if (setup && name == QLatin1String("BackupPath") && windowsPath(values[i].toString())) {
                    values[i] = DefaultBackupSetting();
                    job.m_report.notes[QStringLiteral("Setup.BackupPath의 Windows 경로를 기본 폴더로 바꿈: %1")
                                           .arg(values[i].toString())]++;
                }
            }
        }
        // User rows are held unconverted; they are inserted and counted as imported only after
        // userList has rewritten their passwords.
        if (users) {
            held.push_back(values);
            return true;
        }
        insert->add(values);
        ++r.imported;
        return true;
    };

    paradox::ReadLimits limits;
    // The idle limit is at least one second, even when idleSeconds is zero or negative.
    limits.idleMilliseconds = std::max(1, o.idleSeconds) * 1000;
    // Test hook: VIGORANT_IMPORT_FAULT=<table>:crash|hang.
    const QByteArray fault = qgetenv("VIGORANT_IMPORT_FAULT");
    if (fault.startsWith(def.name.toLatin1() + ':'))
        limits.fault = fault.mid(def.name.size() + 1).toStdString();

    const paradox::ReadOutcome outcome = paradox::ReadTableIsolated(dbFd, mbFd, limits, onHeader, onRecord);
    // Damage findings are noted whether or not the read succeeded.
    for (const std::string& line : outcome.findings)
        r.notes[QStringLiteral("파일 손상: ") + QString::fromStdString(line)]++;
    // On a failed read no row of the table is kept and imported is reset to 0, while read still
    // shows how far reading got.
    if (outcome.status != paradox::ReadOutcome::Status::Read) {
        insert.reset(); // the table's unit of work is rolled back
        r.state = TableReport::State::Unreadable;
        r.reason = QString::fromStdString(outcome.message);
        r.imported = 0;
        return;
    }
    if (users && insert) {
        userList(held, fields, r);
        for (const QVariantList& row : held) {
            insert->add(row);
            ++r.imported;
        }
    }
    // The table's rows are written for good only here, after every record and the user passwords
    // were handled.
    if (insert)
        insert->finish();
    // The counter is raised to the larger of the highest key and the old header's counter: highest
    // key 120 and header value 130 give 130.
    if (const FieldDef* autoInc = def.autoIncField())
        db.raiseAutoInc(def.name, autoInc->name, std::max<qint64>(highest, headerAutoInc));
    // One note per memo column when the table has no .MB file beside it.
    if (mbPath.isEmpty()) {
        for (const Column& c : columns) {
            if (c.type == paradox::FieldType::Memo)
                r.notes[QStringLiteral("메모 파일(.MB) 없음")]++;
        }
    }
    if (o.progress)
        o.progress(index + 1, total, def.name, r.read, expected);
}

bool ParadoxImport::stage()
{
    QString busy;
    // The lock is kept through staging and commit; a successful commit releases it.
    m_lock = LockBackupRestore(&busy);
    if (!m_lock)
        return fail(busy);
    const QDir source(m_options.source);
    if (m_options.source.isEmpty() || !source.exists())
        return fail(QStringLiteral("가져올 폴더가 없습니다.\r%1").arg(QDir::toNativeSeparators(m_options.source)));

    // The old folder's files by lower-case name.
    QMap<QString, QString> files;
    // Files are keyed by lower-case name, so two names that differ only in case keep one entry.
    for (const QFileInfo& fi : source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (fi.isFile())
            files.insert(fi.fileName().toLower(), fi.filePath());
    }
    // A folder without any .DB table is refused before anything is written.
    if (std::none_of(files.keyBegin(), files.keyEnd(), [](const QString& n) { return isDbFile(n); }))
        return fail(QStringLiteral("폴더에 Paradox 표(.DB)가 없습니다.\r%1").arg(QDir::toNativeSeparators(source.path())));

    // The old photo folder: "Images" beside a folder named "Data".
    m_photoSource = m_options.photos;
    // Without a photo folder in the options the source folder itself is used, or, when it is named
    // Data in any case, an Images folder beside it.
    if (m_photoSource.isEmpty()) {
        m_photoSource = source.absolutePath();
        if (source.dirName().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            QDir parent(source.absolutePath());
            parent.cdUp();
            for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (name.compare(QLatin1String("images"), Qt::CaseInsensitive) == 0)
                    m_photoSource = parent.filePath(name);
            }
        }
    }
    // Filled before the tables are read, because table() corrects imgpath values against these
    // names.
    m_photoNames.clear();
    for (const QString& name : QDir(m_photoSource).entryList(QDir::Files))
        m_photoNames.insert(name.toLower(), name);

    // The work folder is always started empty and readable by the owner only.
    QDir(m_work).removeRecursively();
    if (!MakeOwnerOnlyFolder(m_work))
        return fail(QStringLiteral("작업 폴더를 만들 수 없습니다.\r%1").arg(QDir::toNativeSeparators(m_work)));

    try {
        // Each connection gets a unique name, so this database never shares one with another.
        Database db(QStringLiteral("paradox-import-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(ConnectionSpec::sqlite(m_work));
        Stage stage { *this, db, {} };
        const QStringList order = Schema::creationOrder();
        QSet<QString> used;
        int index = 0;
        for (const QString& name : order) {
            const TableDef* def = Schema::table(name);
            // Every schema table is created, even one the source lacks; its file is looked up
            // first by its declared file name, then as "<name>.db", both in lower case.
            db.createTable(*def);
            TableReport r;
            r.table = def->name;
            QString key = def->fileName.toLower();
            if (!files.contains(key))
                key = def->name.toLower() + QStringLiteral(".db");
            if (!files.contains(key)) {
                r.state = TableReport::State::Missing;
                // Setup always ends with a row: the default one when the file is missing or
                // yielded no rows.
                if (def->name == QLatin1String("Setup"))
                    WriteDefaultSetupRow(db);
            } else {
                used.insert(key);
                const QString dbPath = files.value(key);
                r.file = QFileInfo(dbPath).fileName();
                // The memo file is the table's key with ".db" replaced by ".mb"; when absent
                // files.value gives an empty path.
                const QString mbKey = key.chopped(3) + QStringLiteral(".mb");
                stage.table(*def, dbPath, files.value(mbKey), r, index, int(order.size()));
                if (def->name == QLatin1String("Setup") && db.rowCount(def->name) == 0)
                    WriteDefaultSetupRow(db);
            }
            m_report.tables << r;
            ++index;
        }
        // Source tables no schema table claimed are listed after the known ones as Unknown,
        // without being read.
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (isDbFile(it.key()) && !used.contains(it.key())) {
                TableReport r;
                r.table = QFileInfo(it.value()).fileName();
                r.file = r.table;
                r.state = TableReport::State::Unknown;
                m_report.tables << r;
            }
        }
        // The indexes once the rows are in.
        for (const QString& name : order) {
            const TableDef* def = Schema::table(name);
            for (const IndexDef& idx : def->indexes)
                db.createIndex(*def, idx);
        }
        db.close();
    } catch (const DbError& e) {
        // A database error ends staging; the work folder is left to the destructor.
        return fail(QStringLiteral("새 자료를 만들지 못했습니다.\r%1").arg(e.message()));
    }
    const QString file = Database::fileIn(m_work);
    // After a clean close no -wal or -journal file remains; if one does, the staged file is not
    // complete on its own and staging stops.
    if (QFileInfo::exists(file + QStringLiteral("-wal")) || QFileInfo::exists(file + QStringLiteral("-journal")))
        return fail(QStringLiteral("새 자료를 닫지 못했습니다."));
    // The file and then its folder are synced, so both the data and its directory entry are on
    // disk before the stage counts as done.
    if (!syncPath(file, O_RDONLY) || !syncPath(m_work, O_RDONLY | O_DIRECTORY))
        return fail(QStringLiteral("새 자료를 디스크에 쓰지 못했습니다.\r%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_staged = true;
    MaintenancePausePoint("import-staged");
    return true;
}

bool ParadoxImport::checkOtherDesks(const QList<qint64>& own)
{
    // Only a server can have other desks; a local target always passes.
    if (!onServer())
        return true;
    try {
        Database server(QStringLiteral("import-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        server.open(m_target);
        // Any desk not listed in `own` blocks the import.
        if (const int desks = OtherDeskCount(server, own); desks > 0)
            return fail(QStringLiteral("다른 자리 %1곳이 이 자료를 쓰고 있습니다.\r모두 프로그램을 닫은 뒤 다시 가져오세요.")
                            .arg(desks));
    } catch (const DbError& e) {
        return fail(e.message());
    }
    return true;
}

bool ParadoxImport::safetyCopy(const QDateTime& now)
{
    // The backup goes to the program folder's Backup folder, named "Auto_" plus the archive name
    // for `now`; its archive is kept even when the backup failed.
    const QString folder = QDir(ProgramDir()).filePath(QStringLiteral("Backup"));
    const BackupResult r = RunBackupNamed(m_target, m_dataDir, folder, QStringLiteral("Auto_") + ArchiveName(now));
    m_safetyCopy = r.archive;
    if (!r.ok)
        return fail(QStringLiteral("현재 자료를 먼저 백업하지 못해 가져오지 않았습니다.\r") + r.message);
    return true;
}

bool ParadoxImport::commit(const QList<qint64>& own)
{
    // Commit needs a finished stage(), since it uses the synced work database.
    if (!m_staged)
        return fail(QStringLiteral("가져올 자료가 준비되지 않았습니다."));
    if (onServer()) {
        int desks = 0;
        try {
            Database server(QStringLiteral("import-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            server.open(m_target);
            // The server is refilled from the work folder and the count of other desks is
            // returned; any such desk makes commit fail below.
            desks = RefillServerFromFolder(server, m_work, own, [](int done, int total, const QString&) {
                if (done == total / 2)
                    MaintenancePausePoint("import-refill");
            });
        } catch (const DbError& e) {
            return fail(QStringLiteral("서버의 자료를 바꾸지 못했습니다. 서버의 자료는 그대로입니다.\r%1").arg(e.message()));
        }
        if (desks > 0)
            return fail(QStringLiteral("다른 자리 %1곳이 이 자료를 쓰고 있습니다.\r모두 프로그램을 닫은 뒤 다시 가져오세요.")
                            .arg(desks));
        // The work folder and lock go only after success; on failure both remain for the
        // destructor.
        m_committed = true;
        QDir(m_work).removeRecursively();
        m_lock.reset();
        return true;
    }
    const QString file = Database::fileIn(m_dataDir);
    // The old database's log must not be applied to the new file; after a
    // clean close it is gone, one holding pages belongs to a program still
    // using the database.
    for (const QString& side : { QStringLiteral("-wal"), QStringLiteral("-journal") }) {
        const QFileInfo log(file + side);
        // An empty log left after a clean close is allowed and removed below; a log with pages
        // stops the swap.
        if (log.exists() && log.size() > 0)
            return fail(QStringLiteral("데이터베이스를 다른 프로그램이 사용 중입니다: %1")
                            .arg(QDir::toNativeSeparators(log.filePath())));
    }
    struct stat old { };
    // The new file takes the permission bits of the file it replaces; without an old file it keeps
    // its owner-only ones.
    if (::stat(enc(file).constData(), &old) == 0)
        ::chmod(enc(Database::fileIn(m_work)).constData(), old.st_mode & 0777);
    // Leftover logs and the shared-memory file are removed before the swap so none is applied to
    // the new file.
    for (const QString& side : { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
        QFile::remove(file + side);
    MaintenancePausePoint("import-swap");
    // A POSIX rename replaces the old file in one step, so the database folder holds either the
    // old file or the new one.
    if (::rename(enc(Database::fileIn(m_work)).constData(), enc(file).constData()) != 0)
        return fail(QStringLiteral("새 자료로 바꾸지 못했습니다.\r%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Syncs the rename to disk; a failure here does not undo the commit.
    syncPath(m_dataDir, O_RDONLY | O_DIRECTORY);
    m_committed = true;
    QDir(m_work).removeRecursively();
    m_lock.reset();
    return true;
}

void ParadoxImport::copyPhotos()
{
    const QDir from(m_photoSource);
    // With no photo folder, or one that does not exist, nothing is copied and nothing reported.
    if (m_photoSource.isEmpty() || !from.exists())
        return;
    const QString to = ImagePathFor(m_dataDir);
    bool made = false;
    for (const QFileInfo& fi : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = fi.fileName();
        const bool table = isDbFile(name) || name.endsWith(QLatin1String(".mb"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".px"), Qt::CaseInsensitive);
        // Symbolic links are refused before any other check, whatever their name.
        if (fi.isSymLink()) {
            m_report.photosRefused[QStringLiteral("링크는 따라가지 않음")]++;
            continue;
        }
        // Folders are skipped silently; other files that are neither tables nor contain ".x" or
        // ".y" count as refused non-photos.
        if (!fi.isFile() || !name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
            // The photo folder may be the data folder itself: its tables are not photos.
            if (fi.isFile() && !table && !name.contains(QLatin1String(".x"), Qt::CaseInsensitive)
                && !name.contains(QLatin1String(".y"), Qt::CaseInsensitive))
                m_report.photosRefused[QStringLiteral("회원 사진(.jpg)이 아님")]++;
            continue;
        }
        if (!photoName(name)) {
            m_report.photosRefused[QStringLiteral("이름이 회원번호가 아님")]++;
            continue;
        }
        // O_NOFOLLOW refuses a link that appeared after the listing; the QFile then owns the
        // descriptor and closes it.
        const int fd = ::open(enc(fi.filePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        QByteArray bytes;
        if (fd >= 0) {
            QFile f;
            if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                bytes = f.readAll();
            else
                ::close(fd);
        }
        // A descriptor that opened but could not be read leaves the bytes empty, which the JPEG
        // check below refuses.
        if (fd < 0) {
            m_report.photosRefused[QStringLiteral("읽을 수 없음")]++;
            continue;
        }
        // Only files that begin with the JPEG start marker are copied.
        if (!bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3))) {
            m_report.photosRefused[QStringLiteral("JPEG 파일이 아님")]++;
            continue;
        }
        // The photo folder is created only once a photo is about to be written.
        if (!made) {
            QDir().mkpath(to);
            made = true;
        }
        const QString target = PhotoPath(to, name);
        // Each photo is written to a ".part" file first and renamed into place, so a failed write
        // leaves the target untouched.
        const QString temp = target + QStringLiteral(".part");
        QFile out(temp);
        if (target.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()
            || !out.flush()) {
            m_report.photosRefused[QStringLiteral("쓸 수 없음")]++;
            out.remove();
            continue;
        }
        out.close();
        if (QFileInfo::exists(target)) {
            QFile existing(target);
            // An identical photo already in place counts as copied and the new copy is dropped.
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
                QFile::remove(temp);
                ++m_report.photosCopied;
                continue;
            }
            // A different photo of the same name is kept as ".old", replacing any earlier ".old".
            QFile::remove(target + QStringLiteral(".old"));
            QFile::rename(target, target + QStringLiteral(".old"));
            m_report.notes[QStringLiteral("같은 이름의 사진이 있어 이전 것을 .old로 남김")]++;
        }
        if (::rename(enc(temp).constData(), enc(target).constData()) != 0) {
            m_report.photosRefused[QStringLiteral("쓸 수 없음")]++;
            QFile::remove(temp);
            continue;
        }
        // Counted only after the rename put the photo in place.
        ++m_report.photosCopied;
    }
}
