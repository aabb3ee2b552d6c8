#pragma once
// The four base lists programs are composed of (classification, target group,
// length in months, weekdays of use) and the rules for their values.

#include <QString>
#include <optional>

class Database;

// The weekday letters, Sunday first.
QString WeekdayLetters(); // "일월화수목금토"

// A weekday value is a run of the letters 월화수목금토일, each at most once
// ("월수금"). Check-in admits on a day whose letter the value contains, so a
// word such as "매일" or "평일" would admit on Sundays only: it is refused.
// Returns the message for a refused value, empty when it is fine.
QString CheckWeekText(const QString& text);

// A length in months: a whole number from 1 to 999 (blanks around it allowed).
std::optional<int> ParseMonths(const QString& text);
QString MonthsMessage(); // the message for a value ParseMonths refuses

// Next code of a base list: the code of the table's last row (in its own
// order) plus one, four digits, "0001" for an empty list. Throws InputError
// when the last code is not a number.
QString NextBaseCode(Database& db, const QString& table, const QString& codeField);
