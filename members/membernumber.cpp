#include "members/membernumber.h"

#include "data/dataset.h"
#include "data/dm.h"

#include <algorithm>

namespace {

const QString GonoField = QStringLiteral("Gono");

// Whole numbers of any length are handled as decimal text: card numbers of up
// to 20 digits do not fit a 64-bit integer.
QString withoutLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

QString plusOne(const QString& digits)
{
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) != QLatin1Char('9')) {
            out[i] = QChar(out.at(i).unicode() + 1);
            return out;
        }
        out[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + out;
}

// Both without leading zeros.
bool numberLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QString padded(const QString& digits, int width)
{
    return digits.size() >= width ? digits : QString(width - digits.size(), QLatin1Char('0')) + digits;
}

// Padding of a new number: the mask's width, but never past what the field
// holds, so the stored number is not cut.
int storedWidth(int readEnd)
{
    return std::min<int>(int(MemberNumberMask(readEnd).size()), MemberNumberFieldSize);
}

[[noreturn]] void noMoreNumbers()
{
    throw DbError(QStringLiteral("더 이상 만들 수 있는 회원번호가 없습니다."));
}

} // namespace

QString MemberNumberMask(int readEnd)
{
    if (readEnd < 1 || readEnd > 25)
        return QString();
    return QString(readEnd, QLatin1Char('0'));
}

QString FormatMemberNumber(const QString& digits, int readEnd)
{
    return padded(withoutLeadingZeros(digits), int(MemberNumberMask(readEnd).size()));
}

int SetupReadEnd(TDm& dm)
{
    Dataset* setup = dm.DbSetUp;
    if (!setup || !setup->isActive() || setup->isEmpty())
        return 0;
    return setup->asInteger(QStringLiteral("ReadEnd"));
}

bool IsWholeNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString MemberNumberFromText(const QString& text, int readEnd)
{
    const QString t = text.trimmed();
    if (!IsWholeNumber(t))
        return QString();
    const int width = readEnd < 1 ? 0 : std::min(readEnd, MemberNumberFieldSize);
    return padded(withoutLeadingZeros(t), width);
}

// The next number follows the last member in number order (text order). Two
// things can spoil that: the last numbers are not whole numbers (typed by
// hand), and numbers of different widths, where text order is not number
// order ("9" sorts after "0010"). Numbers that are not whole numbers are
// passed over; when the number so found is taken already, the next number
// follows the highest whole number of the whole table instead, and when even
// that is taken, the first free number after it.
QString NextMemberNumber(Dataset& gomast, int readEnd)
{
    const int width = storedWidth(readEnd);
    Dataset scan(gomast.database(), gomast.tableName());
    scan.setIndexName(QStringLiteral("IGono"));
    scan.open();

    QString last;
    scan.last();
    while (!scan.isEmpty()) {
        const QString gono = scan.asString(GonoField);
        if (IsWholeNumber(gono)) {
            last = withoutLeadingZeros(gono);
            break;
        }
        scan.prior();
        if (scan.bof())
            break;
    }

    auto taken = [&scan](const QString& number) { return scan.findKey({ number }); };

    QString next = last.isEmpty() ? QStringLiteral("1") : plusOne(last);
    if (next.size() <= MemberNumberFieldSize && !taken(padded(next, width)))
        return padded(next, width);

    QString highest;
    QSqlQuery all = gomast.database().exec(QStringLiteral("SELECT Gono FROM GoMast"));
    while (Database::next(all)) {
        const QString gono = all.value(0).toString();
        if (!IsWholeNumber(gono))
            continue;
        const QString n = withoutLeadingZeros(gono);
        if (highest.isEmpty() || numberLess(highest, n))
            highest = n;
    }
    next = highest.isEmpty() ? QStringLiteral("1") : plusOne(highest);
    while (next.size() <= MemberNumberFieldSize) {
        const QString text = padded(next, width);
        if (!taken(text))
            return text;
        next = plusOne(next);
    }
    noMoreNumbers();
}

void HoldMemberNumbers(Database& db)
{
    db.lockTable(QStringLiteral("GoMast"));
}

bool MemberNumberTaken(const Database& db, const QString& number)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM GoMast WHERE %1").arg(db.equalsIgnoringCase(GonoField)),
                 { number })
               .toLongLong()
        > 0;
}
