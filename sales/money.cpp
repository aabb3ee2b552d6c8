/*
 * Reads and prints whole amounts, and does the integer arithmetic of points in ten-thousandths.
 */
#include "sales/money.h"

#include <QLocale>

#include <cmath>

WholeParse ParseWhole(const QString& text, const QString& caption)
{
    WholeParse r;
    QString t = text.trimmed();
    // Commas are removed wherever they stand, so "1,2,3" reads as 123.
    t.remove(QLatin1Char(','));
    if (t.isEmpty()) {
        r.value = 0;
        return r;
    }
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    // An empty remainder fails the digit test, so a lone "-" is refused.
    bool digits = !t.isEmpty();
    for (const QChar c : t)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits) {
        const bool fraction = t.contains(QLatin1Char('.'));
        r.error = fraction ? QStringLiteral("%1은(는) 소수 없이 정수로 입력하세요.").arg(caption)
                           : QStringLiteral("%1을(를) 숫자로 정확히 입력하세요.").arg(caption);
        return r;
    }
    // Zeros are dropped before the length check, so "0000000000000012" counts as two digits.
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')))
        t.remove(0, 1);
    if (t.size() > 12) {
        r.error = QStringLiteral("%1은(는) 12자리까지 입력할 수 있습니다.").arg(caption);
        return r;
    }
    const qint64 v = t.toLongLong();
    r.value = negative ? -v : v;
    return r;
}

QString WholeText(qint64 value)
{
    QLocale c = QLocale::c();
    // The C locale omits group separators by default; the default options turn them back on.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(value);
}

std::optional<qint64> WholeProduct(qint64 a, qint64 b)
{
    qint64 p = 0;
    // The product is refused on 64-bit overflow or when it goes beyond 12 digits; 1,000,000 x
    // 1,000,000 has 13.
    if (__builtin_mul_overflow(a, b, &p) || p > MaxWholeInput || p < -MaxWholeInput)
        return std::nullopt;
    return p;
}

qint64 RateHundredths(double percent)
{
    if (!std::isfinite(percent) || percent <= 0)
        return 0;
    // The cap keeps the rate at or below 1e8 hundredths, the bound PointsTenThousandths relies on.
    if (percent > 1e6)
        percent = 1e6;
    // Rounding removes binary error: 0.29 x 100 comes out just below 29, and llround still gives
    // 29.
    return std::llround(percent * 100.0);
}

qint64 PointsTenThousandths(qint64 won, qint64 rateHundredths)
{
    // won <= 12 digits and the rate <= 1e8 hundredths: the product fits 64 bits.
    return won * rateHundredths;
}

qint64 PointsFromStored(double stored)
{
    return std::isfinite(stored) ? std::llround(stored * 10000.0) : 0;
}

double PointsToStored(qint64 tenThousandths)
{
    return static_cast<double>(tenThousandths) / 10000.0;
}
