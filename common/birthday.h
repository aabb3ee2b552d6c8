#pragma once
// The birthday greeting at check-in: the decision and the two lines shown.

#include <QDate>
#include <QString>

// True when yBirthDay is a date text and lies at most birthChk whole days
// before or after today (birthChk 0: the day itself only).
bool BirthdayGreetingDue(const QString& yBirthDay, int birthChk, const QDate& today);
// First line: the name followed by "님의".
QString BirthdayGreetingFirstLine(const QString& name);
// Second line: "생일[" + yBirthDay + "] 을 축하드립니다.".
QString BirthdayGreetingSecondLine(const QString& yBirthDay);
