#pragma once
// Number formatting with the display formats of the table declarations and
// reports: ",0.;-,0." and ",0;-,0" (thousands separators, no decimals),
// "###,##0", "#,###\" MB\"" and the like.
//
// A format has up to three sections separated by ';': positive, negative and
// zero. Placeholders: '0' (digit, always shown), '#' (digit, only when
// significant), '.' (decimal point; shown only when decimals follow), ','
// (anywhere: thousands separators). Text in double or single quotes and any
// other character are copied as they stand. A negative value without its own
// section gets a leading '-'. A value that rounds to zero is shown by the zero
// section, or by the first one without a sign. Halves round away from zero
// after the value is taken to 15 significant digits.

#include <QString>

// An empty format gives the plain number: up to 15 significant digits, no
// trailing zeros ("1234.5", "3", "-0.25").
QString FormatNumber(double value, const QString& format);
