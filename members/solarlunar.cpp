#include "members/solarlunar.h"

#include <cmath>
#include <numbers>

namespace solarlunar_internal {

namespace {

// 1996-02-04 22:08, a 입춘, in minutes since 1995-12-31 00:00.
constexpr std::int64_t kReference = 35 * 1440 + 22 * 60 + 8;
constexpr std::int64_t kTropicalYear = 525949;
// Solar terms in minutes after the 입춘 that opens the solar year; even
// indices open a solar month, odd ones are the mid-month terms.
constexpr std::int64_t kTermOffset[25] = {
    0, 21355, 42843, 64498, 86335, 108366, 130578, 152958, 175471,
    198077, 220728, 243370, 265955, 288432, 310767, 332928, 354903,
    376685, 398290, 419736, 441060, 462295, 483493, 504693, 525949,
};
constexpr std::int64_t kZoneShiftMinutes = 540; // 0.375 day

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

template <class T> constexpr T floorDiv(T a, T b)
{
    T q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Leap years among 1..n (for n < 1 minus those among n+1..0).
constexpr std::int64_t leapYearsUpTo(std::int64_t n)
{
    return floorDiv<std::int64_t>(n, 4) - floorDiv<std::int64_t>(n, 100)
        + floorDiv<std::int64_t>(n, 400) - floorDiv<std::int64_t>(n, 4000);
}

// Days from 0001-01-01 to the first day of year y.
constexpr std::int64_t daysBeforeYear(std::int64_t y)
{
    return 365 * (y - 1) + leapYearsUpTo(y - 1);
}

constexpr bool leapYear(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0;
}

constexpr std::int64_t absoluteDay(std::int64_t y, std::int64_t m, std::int64_t d)
{
    y += floorDiv<std::int64_t>(m - 1, 12);
    m -= 12 * floorDiv<std::int64_t>(m - 1, 12);
    std::int64_t n = daysBeforeYear(y) + kDaysBeforeMonth[m - 1] + d - 1;
    if (m > 2 && leapYear(y))
        ++n;
    return n;
}

constexpr std::int64_t kOriginDay = absoluteDay(1995, 12, 31);

int dayOfMoment(std::int64_t minutes)
{
    return static_cast<int>(floorDiv<std::int64_t>(minutes, 1440));
}

// Minutes since the last 입춘 before (or at) moment t.
std::int64_t minutesIntoSolarYear(std::int64_t t)
{
    std::int64_t k = (t - kReference) % kTropicalYear;
    if (k < 0)
        k += kTropicalYear;
    return k;
}

// Index 0-11 of the solar month that holds the moment k minutes after 입춘.
int solarMonthIndex(std::int64_t k)
{
    int i = 0;
    while (i < 11 && k >= kTermOffset[2 * i + 2])
        ++i;
    return i;
}

constexpr double kDegree = std::numbers::pi / 180.0;

double norm(double a)
{
    double r = a - 360.0 * std::trunc(a / 360.0);
    while (r < 0)
        r += 360.0;
    while (r >= 360.0)
        r -= 360.0;
    return r;
}

double sind(double degrees)
{
    return std::sin(degrees * kDegree);
}

// An upper bound of |dE/dx| in degrees per day: the mean rate 12.19075 plus
// the sum of the periodic terms' amplitudes times their rates (1.37026),
// rounded up. E itself always increases (its rate is at least 10.8).
constexpr double kMaxRate = 13.7;
// Degrees kept clear of a loop's threshold when steps are skipped; far above
// the rounding error of E.
constexpr double kMargin = 1e-5;

enum class Way { Back, Forward };
enum class Test { Above, Below };

} // namespace

bool IsLeapYear(int year)
{
    return leapYear(year);
}

int MonthLength(int year, int month)
{
    if (month == 2 && leapYear(year))
        return 29;
    return kMonthDays[month - 1];
}

int DayNumber(const Date& d)
{
    return static_cast<int>(absoluteDay(d.year, d.month, d.day) - kOriginDay);
}

Date DateOfDay(int dayNumber)
{
    const std::int64_t n = dayNumber + kOriginDay;
    std::int64_t y = 1 + static_cast<std::int64_t>(std::floor(static_cast<double>(n) / 365.2425));
    while (daysBeforeYear(y) > n)
        --y;
    while (daysBeforeYear(y + 1) <= n)
        ++y;
    int rest = static_cast<int>(n - daysBeforeYear(y));
    int month = 1;
    while (month < 12) {
        const int len = MonthLength(static_cast<int>(y), month);
        if (rest < len)
            break;
        rest -= len;
        ++month;
    }
    return {static_cast<int>(y), month, rest + 1};
}

double Elongation(double x)
{
    // Sun
    const double l = 0.98564736 * x + 278.956807;
    const double p = 0.00004708 * x + 282.869498;
    const double m = l - p;
    const double s = norm(l + 1.919 * sind(m) + 0.02 * sind(2 * m));
    // Moon
    const double l1 = 13.17639648 * x + 27.836584;
    const double p1 = 0.11140356 * x + 280.425774;
    const double m1 = l1 - p1;
    const double n = 202.489407 - 0.05295377 * x;
    const double f = 2 * (l1 - n);
    const double moon = norm(l1 + 5.068889 * sind(m1) + 0.146111 * sind(2 * m1) + 0.01 * sind(3 * m1)
        - 0.238056 * sind(m) - 0.087778 * sind(m + m1) + 0.048889 * sind(m1 - m)
        - 0.129722 * sind(f) - 0.011111 * sind(f - m1) - 0.012778 * sind(f + m1));
    return norm(moon - s);
}

namespace {

// Steps x by h days in the given way while E(x) passes the test against
// `threshold`; e is E(x) on entry, the result E(x) on exit. `minutes` counts
// the whole minutes walked (stepMinutes per step).
//
// Points that provably pass are stepped over without evaluating E: from a
// point with elongation e, E can move at most kMaxRate * distance, and it only
// grows with x, so the walk can first fail after `room` degrees. The steps are
// still applied one by one, so x takes exactly the values the plain walk gives.
double walk(double& x, std::int64_t& minutes, double e, Way way, Test test, double threshold, double h,
    int stepMinutes, std::uint64_t& evaluations)
{
    const double perStep = h * kMaxRate;
    while (test == Test::Above ? e > threshold : e < threshold) {
        double room;
        if (way == Way::Back)
            room = test == Test::Above ? e - threshold : e; // falls to the threshold / to 0, then wraps
        else
            room = test == Test::Below ? threshold - e : 360.0 - e; // rises to the threshold / wraps to 0
        room -= kMargin;
        const std::int64_t skip = room > 0 ? static_cast<std::int64_t>(room / perStep) : 0;
        for (std::int64_t k = 0; k <= skip; ++k)
            x = way == Way::Back ? x - h : x + h;
        minutes += (skip + 1) * stepMinutes;
        e = Elongation(x);
        ++evaluations;
    }
    return e;
}

} // namespace

Calendar::Calendar(MomentRule rule)
    : m_rule(rule)
{
}

NewMoons Calendar::newMoons(int dayNumber) const
{
    const std::int64_t x0 = dayNumber;
    auto moment = [&](double u, std::int64_t minutesFromOrigin) -> std::int64_t {
        if (m_rule == MomentRule::Counted)
            return minutesFromOrigin + kZoneShiftMinutes;
        return static_cast<std::int64_t>(std::trunc((u + 0.375) * 1440));
    };
    constexpr double kHour = 1.0 / 24;
    constexpr double kMinute = 1.0 / 1440;

    NewMoons r;

    double u = static_cast<double>(x0);
    std::int64_t back = 0;
    double e = Elongation(u);
    ++m_evaluations;
    const double e0 = e;
    e = walk(u, back, e, Way::Back, Test::Above, 13.5, 1.0, 1440, m_evaluations);
    e = walk(u, back, e, Way::Back, Test::Above, 1.0, kHour, 60, m_evaluations);
    walk(u, back, e, Way::Back, Test::Below, 359.99, kMinute, 1, m_evaluations);
    r.previous = moment(u, x0 * 1440 - back);

    double m = static_cast<double>(x0);
    std::int64_t forward = 0;
    e = e0;
    e = walk(m, forward, e, Way::Forward, Test::Below, 346.5, 1.0, 1440, m_evaluations);
    e = walk(m, forward, e, Way::Forward, Test::Below, 359.0, kHour, 60, m_evaluations);
    e = walk(m, forward, e, Way::Forward, Test::Above, 0.01, kMinute, 1, m_evaluations);
    r.next = moment(m, x0 * 1440 + forward);

    // A new moon later on the same day opens the month of that day.
    const Date d = DateOfDay(dayNumber);
    const Date nextDate = DateOfDay(dayOfMoment(r.next));
    if (nextDate.month == d.month && nextDate.day == d.day) {
        r.previous = r.next;
        e = walk(m, forward, e, Way::Forward, Test::Below, 347.0, 1.0, 1440, m_evaluations);
        e = walk(m, forward, e, Way::Forward, Test::Below, 359.0, kHour, 60, m_evaluations);
        walk(m, forward, e, Way::Forward, Test::Above, 0.01, kMinute, 1, m_evaluations);
        r.next = moment(m, x0 * 1440 + forward);
    }
    return r;
}

LunarDay Calendar::solarToLunar(int dayNumber)
{
    Slot& slot = m_cache[static_cast<unsigned>(dayNumber) % m_cache.size()];
    if (slot.used && slot.dayNumber == dayNumber)
        return slot.value;
    const LunarDay value = convert(dayNumber);
    // The recursion may have reused the slot; it holds this day from now on.
    Slot& again = m_cache[static_cast<unsigned>(dayNumber) % m_cache.size()];
    again.dayNumber = dayNumber;
    again.used = true;
    again.value = value;
    return value;
}

LunarDay Calendar::convert(int dayNumber)
{
    const NewMoons nm = newMoons(dayNumber);
    const int n0Day = dayOfMoment(nm.previous);
    const int n1Day = dayOfMoment(nm.next);
    const Date n0 = DateOfDay(n0Day);
    const Date n1 = DateOfDay(n1Day);

    LunarDay r;
    r.day = dayNumber - n0Day + 1;
    r.large = n1Day - n0Day == 30;

    // The mid-term of the solar month around the new moon, and the next one.
    const std::int64_t k = minutesIntoSolarYear(nm.previous);
    const int j = 2 * solarMonthIndex(k) + 1;
    const std::int64_t midTerm = nm.previous - k + kTermOffset[j];
    const int jNext = j + 2 == 25 ? 1 : j + 2;
    std::int64_t gap = kTermOffset[jNext] - kTermOffset[j];
    if (gap < 0)
        gap += kTropicalYear;
    const Date mid = DateOfDay(dayOfMoment(midTerm));
    const Date midNext = DateOfDay(dayOfMoment(midTerm + gap));

    auto inMonth = [&](const Date& t) {
        return (t.month == n0.month && t.day >= n0.day) || (t.month == n1.month && t.day < n1.day);
    };
    if (inMonth(mid)) {
        r.month = (j + 1) / 2;
    } else if (inMonth(midNext) || (midNext.month > n0.month && midNext.month < n1.month)) {
        r.month = (jNext + 1) / 2;
    } else {
        r.month = (j + 1) / 2;
        r.leap = true;
    }
    r.year = n0.year;
    if (r.month == 12 && n0.month == 1)
        --r.year;

    // The month before decides between a leap month and a shifted number.
    if (r.month <= 5 || r.month == 12 || (r.leap && r.month == 11)) {
        const LunarDay before = solarToLunar(dayOfMoment(nm.previous - 2880));
        const int expected = r.month == 1 ? 12 : r.month - 1;
        auto stepBack = [&] {
            if (r.month == 1) {
                r.month = 12;
                --r.year;
            } else {
                --r.month;
            }
        };
        if (before.month == expected) {
            r.leap = false;
        } else if (r.leap) {
            if (r.month != before.month) {
                stepBack();
                r.leap = false;
            }
        } else {
            if (r.month == before.month)
                r.leap = true;
            else
                stepBack();
        }
    }
    return r;
}

std::optional<int> Calendar::lunarToSolar(int year, int month, int day, bool leap)
{
    // The 입춘 of the solar year, then the mid-term that names the month.
    const std::int64_t feb15 = static_cast<std::int64_t>(DayNumber({year, 2, 15})) * 1440;
    const std::int64_t k = minutesIntoSolarYear(feb15);
    const std::int64_t ipchun = feb15 - k + kTermOffset[2 * solarMonthIndex(k)];
    const std::int64_t midTerm = ipchun + kTermOffset[2 * month - 1];

    const NewMoons nm = newMoons(dayOfMoment(midTerm));
    const int n0Day = dayOfMoment(nm.previous);
    const int n1Day = dayOfMoment(nm.next);
    auto isMonth = [&](const LunarDay& l) { return l.year == year && l.month == month; };

    if (isMonth(solarToLunar(n0Day))) {
        if (leap && isMonth(solarToLunar(n1Day)))
            return n1Day + day - 1;
        return n0Day + day - 1;
    }
    if (isMonth(solarToLunar(n1Day)))
        return n1Day + day - 1;
    return std::nullopt;
}

Calendar& ThreadCalendar()
{
    thread_local Calendar calendar;
    return calendar;
}

} // namespace solarlunar_internal

namespace {

using namespace solarlunar_internal;

const QString kNoDate = QStringLiteral("0000-00-00");

// Digits of text[from, from + count) as a number, -1 when one is not a digit.
int digitsAt(const QString& text, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

struct Fields {
    int year = -1;
    int month = -1;
    int day = -1;
};

// Year from characters 1-4, month from 6-7, day from 9-10.
Fields readDate(const QString& text)
{
    return {digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)};
}

QString formatDate(int year, int month, int day)
{
    char buf[16];
    int n = 0;
    if (year < 0) {
        buf[n++] = '-';
        year = -year;
    }
    const int widths[3] = {4, 2, 2};
    const int values[3] = {year, month, day};
    for (int f = 0; f < 3; ++f) {
        if (f > 0)
            buf[n++] = '-';
        char digits[12];
        int len = 0;
        int v = values[f];
        do {
            digits[len++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int pad = len; pad < widths[f]; ++pad)
            buf[n++] = '0';
        while (len > 0)
            buf[n++] = digits[--len];
    }
    return QString::fromLatin1(buf, n);
}

QString formatYear(int year)
{
    const QString d = formatDate(year, 1, 1);
    return d.left(d.size() - 6);
}

QString formatDay(int dayNumber)
{
    const Date d = DateOfDay(dayNumber);
    return formatDate(d.year, d.month, d.day);
}

// The solar date of a 10-character lunar text, "0000-00-00" when it cannot be
// read or the month is not found.
QString lunarToSolarText(const QString& lunar, bool leap)
{
    const Fields f = readDate(lunar);
    if (f.year < 0 || f.month < 1 || f.month > 12 || f.day < 0)
        return kNoDate;
    const std::optional<int> day = ThreadCalendar().lunarToSolar(f.year, f.month, f.day, leap);
    return day ? formatDay(*day) : kNoDate;
}

} // namespace

TSolarLunar::TSolarLunar()
    : TSolarLunar(QDate::currentDate())
{
}

TSolarLunar::TSolarLunar(const QDate& today)
{
    setSolarDate(formatDate(today.year(), today.month(), today.day()));
}

QString TSolarLunar::SolarDate() const
{
    return m_solar;
}

void TSolarLunar::setSolarDate(const QString& text)
{
    m_solar = text;
    if (text.size() != 10) {
        m_lunar.clear();
        return;
    }
    const Fields f = readDate(text);
    if (f.year < 0 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31) {
        m_lunar = kNoDate;
        m_leap = false;
        m_large = false;
        return;
    }
    const LunarDay l = ThreadCalendar().solarToLunar(DayNumber({f.year, f.month, f.day}));
    m_lunar = formatDate(l.year, l.month, l.day);
    m_leap = l.leap;
    m_large = l.large;
}

QString TSolarLunar::LunarDate() const
{
    return m_lunar;
}

void TSolarLunar::setLunarDate(const QString& text)
{
    m_lunar = text;
    if (text.size() != 10) {
        m_solar.clear();
        return;
    }
    setSolarDate(lunarToSolarText(text, m_leap));
}

bool TSolarLunar::IntercalaryMoon() const
{
    return m_leap;
}

void TSolarLunar::setIntercalaryMoon(bool leap)
{
    m_leap = leap;
    setLunarDate(QString(m_lunar));
}

bool TSolarLunar::LargeMonthBool() const
{
    return m_large;
}

YBirthDayResult CalcYBirthDay(const QString& birthDay, const QString& bEm, const QDate& today)
{
    YBirthDayResult r;
    const int year = today.year();
    const int birthYear = birthDay.size() >= 4 ? digitsAt(birthDay, 0, 4) : -1;
    r.nai = birthYear >= 0 ? year - birthYear + 1 : 0;
    if (birthDay.size() < 10)
        return r;

    const QString monthDay = birthDay.mid(4, 6); // "-MM-DD"
    if (bEm == u"양") {
        r.hasYBirthDay = true;
        r.yBirthDay = formatYear(year) + monthDay;
    } else if (bEm == u"음") {
        r.hasYBirthDay = true;
        const QString yearText = formatYear(year);
        QString solar = lunarToSolarText(yearText + monthDay, false);
        if (solar > yearText + QStringLiteral("-12-31"))
            solar = lunarToSolarText(formatYear(year - 1) + monthDay, false);
        r.yBirthDay = solar;
    }
    return r;
}
