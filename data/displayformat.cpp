/*
 * Formats a number with a display-format string of up to three ';'-separated sections: positive,
 * negative and zero. A section is parsed into literal prefix and suffix text, '0' and '#'
 * placeholders, a decimal point and a thousands flag. The magnitude is rounded decimally from its
 * 15-significant-digit scientific text, not from the binary value, and then rendered with padding,
 * grouping and trimmed zeros. An empty format, NaN or infinity gives plain text instead.
 */
#include "data/displayformat.h"

#include <cmath>
#include <vector>

namespace {

// prefix collects literal text before the first placeholder, point or comma; suffix collects every
// literal after it.
struct Section {
    QString prefix;
    QString suffix;
    bool thousands = false;
    int minInt = 0; // '0' placeholders before the decimal point
    int minDec = 0; // '0' placeholders after it
    int maxDec = 0; // all placeholders after it
    bool hasDigits = false;
};

std::vector<QString> splitSections(const QString& format)
{
    std::vector<QString> out;
    QString cur;
    QChar quote;
    // A ';' inside single or double quotes does not split, and the quotes stay in the text for
    // parseSection; "0;'a;b'" gives "0" and "'a;b'", and a trailing ';' adds an empty section.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

Section parseSection(const QString& text)
{
    Section s;
    bool afterPoint = false;
    QChar quote;
    // Quoted text is taken literally with its quotes dropped. Once any placeholder, point or comma
    // has been seen, all later literals go to the suffix, even those between placeholders: "0x0"
    // gives minInt 2 and suffix "x". minDec counts up to the last '0' after the point, so ".#0"
    // gives minDec 2 and maxDec 2.
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (s.hasDigits ? s.suffix : s.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            s.hasDigits = true;
            if (afterPoint) {
                ++s.maxDec;
                if (c == QLatin1Char('0'))
                    s.minDec = s.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++s.minInt;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
            s.hasDigits = true;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
            s.hasDigits = true;
        } else {
            (s.hasDigits ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

// The magnitude rounded to `decimals` places as integer and fraction digits,
// working on the 15 significant digits of the value.
void roundDigits(double magnitude, int decimals, QString& intDigits, QString& fracDigits)
{
    intDigits.clear();
    fracDigits.clear();
    // Zero has no integer digits and `decimals` fraction zeros.
    if (magnitude == 0) {
        fracDigits = QString(decimals, QLatin1Char('0'));
        return;
    }
    const QString e = QString::number(magnitude, 'e', 14); // d.dddddddddddddde+XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // value = 0.digits * 10^(exponent + 1)
    int intLen = exponent + 1;
    // keep is how many leading significant digits survive rounding to `decimals` places.
    int keep = intLen + decimals;
    // The value lies wholly below the rounding place, e.g. 0.0004 at 2 decimals (intLen -3, keep
    // -1), and rounds to zero.
    if (keep < 0) {
        fracDigits = QString(decimals, QLatin1Char('0'));
        return;
    }
    if (keep < digits.size()) {
        // Rounds half up on the first dropped decimal digit. For 0.0056 at 2 decimals keep is 0
        // and the dropped '5' rounds up, giving fraction "01".
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                // A carry past the first digit adds a leading '1': 9.96 at 1 decimal becomes "100"
                // with intLen 2, that is "10" and "0".
                digits.prepend(QLatin1Char('1'));
                ++intLen;
                ++keep;
            }
        }
    }
    // Pads when more places are requested than the 15 kept digits supply.
    while (digits.size() < keep)
        digits += QLatin1Char('0');
    if (intLen > 0) {
        intDigits = digits.left(intLen);
        fracDigits = digits.mid(intLen);
    } else {
        // With no integer digits, zeros fill the places between the point and the first kept
        // digit.
        fracDigits = QString(-intLen, QLatin1Char('0')) + digits;
        fracDigits.truncate(decimals);
    }
    // Leading zeros of the integer part are not significant.
    int lead = 0;
    while (lead < intDigits.size() && intDigits.at(lead) == QLatin1Char('0'))
        ++lead;
    intDigits.remove(0, lead);
}

bool allZero(const QString& digits)
{
    // An empty string counts as all zeros.
    for (const QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString render(const Section& s, const QString& intDigitsIn, const QString& fracDigitsIn)
{
    QString intDigits = intDigitsIn;
    // '0' placeholders pad the integer part; with no '0' before the point, a value below one
    // renders as ".5".
    while (intDigits.size() < s.minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (s.thousands && intDigits.size() > 3) {
        QString grouped;
        const int n = intDigits.size();
        for (int i = 0; i < n; ++i) {
            // Commas are placed counting from the right: "1234567" becomes "1,234,567".
            if (i > 0 && (n - i) % 3 == 0)
                grouped += QLatin1Char(',');
            grouped += intDigits.at(i);
        }
        intDigits = grouped;
    }
    QString frac = fracDigitsIn;
    // Trailing zeros are trimmed down to minDec; the point is left out when no fraction remains.
    while (frac.size() > s.minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = s.prefix + intDigits;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out + s.suffix;
}

QString plainNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // Uses 15 significant digits and rewrites any exponent as 'E' without '+' or leading zeros:
    // 1e20 gives "1E20" and 1.5e-7 gives "1.5E-7".
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (exp.startsWith(QLatin1Char('+')))
            exp.remove(0, 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        if (neg)
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    return s;
}

} // namespace

QString FormatNumber(double value, const QString& format)
{
    if (format.isEmpty() || std::isnan(value) || std::isinf(value))
        return plainNumber(value);

    const std::vector<QString> texts = splitSections(format);
    const Section positive = parseSection(texts.at(0));
    // A negative or zero section only counts when it is present and not empty.
    const bool hasNegative = texts.size() > 1 && !texts.at(1).isEmpty();
    const bool hasZero = texts.size() > 2 && !texts.at(2).isEmpty();

    const bool negative = value < 0;
    const Section section = negative && hasNegative ? parseSection(texts.at(1)) : positive;

    QString intDigits, fracDigits;
    roundDigits(std::fabs(value), section.maxDec, intDigits, fracDigits);
    // The zero test follows rounding at the chosen section's places and prints no sign: -0.004
    // with "0.00" renders as "0.00" through the positive section.
    if (intDigits.isEmpty() && allZero(fracDigits)) {
        if (hasZero) {
            const Section zero = parseSection(texts.at(2));
            QString zi, zf;
            roundDigits(0, zero.maxDec, zi, zf);
            return render(zero, zi, zf);
        }
        QString zi, zf;
        roundDigits(0, positive.maxDec, zi, zf);
        return render(positive, zi, zf);
    }
    const QString text = render(section, intDigits, fracDigits);
    // Without a negative section the positive layout is used and '-' goes before its prefix.
    if (negative && !hasNegative)
        return QLatin1Char('-') + text;
    return text;
}
