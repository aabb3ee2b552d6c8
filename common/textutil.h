#pragma once
// Text routines with the program's own rules.
//
// Lengths and positions count bytes of the Korean code page (CP949): an ASCII
// character counts 1, every other character counts 2 (Hangul and the other
// characters CP949 holds take two bytes; a character CP949 cannot hold is
// counted as 2 as well; a surrogate pair is one character). Positions are
// 1-based. A count that would end inside a 2-byte character stops before that
// character, and a cut that would start inside one starts after it, so a
// character is never split.

#include <QByteArray>
#include <QDate>
#include <QString>

// Length of the text in CP949 bytes.
int Cp949Length(const QString& text);
// The text cut to at most maxBytes CP949 bytes (whole characters only); the
// text itself when it fits.
QString Cp949Truncate(const QString& text, int maxBytes);

// Conversion for files that must be CP949. Characters CP949 cannot hold
// become "?"; bytes that are not valid CP949 become U+FFFD.
QByteArray ToCp949(const QString& text);
QString FromCp949(const QByteArray& bytes);

// The first count bytes; empty when count < 1 or the text is shorter than count.
QString LeftPart(const QString& text, int count);
// The last count bytes; empty under the same two conditions.
QString RightPart(const QString& text, int count);
// Byte position of the n-th non-overlapping occurrence from the left; 0 when
// there are fewer than n (or the pattern is empty, or n < 1).
int PosNth(const QString& text, const QString& pattern, int n);
// Byte position of the n-th occurrence from the right (after a counted
// occurrence the search resumes left of its start); 0 when there are fewer.
int RPosNth(const QString& text, const QString& pattern, int n);
// Every non-overlapping occurrence removed / replaced, scanned left to right.
// An empty pattern leaves the text as it is.
QString RemoveAll(const QString& text, const QString& pattern);
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);
// Remove leading / trailing copies of pattern, at most n of them (n <= 0: no limit).
QString TrimLeading(const QString& text, const QString& pattern, int n);
QString TrimTrailing(const QString& text, const QString& pattern, int n);

// Decimal integer with optional sign that fits in 32 bits.
bool IsInteger(const QString& text);

// "YYYY-MM-DD".
QString DateText(const QDate& date);
// The date written in the text ("yyyy-mm-dd", one- or two-digit month and
// day, surrounding spaces allowed); an invalid date when it is none.
QDate DateFromText(const QString& text);
// True when the text without its spaces is longer than 9 characters and it
// converts to a date.
bool IsDateText(const QString& text);
// "일", "월", ... "토".
QString WeekdayName(const QDate& date);

struct PhoneParts {
    bool ok = false;
    QString area;
    QString exchange;
    QString line;
};
// Splits the digits of a phone number into area, exchange and line. ok when
// the exchange has 3 or 4 digits and the line has 4.
PhoneParts SplitPhoneNumber(const QString& text);
// "area-exchange-line" (or "exchange-line" without an area); numbers that do
// not start with "0" take defaultArea. Empty for 6 digits or fewer.
QString FormatPhoneNumber(const QString& defaultArea, const QString& text);

bool IsValidEmail(const QString& text);

// Two upper-case hexadecimal digits per byte.
QString HexText(const QByteArray& bytes);
