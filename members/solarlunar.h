#pragma once
// Solar (Gregorian) <-> Korean lunar calendar, computed rather than tabled:
// solar terms from a mean tropical year counted from one reference moment,
// new moons from a short analytic elongation formula searched in steps of a
// day, an hour and a minute. Moments are whole minutes of Korean standard time
// (UTC+9) on the proleptic Gregorian calendar where a year divisible by 4000
// is a common year.
//
// Dates are "YYYY-MM-DD" texts read by position (year 1-4, month 6-7, day
// 9-10). Setting a text that is not 10 characters long clears the other date.

#include <QDate>
#include <QString>

class TSolarLunar {
public:
    // SolarDate starts as today.
    TSolarLunar();
    explicit TSolarLunar(const QDate& today);

    QString SolarDate() const;
    // Converts to the lunar date: sets LunarDate, IntercalaryMoon, LargeMonthBool.
    void setSolarDate(const QString& text);

    QString LunarDate() const;
    // Converts to the solar date with IntercalaryMoon as the leap-month request,
    // then sets SolarDate with the result (so every property describes it).
    // A month that has no such day gives the solar date "0000-00-00".
    void setLunarDate(const QString& text);

    // The lunar date lies in a leap month; when set, the request for the leap
    // month (LunarDate is converted again).
    bool IntercalaryMoon() const;
    void setIntercalaryMoon(bool leap);

    // The lunar month has 30 days (false: 29).
    bool LargeMonthBool() const;

private:
    QString m_solar;
    QString m_lunar;
    bool m_leap = false;
    bool m_large = false;
};

// This year's birthday of one person.
struct YBirthDayResult {
    bool hasYBirthDay = false; // false for a calendar flag other than "양"/"음"
    QString yBirthDay; // solar "YYYY-MM-DD" of the current year
    int nai = 0; // Korean counting age: current year - birth year + 1
};

// birthDay "YYYY-MM-DD"; bEm "양" (solar) or "음" (lunar, always the ordinary
// month). A lunar birthday whose conversion falls after the end of the current
// year is converted for the previous lunar year.
YBirthDayResult CalcYBirthDay(const QString& birthDay, const QString& bEm, const QDate& today);
