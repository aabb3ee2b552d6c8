/*
 * Measures, cuts and searches text in CP949 byte units, where a code point below 0x80 counts one
 * byte and any other two, and converts between QString and CP949 bytes through iconv. The
 * byte-unit helpers turn text into a vector of cells with toCells, compare cell runs with
 * matchesAt or copy a range back to text with fromCells. fromCells drops any character whose two
 * cells are not both in the range, so a cut never yields half a character. The remaining helpers
 * check or reshape integers, dates, phone numbers, email addresses and hex text, and share no
 * state.
 */
#include "common/textutil.h"

#include <QRegularExpression>

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// A text as CP949 byte cells: a 2-byte character is its code point followed by
// a continuation cell. Patterns get the same form, so a match can only start
// and end on character boundaries.
constexpr char32_t kTrail = 0xFFFFFFFFu;

using Cells = std::vector<char32_t>;

bool isWide(char32_t c)
{
    // Everything outside ASCII counts two bytes, characters outside the Basic Multilingual Plane
    // included.
    return c >= 0x80;
}

Cells toCells(const QString& text)
{
    Cells cells;
    // Twice the UTF-16 length is enough even if every character is wide.
    cells.reserve(text.size() * 2);
    // toUcs4 joins surrogate pairs, so an emoji is one code point and gets exactly two cells.
    for (char32_t c : text.toUcs4()) {
        cells.push_back(c);
        if (isWide(c))
            cells.push_back(kTrail);
    }
    return cells;
}

