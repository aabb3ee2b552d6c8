/*
 * Reads and edits ini files one key per call. load turns the whole file into lines, noting its
 * BOM, its line end and whether it decoded as UTF-8 or CP949. findSection and findKey locate a
 * section's line range and a key's line in it. The writers change that line list and hand it to
 * save. Nothing is cached, so each call sees the file as it is on disk.
 */
#include "common/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by fail, cleared by a successful save; readers never touch it.
QString g_lastError;

struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool bom = false;
    bool exists = false;
    bool undecodable = false; // neither UTF-8 nor CP949: never written back
};

// Text of the Korean Windows code page. False when the bytes are not CP949 either.
bool fromCp949(const QByteArray& data, QString* text)
{
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A CP949 character of 2 bytes becomes at most 3 UTF-8 bytes and a 1-byte one stays 1, so
    // twice the input always fits.
    QByteArray out(data.size() * 2 + 16, Qt::Uninitialized); // 2 bytes become at most 3
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = static_cast<size_t>(data.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // inLeft above 0 means iconv stopped at an invalid or truncated sequence, so the bytes are not
    // CP949 as a whole.
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    *text = QString::fromUtf8(out);
    return true;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

IniText load(const QString& path)
{
    IniText ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    ini.exists = true;
    QByteArray data = file.readAll();
    // The BOM is cut before decoding so it does not join the first line, and remembered so save
    // writes it back.
    if (data.startsWith("\xEF\xBB\xBF")) {
        ini.bom = true;
        data.remove(0, 3);
    }
    // One CRLF anywhere makes every line CRLF when the file is saved.
    if (data.contains("\r\n"))
        ini.eol = QStringLiteral("\r\n");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // The Stateless decoder reports invalid bytes through hasError; only then is CP949 tried. An
    // undecodable file is still read, with replacement characters.
    if (utf8.hasError()) {
        QString korean;
        if (fromCp949(data, &korean))
            text = korean;
        else
            ini.undecodable = true;
    }
    text.remove(QLatin1Char('\r'));
    ini.lines = text.split(QLatin1Char('\n'));
    // split leaves an empty last element after the final line end ("a=1\n" gives "a=1" and "");
    // kept, it would grow the file by one blank line per save.
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast(); // the final line end
    return ini;
}

bool fail(const QString& text)
{
    g_lastError = text;
    return false;
}

// Writes the whole text to a new file beside the old one, forces it to the
// disk and only then renames it over the old file; any failure removes the new
// file and leaves the old one untouched.
bool save(const QString& path, const IniText& ini)
{
    // Writing back would store the replacement characters from load instead of the original bytes.
    if (ini.undecodable)
        return fail(QStringLiteral("the file is neither UTF-8 nor CP949 text; not rewritten"));
    QByteArray data;
    if (ini.bom)
        data.append("\xEF\xBB\xBF");
    for (const QString& line : ini.lines) {
        data.append(line.toUtf8());
        data.append(ini.eol.toLatin1());
    }

    // A link is followed: the file it names is replaced.
    QString target = path;
    const QFileInfo info(path);
    // The temporary file is made beside the real file, so the rename stays within one folder and
    // the link itself is kept.
    if (info.isSymLink())
        target = info.symLinkTarget();
    struct stat old { };
    const QByteArray targetName = QFile::encodeName(target);
    const bool existed = ::stat(targetName.constData(), &old) == 0;

    QByteArray tmpName = targetName + ".XXXXXX";
    // mkstemp fills in the six X in place, so tmpName then names the created file for unlink and
    // rename.
    const int fd = ::mkstemp(tmpName.data()); // mode 0600
    if (fd < 0)
        return fail(errnoText(errno));
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpName.constData());
        return fail(errnoText(err));
    };
    const char* p = data.constData();
    size_t left = static_cast<size_t>(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes with data left is treated as a full disk.
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<size_t>(n);
    }
    // 07777 copies the permission, setuid, setgid and sticky bits; a new file keeps mkstemp's
    // 0600.
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    // The content must be on disk before the rename makes it visible under the old name.
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpName.constData());
        return fail(errnoText(err));
    }
    if (::rename(tmpName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpName.constData());
        return fail(errnoText(err));
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray dirName = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    g_lastError.clear();
    return true;
}

