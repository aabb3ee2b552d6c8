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
// A 10-character text that cannot be read as a date (not digits, month outside
// 1-12, solar day outside 1-31) gives the other date "0000-00-00".

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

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

// The calendar arithmetic behind TSolarLunar, for the tests and benchmarks.
namespace solarlunar_internal {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

struct LunarDay {
    int year = 0;
    int month = 0; // 1-12
    int day = 0; // 1-30
    bool leap = false;
    bool large = false; // 30-day month
    friend bool operator==(const LunarDay&, const LunarDay&) = default;
};

// Days since 1995-12-31 (the new-moon day count origin). Month and day are
// taken leniently: month 13 is January of the next year, day 0 the last day
// of the previous month.
int DayNumber(const Date& d);
Date DateOfDay(int dayNumber);
bool IsLeapYear(int year);
int MonthLength(int year, int month);

// Elongation of the Moon from the Sun in degrees [0, 360), x = days since
// 1995-12-31 00:00.
double Elongation(double x);

// How a new moon found by the stepped search becomes a moment.
enum class MomentRule {
    // From the whole steps taken: exact.
    Counted,
    // trunc((u + 0.375) * 1440) of the double the search ended on; rounding
    // can make it a minute early (or late before 1995).
    Truncated,
};

// Moments are minutes since 1995-12-31 00:00 Korean standard time.
struct NewMoons {
    std::int64_t previous = 0;
    std::int64_t next = 0;
};

class Calendar {
public:
    explicit Calendar(MomentRule rule = MomentRule::Counted);

    NewMoons newMoons(int dayNumber) const;
    LunarDay solarToLunar(int dayNumber);
    // Day number of the solar date, nothing when neither candidate month is
    // the requested one. month must be 1-12.
    std::optional<int> lunarToSolar(int year, int month, int day, bool leap);

    // Number of elongation evaluations so far (for the benchmarks).
    std::uint64_t evaluations() const { return m_evaluations; }

private:
    struct Slot {
        int dayNumber = 0;
        bool used = false;
        LunarDay value;
    };
    LunarDay convert(int dayNumber);
    double elongation(double x) const;

    MomentRule m_rule;
    mutable std::uint64_t m_evaluations = 0;
    std::array<Slot, 512> m_cache {};
};

// The calendar TSolarLunar and CalcYBirthDay use on this thread.
Calendar& ThreadCalendar();

} // namespace solarlunar_internal

// This year's birthday of one person.
struct YBirthDayResult {
    bool hasYBirthDay = false; // false for a calendar flag other than "양"/"음"
    QString yBirthDay; // solar "YYYY-MM-DD" of the current year
    int nai = 0; // Korean counting age: current year - birth year + 1
};

// birthDay "YYYY-MM-DD"; bEm "양" (solar) or "음" (lunar, always the ordinary
// month). A lunar birthday whose conversion falls after the end of the current
// year is converted for the previous lunar year. A birthDay shorter than 10
// characters gives no yBirthDay; nai then still comes from its first four
// characters when they are digits, else it is 0.
YBirthDayResult CalcYBirthDay(const QString& birthDay, const QString& bEm, const QDate& today);
