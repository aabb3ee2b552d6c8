#pragma once
// Amounts, counts and points as the desk types and the ledger stores them.
//
// Money and counts are whole numbers (won, pieces, persons) held in qint64.
// A box takes digits with or without "," separators and surrounding blanks;
// an empty box is 0. Letters, fractions, a sign other than a leading "-" and
// more than 12 digits are refused with a Korean message naming the box, and
// the caller leaves the box as it is.
//
// Points keep fractions: a rate is a percentage with up to two decimals, so a
// sale's points are won x rate / 10000 with at most four decimals. They are
// computed and moved in ten-thousandths of a point with integer arithmetic
// (12,345 won at 3.5 % = 4,320,750 ten-thousandths = 432.075 points), so years
// of sales never drift the way adding floating-point values would.

#include <QString>

#include <optional>

// At most 12 digits: 999,999,999,999.
constexpr qint64 MaxWholeInput = 999'999'999'999LL;

struct WholeParse {
    std::optional<qint64> value;
    QString error; // the message for the user when value is empty
};
// `caption` names the box in the message ("수량", "입금액").
WholeParse ParseWhole(const QString& text, const QString& caption);
// "1,234,000", "-5,000".
QString WholeText(qint64 value);
// The product of two whole inputs when it still fits 12 digits.
std::optional<qint64> WholeProduct(qint64 a, qint64 b);

// A stored rate in percent (3.5) as hundredths of a percent (350), rounded to
// two decimals; negative rates count as 0.
qint64 RateHundredths(double percent);
// Points of an amount at a rate, in ten-thousandths of a point.
qint64 PointsTenThousandths(qint64 won, qint64 rateHundredths);
// Whole won as ten-thousandths of a point (points paid with points).
constexpr qint64 WonAsPoints(qint64 won)
{
    return won * 10000;
}
// A stored point value (432.075) as ten-thousandths, and back.
qint64 PointsFromStored(double stored);
double PointsToStored(qint64 tenThousandths);