// Section name of a "[name]" line.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // "[Main] ; note" names section Main; "[Main" without "]" is not a header.
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// Key name of a "key=value" line.
std::optional<QString> keyOf(const QString& line)
{
    const QString t = line.trimmed();
    // Only ';' starts a comment; any other line with '=' is a key line.
    if (t.startsWith(QLatin1Char(';')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

QString valueOf(const QString& line)
{
    // Only used on lines keyOf accepted, so '=' exists; the value is everything after the first
    // one: "a=b=c" gives "b=c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [header, end) of the first section with that name; header -1 when missing.
std::pair<qsizetype, qsizetype> findSection(const QStringList& lines, const QString& section)
{
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name)
            continue;
        // The next header ends the range, so a later section with the same name is never searched.
        if (header >= 0)
            return { header, i };
        if (same(*name, section))
            header = i;
    }
    return { header, lines.size() };
}

qsizetype findKey(const QStringList& lines, std::pair<qsizetype, qsizetype> range, const QString& key)
{
    if (range.first < 0)
        return -1;
    // When a key appears twice, the first one wins.
    for (qsizetype i = range.first + 1; i < range.second; ++i) {
        const auto name = keyOf(lines[i]);
        if (name && same(*name, key))
            return i;
    }
    return -1;
}

std::optional<QString> readValue(const QString& path, const QString& section, const QString& key)
{
    const IniText ini = load(path);
    const qsizetype at = findKey(ini.lines, findSection(ini.lines, section), key);
    if (at < 0)
        return std::nullopt;
    return valueOf(ini.lines[at]);
}

} // namespace

QString IniFile::readString(
    const QString& path, const QString& section, const QString& key, const QString& def)
{
    return readValue(path, section, key).value_or(def);
}

int IniFile::readInteger(const QString& path, const QString& section, const QString& key, int def)
{
    const auto value = readValue(path, section, key);
    if (!value)
        return def;
    bool ok = false;
    // "12" gives 12; "12a", "0x10" or a number beyond int range gives def.
    const int n = value->toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& path, const QString& section, const QString& key, bool def)
{
    const auto value = readValue(path, section, key);
    if (!value)
        return def;
    // Text forms come first since toInt rejects them; "2" then counts as true and "yes" gives def.
    if (same(*value, QStringLiteral("true")))
        return true;
    if (same(*value, QStringLiteral("false")))
        return false;
    bool ok = false;
    const int n = value->toInt(&ok, 10);
    return ok ? n != 0 : def;
}

bool IniFile::writeString(
    const QString& path, const QString& section, const QString& key, const QString& value)
{
    IniText ini = load(path);
    QString clean = value;
    // A line break would split the key over two lines.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    const auto range = findSection(ini.lines, section);
    const qsizetype at = findKey(ini.lines, range, key);
    if (at >= 0) {
        // The key keeps its spelling in the file: writing "name" over "Name = old" gives
        // "Name=new".
        ini.lines[at] = *keyOf(ini.lines[at]) + QLatin1Char('=') + clean;
    } else if (range.first >= 0) {
        qsizetype insertAt = range.second;
        // The new key goes after the section's last non-blank line, so blank lines before the next
        // section stay below it.
        while (insertAt > range.first + 1 && ini.lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        ini.lines.insert(insertAt, key + QLatin1Char('=') + clean);
    } else {
        if (!ini.lines.isEmpty() && !ini.lines.last().trimmed().isEmpty())
            ini.lines.append(QString());
        ini.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        ini.lines.append(key + QLatin1Char('=') + clean);
    }
    return save(path, ini);
}

bool IniFile::writeInteger(const QString& path, const QString& section, const QString& key, int value)
{
    return writeString(path, section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& path, const QString& section, const QString& key, bool value)
{
    return writeString(path, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& path, const QString& section)
{
    return findSection(load(path).lines, section).first >= 0;
}

bool IniFile::keyExists(const QString& path, const QString& section, const QString& key)
{
    return readValue(path, section, key).has_value();
}

QStringList IniFile::keys(const QString& path, const QString& section)
{
    const IniText ini = load(path);
    const auto range = findSection(ini.lines, section);
    QStringList result;
    if (range.first < 0)
        return result;
    for (qsizetype i = range.first + 1; i < range.second; ++i)
        if (const auto name = keyOf(ini.lines[i]))
            result.append(*name);
    return result;
}

bool IniFile::eraseSection(const QString& path, const QString& section)
{
    IniText ini = load(path);
    const auto range = findSection(ini.lines, section);
    // A missing section counts as success and leaves the file unwritten.
    if (range.first < 0)
        return true;
    ini.lines.remove(range.first, range.second - range.first);
    return save(path, ini);
}

QString IniFile::lastError()
{
    return g_lastError;
}

bool IniFile::deleteKey(const QString& path, const QString& section, const QString& key)
{
    IniText ini = load(path);
    const qsizetype at = findKey(ini.lines, findSection(ini.lines, section), key);
    if (at < 0)
        return true;
    ini.lines.removeAt(at);
    return save(path, ini);
}
