/*
 * Checks a 13-digit number against its check digit and takes sex, birth date and counting age from
 * its digits.
 */
#include "common/juno.h"

JunoInfo CheckJuno(const QString& text, const QDate& today)
{
    JunoInfo info;
    QString t = text;
    t.remove(QLatin1Char(' '));
    // Without spaces the text must have 14 characters; index 6 is the separator and is not read as
    // a digit.
    if (t.size() != 14 || t.at(6).unicode() >= 0x80) // the separator must be one byte as well
        return info;

    int digits[13];
    int k = 0;
    for (int i = 0; i < 14; ++i) {
        if (i == 6)
            continue;
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return info;
        digits[k++] = c - u'0';
    }

    static const int weights[12] = { 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5 };
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i] * weights[i];
    // A weighted sum of 150 leaves 150 % 11 = 7, so the last digit must be (11 - 7) % 10 = 4;
    // remainders 0 and 1 need 1 and 0.
    if ((11 - sum % 11) % 10 != digits[12])
        return info;

    QString century;
    switch (digits[6]) {
    case 1:
        info.sex = QStringLiteral("남");
        century = QStringLiteral("19");
        break;
    case 2:
        info.sex = QStringLiteral("여");
        century = QStringLiteral("19");
        break;
    case 3:
        info.sex = QStringLiteral("남");
        century = QStringLiteral("20");
        break;
    case 4:
        info.sex = QStringLiteral("여");
        century = QStringLiteral("20");
        break;
    default:
        info.sex.clear();
        return info;
    }

    const QString year = century + t.mid(0, 2);
    info.valid = true;
    info.birthDate = year + QLatin1Char('-') + t.mid(2, 2) + QLatin1Char('-') + t.mid(4, 2);
    // The birth year counts as age 1.
    info.age = today.year() - year.toInt() + 1;
    return info;
}