// Cells back to text; a character whose two cells are not both present is dropped.
QString fromCells(const Cells& cells, size_t begin, size_t end)
{
    QString out;
    for (size_t i = begin; i < end; ++i) {
        const char32_t c = cells[i];
        // A trail cell adds nothing itself; one at the start of the range, left by a cut inside a
        // character, is simply skipped.
        if (c == kTrail)
            continue;
        // Cells 0..5 of 가나다 are 가 T 나 T 다: 다 at index 4 has its trail at 5, outside the range, so
        // it is dropped and the result is 가나.
        if (isWide(c) && (i + 1 >= end || cells[i + 1] != kTrail))
            continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

bool matchesAt(const Cells& text, const Cells& pattern, size_t at)
{
    // Checked first so that the loop below never reads past the end of the text.
    if (at + pattern.size() > text.size())
        return false;
    for (size_t k = 0; k < pattern.size(); ++k)
        if (text[at + k] != pattern[k])
            return false;
    return true;
}

// Converts in chunks of up to 1024 output bytes. When input cannot be converted, the replacement
// bytes are written and the bad input is skipped: a whole UTF-8 sequence when skipOnError is 0,
// otherwise one byte. If iconv_open fails the result is empty.
QByteArray iconvConvert(
    const char* to, const char* from, const QByteArray& in, const QByteArray& replacement, int skipOnError)
{
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Bytes written before an error or a full buffer are kept before errno is looked at.
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        // Anything other than the error return means all input was converted.
        if (rc != static_cast<size_t>(-1))
            break;
        // E2BIG only means the buffer was full; it was emptied above, so the loop goes on from
        // where iconv stopped.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace the offending input and go on.
        out.append(replacement);
        size_t skip = 1;
        if (skipOnError == 0) {
            // UTF-8 input: skip one whole sequence.
            const auto lead = static_cast<unsigned char>(*inPtr);
            // The emoji in x😀y has lead byte 0xF0, so 4 bytes are skipped and a single question
            // mark replaces it.
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        // A sequence cut short at the end of the input cannot make the pointer go past the end.
        skip = std::min(skip, inLeft);
        inPtr += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return out;
}

} // namespace

int Cp949Length(const QString& text)
{
    int length = 0;
    for (char32_t c : text.toUcs4())
        length += isWide(c) ? 2 : 1;
    return length;
}

QString Cp949Truncate(const QString& text, int maxBytes)
{
    // Text that already fits is returned as it is, which also covers empty text whatever maxBytes
    // is.
    if (Cp949Length(text) <= maxBytes)
        return text;
    if (maxBytes < 1)
        return QString();
    const Cells cells = toCells(text);
    // maxBytes is below the text's length here, so the range ends inside the cells and any
    // character cut at the end is dropped.
    return fromCells(cells, 0, static_cast<size_t>(maxBytes));
}

QByteArray ToCp949(const QString& text)
{
    return iconvConvert("CP949", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"), 0);
}

QString FromCp949(const QByteArray& bytes)
{
    // The replacement bytes are added to the UTF-8 output before decoding, and a bad CP949 byte is
    // skipped on its own.
    return QString::fromUtf8(iconvConvert("UTF-8", "CP949", bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

QString LeftPart(const QString& text, int count)
{
    if (count < 1)
        return QString();
    const Cells cells = toCells(text);
    // A count beyond the byte length gives an empty result rather than the whole text.
    if (cells.size() < static_cast<size_t>(count))
        return QString();
    return fromCells(cells, 0, static_cast<size_t>(count));
}

QString RightPart(const QString& text, int count)
{
    if (count < 1)
        return QString();
    const Cells cells = toCells(text);
    if (cells.size() < static_cast<size_t>(count))
        return QString();
    // The range may start on the trail cell of a cut character, which fromCells skips.
    return fromCells(cells, cells.size() - static_cast<size_t>(count), cells.size());
}

int PosNth(const QString& text, const QString& pattern, int n)
{
    // An empty pattern or an n below 1 is reported as not found.
    if (pattern.isEmpty() || n < 1)
        return 0;
    const Cells t = toCells(text);
    const Cells p = toCells(pattern);
    int found = 0;
    size_t i = 0;
    while (i + p.size() <= t.size()) {
        if (matchesAt(t, p, i)) {
            if (++found == n)
                return static_cast<int>(i) + 1;
            // Jumping past the match keeps overlapping matches from being counted.
            i += p.size();
        } else {
            ++i;
        }
    }
    return 0;
}

int RPosNth(const QString& text, const QString& pattern, int n)
{
    if (pattern.isEmpty() || n < 1)
        return 0;
    const Cells t = toCells(text);
    const Cells p = toCells(pattern);
    // Checked before the subtraction below, which would wrap around on unsigned sizes.
    if (p.size() > t.size())
        return 0;
    int found = 0;
    // Candidates from the last possible start down to the first; after a
    // counted occurrence only the text left of its start is searched.
    long long i = static_cast<long long>(t.size() - p.size());
    // A signed index lets the loop end once it goes below zero.
    while (i >= 0) {
        if (matchesAt(t, p, static_cast<size_t>(i))) {
            if (++found == n)
                return static_cast<int>(i) + 1;
            i -= static_cast<long long>(p.size());
        } else {
            --i;
        }
    }
    return 0;
}

QString RemoveAll(const QString& text, const QString& pattern)
{
    return ReplaceAll(text, pattern, QString());
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText)
{
    // An empty pattern leaves the text unchanged.
    if (oldText.isEmpty())
        return text;
    QString out = text;
    out.replace(oldText, newText, Qt::CaseSensitive);
    return out;
}

QString TrimLeading(const QString& text, const QString& pattern, int n)
{
    if (pattern.isEmpty())
        return text;
    QString out = text;
    int removed = 0;
    // A count of zero or less means no limit; each turn removes one whole copy from the start.
    while (out.startsWith(pattern) && (n <= 0 || removed < n)) {
        out.remove(0, pattern.size());
        ++removed;
    }
    return out;
}

QString TrimTrailing(const QString& text, const QString& pattern, int n)
{
    if (pattern.isEmpty())
        return text;
    QString out = text;
    int removed = 0;
    // The same rule as TrimLeading, applied at the end of the text.
    while (out.endsWith(pattern) && (n <= 0 || removed < n)) {
        out.chop(pattern.size());
        ++removed;
    }
    return out;
}

bool IsInteger(const QString& text)
{
    // The pattern rejects spaces, decimals and non-ASCII digits; toInt then rejects values that do
    // not fit an int, such as 2147483648.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DateFromText(const QString& text)
{
    // One- or two-digit month and day fields and surrounding whitespace are accepted; QDate gives
    // an invalid date for values such as month 13 or June 31.
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsDateText(const QString& text)
{
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    // At least ten characters other than spaces are required, so 2024-3-5 is rejected here even
    // though DateFromText could read it.
    if (compact.size() <= 9)
        return false;
    return DateFromText(text).isValid();
}

QString WeekdayName(const QDate& date)
{
    static const QString names[] = {
        QStringLiteral("일"),
        QStringLiteral("월"),
        QStringLiteral("화"),
        QStringLiteral("수"),
        QStringLiteral("목"),
        QStringLiteral("금"),
        QStringLiteral("토"),
    };
    if (!date.isValid())
        return QString();
    // Sunday's 7 becomes 0 and Monday's 1 stays 1, so the table runs Sunday first.
    return names[date.dayOfWeek() % 7]; // dayOfWeek: 1 Monday .. 7 Sunday
}

PhoneParts SplitPhoneNumber(const QString& text)
{
    PhoneParts parts;
    QString digits;
    // Only single ASCII digits pass IsInteger, so spaces, dashes and brackets are dropped.
    for (QChar c : text)
        if (IsInteger(QString(c)))
            digits.append(c);
    // Six digits or fewer give the parts as constructed, with no area, exchange or line.
    if (digits.size() <= 6)
        return parts;

    if (digits.startsWith(QLatin1Char('0'))) {
        if (digits.startsWith(QLatin1String("013"))) {
            parts.area = QStringLiteral("0130");
            // The area is 0130 for any 013 start, but TrimLeading cuts it only when the digits
            // really begin with 0130; 0131234567 keeps all its digits.
            digits = TrimLeading(digits, parts.area, 1);
        } else if (digits.startsWith(QLatin1String("02"))) {
            parts.area = QStringLiteral("02");
            digits = TrimLeading(digits, parts.area, 1);
        } else {
            parts.area = digits.left(3);
            digits = TrimLeading(digits, parts.area, 1);
        }
    }
    // The digits are all ASCII, so this takes the last four, or nothing when fewer than four are
    // left.
    parts.line = RightPart(digits, 4);
    // Removes the line once from the end; with an empty line the exchange keeps every remaining
    // digit.
    parts.exchange = TrimTrailing(digits, parts.line, 1);
    // A number too short to have a four-digit line is not a phone number even
    // when what is left looks like an exchange.
    parts.ok = (parts.exchange.size() == 3 || parts.exchange.size() == 4) && parts.line.size() == 4;
    return parts;
}

QString FormatPhoneNumber(const QString& defaultArea, const QString& text)
{
    const PhoneParts parts = SplitPhoneNumber(text);
    // All three parts are empty only when SplitPhoneNumber found six digits or fewer.
    if (parts.exchange.isEmpty() && parts.line.isEmpty() && parts.area.isEmpty())
        return QString();
    // The number's own area wins; the default is used only when the digits did not start with 0.
    const QString area = parts.area.isEmpty() ? defaultArea : parts.area;
    const QString tail = parts.exchange + QLatin1Char('-') + parts.line;
    return area.isEmpty() ? tail : area + QLatin1Char('-') + tail;
}

bool IsValidEmail(const QString& text)
{
    // The first at sign splits the address into local part and domain.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || text.contains(QLatin1String("..")))
        return false;
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    if (domain.size() <= 3 || !domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.'))
        || domain.at(domain.size() - 1) == QLatin1Char('.')
        || domain.at(domain.size() - 2) == QLatin1Char('.'))
        return false;
    auto allowed = [](const QString& part) {
        for (QChar c : part) {
            const char16_t u = c.unicode();
            const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
                || u == u'-' || u == u'.' || u == u'_';
            if (!ok)
                return false;
        }
        return true;
    };
    // A second at sign or any non-ASCII character in either part fails here.
    return allowed(local) && allowed(domain);
}

QString HexText(const QByteArray& bytes)
{
    // toHex writes lower-case digits, so they are raised to upper case.
    return QString::fromLatin1(bytes.toHex().toUpper());
}
