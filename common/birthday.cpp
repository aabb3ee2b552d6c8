/*
 * Decides whether check-in shows a birthday greeting and builds its two lines.
 */
#include "common/birthday.h"

#include "common/textutil.h"

#include <cstdlib>

bool BirthdayGreetingDue(const QString& yBirthDay, int birthChk, const QDate& today)
{
    if (!IsDateText(yBirthDay))
        return false;
    const QDate birthday = DateFromText(yBirthDay);
    // llabs lets days before and after today count alike: with birthChk 3, a birthday 3 days ahead
    // or 3 days past both pass.
    return std::llabs(today.daysTo(birthday)) <= birthChk;
}

QString BirthdayGreetingFirstLine(const QString& name)
{
    return name + QStringLiteral("님의");
}

QString BirthdayGreetingSecondLine(const QString& yBirthDay)
{
    return QStringLiteral("생일[") + yBirthDay + QStringLiteral("] 을 축하드립니다.");
}
