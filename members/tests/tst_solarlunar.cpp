/*
 * Tests a solar/lunar calendar module: day-number arithmetic, the elongation formula, the new-moon
 * search, conversion both ways through Calendar and the string-based TSolarLunar, and
 * CalcYBirthDay. Helpers in the anonymous namespace format dates, rebuild the new-moon search one
 * step at a time as a reference, and drive TSolarLunar with text. Each private slot is a QtTest
 * case, and each _data slot supplies the rows for the slot with the same name.
 */
#include "members/solarlunar.h"

#include <QDate>
#include <QtTest>

#include <cmath>

using namespace solarlunar_internal;

namespace {

// Formats a Date as zero-padded year-month-day text so failures and expected values can be
// compared as strings.
QString text(const Date& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

// Formats a day number (days counted from the module's origin) as date text.
QString dayText(int dayNumber)
{
    return text(DateOfDay(dayNumber));
}

// Converts minutes counted from the day-number origin to a day number. floor sends negative
// minutes to the earlier day: -1 gives -1, 1439 gives 0 and 1440 gives 1.
int dayOf(std::int64_t minutes)
{
    return static_cast<int>(std::floor(static_cast<double>(minutes) / 1440.0));
}

// The new-moon searches walked step by step, E evaluated at every step.
NewMoons plainSearch(int dayNumber, MomentRule rule)
{
    // Both rules add 540 minutes (0.375 day). Counted adds them to the integer minute count of the
    // walk. Truncated takes the double position and truncates it toward zero. For example, u =
    // 10.5 gives trunc(10.875 * 1440) = 15660.
    auto moment = [rule](double u, std::int64_t counted) -> std::int64_t {
        if (rule == MomentRule::Counted)
            return counted + 540;
        return static_cast<std::int64_t>(std::trunc((u + 0.375) * 1440));
    };
    // The walk runs from coarse to fine steps. Each step is recorded twice: in the double u and in
    // the integer minute counter, so the two rules can be compared on the same walk.
    const std::int64_t x0 = dayNumber;
    NewMoons r;
    double u = static_cast<double>(x0);
    std::int64_t back = 0;
    // Steps back whole days until the elongation is at most 13.5, then whole hours until it is at
    // most 1.
    while (Elongation(u) > 13.5) {
        u -= 1;
        back += 1440;
    }
    while (Elongation(u) > 1) {
        u -= 1.0 / 24;
        back += 60;
    }
    // Steps back one minute at a time until the elongation wraps to 359.99 or more, which is the
    // first minute before the crossing of 0. If the start already reads at least 359.99, previous
    // is the start itself.
    while (Elongation(u) < 359.99) {
        u -= 1.0 / 1440;
        back += 1;
    }
    r.previous = moment(u, x0 * 1440 - back);

    // m and forward are captured by reference, so a second call to search continues from where the
    // first one stopped.
    double m = static_cast<double>(x0);
    std::int64_t forward = 0;
    auto search = [&](double first) {
        // Days forward while the elongation is below the threshold, then hours while it is below
        // 359, then minutes until it wraps past 0 to 0.01 or less.
        while (Elongation(m) < first) {
            m += 1;
            forward += 1440;
        }
        while (Elongation(m) < 359) {
            m += 1.0 / 24;
            forward += 60;
        }
        while (Elongation(m) > 0.01) {
            m += 1.0 / 1440;
            forward += 1;
        }
        return moment(m, x0 * 1440 + forward);
    };
    r.next = search(346.5);
    // If the next new moon falls on the same month and day as the start day (the year is not
    // compared), that moon becomes previous. The search then goes on to the following moon with
    // the 347 threshold. dayOf is applied to the moment that includes the 540-minute offset.
    const Date d = DateOfDay(dayNumber);
    const Date n = DateOfDay(dayOf(r.next));
    if (n.month == d.month && n.day == d.day) {
        r.previous = r.next;
        r.next = search(347);
    }
    return r;
}

QString toLunar(const QString& solar, bool* leap = nullptr, bool* large = nullptr)
{
    // A fixed construction date keeps the result independent of today. The flags are read after
    // the conversion, through the optional out-pointers.
    TSolarLunar sl(QDate(2000, 1, 1));
    sl.setSolarDate(solar);
    if (leap)
        *leap = sl.IntercalaryMoon();
    if (large)
        *large = sl.LargeMonthBool();
    return sl.LunarDate();
}

// The lunar date set first, then the leap request (which converts it again).
QString toSolar(const QString& lunar, bool leap)
{
    TSolarLunar sl(QDate(2000, 1, 1));
    sl.setLunarDate(lunar);
    sl.setIntercalaryMoon(leap);
    return sl.SolarDate();
}

} // namespace

class Tst_solarlunar : public QObject {
    Q_OBJECT

private slots:
    void calendarArithmetic();
    void daysAgreeWithQDate();
    void elongationAtKnownNewMoons();
    void searchSkipsOnlyPassingSteps_data();
    void searchSkipsOnlyPassingSteps();
    void solarToLunar_data();
    void solarToLunar();
    void lunarToSolar_data();
    void lunarToSolar();
    void computedDiffersFromPublished();
    void roundTripAndDayOne();
    void truncatedMomentLosesDayOne_data();
    void truncatedMomentLosesDayOne();
    void textRules();
    void leapRequestAndOverlongDay();
    void creationSetsToday();
    void calcYBirthDay_data();
    void calcYBirthDay();
};

// Checks the leap rule, including the divisible-by-4000 exception, and the day numbering. It then
// walks every day of a long span to prove that DateOfDay and DayNumber are inverses.
void Tst_solarlunar::calendarArithmetic()
{
    QVERIFY(IsLeapYear(2000));
    QVERIFY(IsLeapYear(2024));
    QVERIFY(!IsLeapYear(1900));
    QVERIFY(!IsLeapYear(2023));
    QVERIFY(!IsLeapYear(4000)); // divisible by 4000: common
    QVERIFY(!IsLeapYear(8000));
    // Year 0 is common because 0 is divisible by 4000.
    QVERIFY(!IsLeapYear(0));
    QVERIFY(IsLeapYear(-4));
    QVERIFY(IsLeapYear(-400));
    QVERIFY(!IsLeapYear(-100));
    QCOMPARE(MonthLength(4000, 2), 28);
    QCOMPARE(MonthLength(2400, 2), 29);

    // The origin: 1995-12-31 is day 0. So 1995-01-01 is 364 days earlier, and 1996-02-04 is 35
    // days later.
    QCOMPARE(DayNumber({1995, 12, 31}), 0);
    QCOMPARE(DayNumber({1996, 2, 4}), 35);
    QCOMPARE(DayNumber({1995, 1, 1}), -364);
    QCOMPARE(DayNumber({4000, 3, 1}) - DayNumber({4000, 2, 28}), 1);
    QCOMPARE(DayNumber({4001, 1, 1}) - DayNumber({4000, 1, 1}), 365);
    QCOMPARE(DayNumber({1, 1, 1}) - DayNumber({0, 1, 1}), 365); // year 0 common by the 4000 rule
    QCOMPARE(DayNumber({-3, 1, 1}) - DayNumber({-4, 1, 1}), 366);
    // Lenient month and day
    QCOMPARE(DayNumber({2023, 13, 1}), DayNumber({2024, 1, 1}));
    QCOMPARE(DayNumber({2024, 3, 0}), DayNumber({2024, 2, 29}));
    QCOMPARE(DayNumber({2023, 2, 30}), DayNumber({2023, 3, 2}));
    QCOMPARE(DayNumber({2024, 0, 31}), DayNumber({2023, 12, 31}));

    // Every day of a long span, negative years and 4000 included, maps back.
    const int first = DayNumber({-801, 1, 1});
    const int last = DayNumber({8401, 1, 1});
    // prev starts at the day before first, so the first iteration already has a predecessor to
    // check against.
    Date prev = DateOfDay(first - 1);
    for (int n = first; n < last; ++n) {
        const Date d = DateOfDay(n);
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > MonthLength(d.year, d.month))
            QFAIL(qPrintable(QStringLiteral("day %1 gives %2").arg(n).arg(text(d))));
        // The next date must be the following day in the same month, day 1 of the next month after
        // a month's last day, or 1 January after 31 December.
        const bool next = (d.year == prev.year && d.month == prev.month && d.day == prev.day + 1)
            || (d.year == prev.year && d.month == prev.month + 1 && d.day == 1
                && prev.day == MonthLength(prev.year, prev.month))
            || (d.year == prev.year + 1 && d.month == 1 && d.day == 1 && prev.month == 12 && prev.day == 31);
        if (!next || DayNumber(d) != n)
            QFAIL(qPrintable(QStringLiteral("day %1: %2 after %3").arg(n).arg(text(d), text(prev))));
        prev = d;
    }
}

void Tst_solarlunar::daysAgreeWithQDate()
{
    // QDate's calendar has no 4000 rule and no year 0; below 4000 and above 0
    // both count the same days.
    const QDate origin(1995, 12, 31);
    // Sampled dates: every 7th year, months 1, 6 and 11, and day 28, which exists in every month.
    for (int y = 1; y < 4000; y += 7) {
        for (int m = 1; m <= 12; m += 5) {
            const QDate q(y, m, 28);
            QCOMPARE(DayNumber({y, m, 28}), static_cast<int>(origin.daysTo(q)));
        }
    }
}

void Tst_solarlunar::elongationAtKnownNewMoons()
{
    // Astronomical new moons (UT): the formula's elongation is near 0 there
    // and near 180 at the full moon between them.
    struct Case {
        Date date;
        int hour;
        int minute;
        double expected;
    };
    const Case cases[] = {
        {{2000, 1, 6}, 18, 14, 0},
        {{2004, 3, 20}, 22, 41, 0},
        {{2024, 1, 11}, 11, 57, 0},
        {{2024, 1, 25}, 17, 54, 180},
        {{2017, 8, 21}, 18, 30, 0},
        {{2009, 7, 22}, 2, 35, 0},
    };
    for (const Case& c : cases) {
        // The case time is added as a fraction of a day, so Elongation takes a day number with a
        // fractional part.
        const double x = DayNumber(c.date) + (c.hour * 60 + c.minute) / 1440.0;
        const double e = Elongation(x);
        QVERIFY(e >= 0 && e < 360);
        double off = std::fabs(e - c.expected);
        // Takes the distance around the circle, so a reading of 359.8 against an expected 0 counts
        // as 0.2.
        off = std::min(off, 360 - off);
        QVERIFY2(off < 0.5, qPrintable(QStringLiteral("%1: E = %2").arg(text(c.date)).arg(e)));
    }
}

void Tst_solarlunar::searchSkipsOnlyPassingSteps_data()
{
    QTest::addColumn<int>("fromYear");
    QTest::addColumn<int>("toYear");
    QTest::addColumn<int>("stride");
    QTest::newRow("1900-2100") << 1900 << 2100 << 5;
    QTest::newRow("before year 0") << -300 << -200 << 13;
    QTest::newRow("far future") << 9800 << 9999 << 29;
}

void Tst_solarlunar::searchSkipsOnlyPassingSteps()
{
    // Stepping over points that provably pass must end on exactly the point
    // (and the same double) that walking every step gives.
    QFETCH(int, fromYear);
    QFETCH(int, toYear);
    QFETCH(int, stride);
    const Calendar counted(MomentRule::Counted);
    const Calendar truncated(MomentRule::Truncated);
    // stride spaces out the sampled days; each row uses a different stride.
    for (int n = DayNumber({fromYear, 1, 1}); n < DayNumber({toYear, 1, 1}); n += stride) {
        for (const Calendar* c : {&counted, &truncated}) {
            // The rule comes from pointer identity because the test does not read it back from the
            // Calendar.
            const MomentRule rule = c == &counted ? MomentRule::Counted : MomentRule::Truncated;
            const NewMoons fast = c->newMoons(n);
            const NewMoons plain = plainSearch(n, rule);
            // Both moments must match exactly for both rules.
            if (fast.previous != plain.previous || fast.next != plain.next)
                QFAIL(qPrintable(QStringLiteral("%1 (%2): %3/%4 instead of %5/%6")
                                     .arg(dayText(n))
                                     .arg(rule == MomentRule::Counted ? QStringLiteral("counted") : QStringLiteral("truncated"))
                                     .arg(fast.previous)
                                     .arg(fast.next)
                                     .arg(plain.previous)
                                     .arg(plain.next)));
        }
    }
}

// leap is the leap-month flag, and large is true when the lunar month has 30 days.
void Tst_solarlunar::solarToLunar_data()
{
    QTest::addColumn<QString>("solar");
    QTest::addColumn<QString>("lunar");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<bool>("large");
    QTest::newRow("2004-04-08 leap 2nd month") << "2004-04-08" << "2004-02-19" << true << false;
    QTest::newRow("2004-03-03 ordinary, 30 days") << "2004-03-03" << "2004-02-13" << false << true;
    QTest::newRow("2004-03-09 ordinary") << "2004-03-09" << "2004-02-19" << false << true;
    QTest::newRow("2004-04-19 after the leap month") << "2004-04-19" << "2004-03-01" << false << true;
    QTest::newRow("2020 leap 4th month starts") << "2020-05-23" << "2020-04-01" << true << false;
    QTest::newRow("2020 ordinary 4th month") << "2020-04-23" << "2020-04-01" << false << true;
    QTest::newRow("2023 leap 2nd month starts") << "2023-03-22" << "2023-02-01" << true << false;
    QTest::newRow("2017 leap 5th month starts") << "2017-06-24" << "2017-05-01" << true << false;
    QTest::newRow("2014 leap 9th month starts") << "2014-10-24" << "2014-09-01" << true << false;
    QTest::newRow("2025 leap 6th month starts") << "2025-07-25" << "2025-06-01" << true << false;
    QTest::newRow("day before Seollal 2024 (12th month of 2023)")
        << "2024-02-09" << "2023-12-30" << false << true;
    // A January solar date can still lie in the 11th lunar month of the previous lunar year.
    QTest::newRow("January date in the 11th month") << "2024-01-10" << "2023-11-29" << false << false;
    QTest::newRow("Seollal 2024") << "2024-02-10" << "2024-01-01" << false << false;
    QTest::newRow("1930-01-01") << "1930-01-01" << "1929-12-02" << false << true;
}

void Tst_solarlunar::solarToLunar()
{
    QFETCH(QString, solar);
    QFETCH(QString, lunar);
    QFETCH(bool, leap);
    QFETCH(bool, large);
    bool isLeap = false;
    bool isLarge = false;
    // The flags are initialised to false so that a conversion which never writes them fails the
    // comparison.
    QCOMPARE(toLunar(solar, &isLeap, &isLarge), lunar);
    QCOMPARE(isLeap, leap);
    QCOMPARE(isLarge, large);
}

void Tst_solarlunar::lunarToSolar_data()
{
    // Solar new-year days and harvest-moon days, leap months of the published
    // Korean calendar.
    QTest::addColumn<QString>("lunar");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QString>("solar");
    QTest::newRow("2004-02-19 leap") << "2004-02-19" << true << "2004-04-08";
    QTest::newRow("2004-02-19") << "2004-02-19" << false << "2004-03-09";
    const char* const seollal[][2] = {{"2000", "2000-02-05"}, {"2001", "2001-01-24"}, {"2005", "2005-02-09"},
        {"2010", "2010-02-14"}, {"2015", "2015-02-19"}, {"2017", "2017-01-28"}, {"2020", "2020-01-25"},
        {"2023", "2023-01-22"}, {"2024", "2024-02-10"}, {"2025", "2025-01-29"}, {"2026", "2026-02-17"}};
    // addRow builds the row names from the year through %s. Each expected date is day 1-01 or 8-15
    // of that lunar year.
    for (const auto& s : seollal)
        QTest::addRow("Seollal %s", s[0]) << QString::fromLatin1(s[0]) + QStringLiteral("-01-01") << false
                                          << QString::fromLatin1(s[1]);
    const char* const chuseok[][2] = {{"2000", "2000-09-12"}, {"2009", "2009-10-03"}, {"2012", "2012-09-30"},
        {"2017", "2017-10-04"}, {"2020", "2020-10-01"}, {"2023", "2023-09-29"}, {"2024", "2024-09-17"},
        {"2025", "2025-10-06"}};
    for (const auto& s : chuseok)
        QTest::addRow("Chuseok %s", s[0]) << QString::fromLatin1(s[0]) + QStringLiteral("-08-15") << false
                                          << QString::fromLatin1(s[1]);
    QTest::newRow("2020 leap 4th month") << "2020-04-01" << true << "2020-05-23";
    QTest::newRow("2020 ordinary 4th month") << "2020-04-01" << false << "2020-04-23";
    QTest::newRow("2023 leap 2nd month") << "2023-02-01" << true << "2023-03-22";
    QTest::newRow("2023 ordinary 2nd month") << "2023-02-01" << false << "2023-02-20";
    QTest::newRow("2012 leap 3rd month") << "2012-03-01" << true << "2012-04-21";
    // Asking for a leap month where the year has none gives the ordinary month's date.
    QTest::newRow("leap requested, month not leap") << "2024-08-15" << true << "2024-09-17";
    // Day 15 of the 12th lunar month of 2024 falls in January 2025.
    QTest::newRow("12th month ends in the next solar year") << "2024-12-15" << false << "2025-01-14";
}

void Tst_solarlunar::lunarToSolar()
{
    QFETCH(QString, lunar);
    QFETCH(bool, leap);
    QFETCH(QString, solar);
    QCOMPARE(toSolar(lunar, leap), solar);
}

void Tst_solarlunar::computedDiffersFromPublished()
{
    // Where the short elongation formula lands on the other side of midnight
    // than the published calendar (new moon 2016-02-08 23:39), or numbers the
    // months of 2033 differently, the computed calendar stands.
    QCOMPARE(toSolar(QStringLiteral("2016-01-01"), false), QStringLiteral("2016-02-09"));
    bool leap = false;
    // The computed calendar marks lunar 2033-07 as a leap month.
    QCOMPARE(toLunar(QStringLiteral("2033-08-25"), &leap), QStringLiteral("2033-07-01"));
    QVERIFY(leap);
}

void Tst_solarlunar::roundTripAndDayOne()
{
    // Every day of 1909-2095: solar -> lunar -> solar is the same day, days of
    // a month count up from 1, and every month has its day 1.
    Calendar c;
    const int first = DayNumber({1909, 1, 1});
    const int last = DayNumber({2096, 1, 1});
    // Seeds prev with the day before the span, so the first day is checked against a real
    // predecessor.
    LunarDay prev = c.solarToLunar(first - 1);
    int months = 0;
    for (int n = first; n < last; ++n) {
        const LunarDay l = c.solarToLunar(n);
        // The leap flag counts as part of the month: a leap month that follows its ordinary twin
        // starts a new month.
        const bool sameMonth = l.year == prev.year && l.month == prev.month && l.leap == prev.leap;
        if (sameMonth ? l.day != prev.day + 1 : l.day != 1)
            QFAIL(qPrintable(QStringLiteral("%1 is lunar day %2").arg(dayText(n)).arg(l.day)));
        if (!sameMonth) {
            ++months;
            // A month must end on day 30 if it is large and on day 29 if it is not.
            if (prev.day != (prev.large ? 30 : 29))
                QFAIL(qPrintable(QStringLiteral("the month before %1 ends on day %2").arg(dayText(n)).arg(prev.day)));
        }
        // lunarToSolar returns an empty optional when the lunar date has no solar day.
        const std::optional<int> back = c.lunarToSolar(l.year, l.month, l.day, l.leap);
        if (!back || *back != n)
            QFAIL(qPrintable(QStringLiteral("%1 -> %2-%3-%4%5 -> %6")
                                 .arg(dayText(n))
                                 .arg(l.year)
                                 .arg(l.month)
                                 .arg(l.day)
                                 .arg(l.leap ? QStringLiteral("L") : QString())
                                 .arg(back ? dayText(*back) : QStringLiteral("none"))));
        prev = l;
    }
    // 187 years at about 12.37 lunar months a year come to about 2313 months, so fewer than 2300
    // means months were merged.
    QVERIFY(months > 2300);
}

void Tst_solarlunar::truncatedMomentLosesDayOne_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("dayOne");
    QTest::addColumn<QString>("truncatedDayOneIs");
    // 2012-06-20 00:00 computed: published 5th month starts 2012-06-20.
    QTest::newRow("2012 5th month") << 2012 << 5 << "2012-06-20" << "2012-05-02";
    QTest::newRow("2015 7th month") << 2015 << 7 << "2015-08-15" << "2015-07-02";
}

void Tst_solarlunar::truncatedMomentLosesDayOne()
{
    // A new moon computed at 00:00 whose moment truncation puts at 23:59 the
    // day before: the month has no day 1 and none of its days converts.
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, dayOne);
    QFETCH(QString, truncatedDayOneIs);

    Calendar truncated(MomentRule::Truncated);
    const std::optional<int> lost = truncated.lunarToSolar(year, month, 1, false);
    QVERIFY(!lost);
    QVERIFY(!truncated.lunarToSolar(year, month, 15, false));
    // Reads the expected text by position: year in characters 0-3, month in 5-6 and day in 8-9.
    const int day = DayNumber({dayOne.left(4).toInt(), dayOne.mid(5, 2).toInt(), dayOne.mid(8, 2).toInt()});
    const LunarDay t = truncated.solarToLunar(day);
    // Under the truncated rule the month has already started the day before, so this day is read
    // as its day 2.
    QCOMPARE(text({t.year, t.month, t.day}), truncatedDayOneIs);

    Calendar counted;
    const LunarDay l = counted.solarToLunar(day);
    // Copies l.large into the expected value, so only year, month, day and leap are compared.
    QCOMPARE(l, (LunarDay {year, month, 1, false, l.large}));
    // Both rows have month above 1, so month - 1 is the previous month of the same lunar year.
    QCOMPARE(counted.solarToLunar(day - 1).month, month - 1);
    const QString lunar = text({year, month, 1});
    // TSolarLunar agrees with the default-constructed Calendar here, and day 15 lies 14 days after
    // day 1.
    QCOMPARE(toSolar(lunar, false), dayOne);
    QCOMPARE(toLunar(dayOne), lunar);
    QCOMPARE(toSolar(text({year, month, 15}), false), dayText(day + 14));
}

void Tst_solarlunar::textRules()
{
    // Constructing with a date fills in both the solar and the lunar text.
    TSolarLunar sl(QDate(2004, 4, 8));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-19"));

    // Not 10 characters: the other date is cleared, the text kept.
    sl.setSolarDate(QStringLiteral("2004-4-8"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-4-8"));
    QCOMPARE(sl.LunarDate(), QString());
    sl.setSolarDate(QStringLiteral("2004-03-03"));
    sl.setLunarDate(QStringLiteral("2004-02-1"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-1"));
    QCOMPARE(sl.SolarDate(), QString());
    // Empty lunar text also leaves the solar side empty.
    sl.setLunarDate(QString());
    QCOMPARE(sl.SolarDate(), QString());

    // Read by position: any separators.
    sl.setSolarDate(QStringLiteral("2004/03/03"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-13"));
    sl.setLunarDate(QStringLiteral("2004.02.13"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-03-03"));
    // After a successful conversion the lunar text comes back with dashes, whatever separators
    // were given.
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-13"));

    // 10 characters that are no date give "0000-00-00" on the other side.
    const char* const notDates[] = {"2004-13-01", "2004-00-10", "20a4-03-03", "2004-03-00", "2004-03-32", "          "};
    for (const char* t : notDates) {
        sl.setSolarDate(QString::fromLatin1(t));
        QCOMPARE(sl.LunarDate(), QStringLiteral("0000-00-00"));
        QVERIFY(!sl.IntercalaryMoon());
    }
    const char* const notLunar[] = {"2004-13-01", "2004-00-10", "abcd-01-01", "2004-01-x1"};
    for (const char* t : notLunar) {
        sl.setLunarDate(QString::fromLatin1(t));
        QCOMPARE(sl.SolarDate(), QStringLiteral("0000-00-00"));
        // A lunar text that cannot be read also replaces the lunar text itself with zeros.
        QCOMPARE(sl.LunarDate(), QStringLiteral("0000-00-00"));
    }
    // A lunar month that cannot be found gives "0000-00-00" as well.
    sl.setLunarDate(QStringLiteral("1908-09-05"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("0000-00-00"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("0000-00-00"));
}

void Tst_solarlunar::leapRequestAndOverlongDay()
{
    TSolarLunar sl(QDate(2004, 3, 3));
    sl.setLunarDate(QStringLiteral("2004-02-19"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-03-09"));
    QVERIFY(!sl.IntercalaryMoon());
    // Setting the request converts the current lunar text again.
    sl.setIntercalaryMoon(true);
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-04-08"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-19"));
    QVERIFY(sl.IntercalaryMoon());
    // The leap 2nd month of 2004 has 29 days, so it is not large.
    QVERIFY(!sl.LargeMonthBool());
    sl.setIntercalaryMoon(false);
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-03-09"));
    QVERIFY(sl.LargeMonthBool());

    // The leap 2nd month of 2004 has 29 days: its day 30 is the 3rd month's 1st.
    sl.setLunarDate(QStringLiteral("2004-02-30"));
    sl.setIntercalaryMoon(true);
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-04-19"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-03-01"));
    // A day beyond the month's length rolls into the next month, and the leap flag is cleared.
    QVERIFY(!sl.IntercalaryMoon());
    // Ordinary 2nd month: 30 days, day 30 exists.
    sl.setLunarDate(QStringLiteral("2004-02-30"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-03-20"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-30"));
    // Day 30 of the 29-day 4th month of 2024, and day 31 of the 30-day 2nd.
    sl.setLunarDate(QStringLiteral("2024-04-30"));
    // The 4th month of 2024 has 29 days, so its day 30 becomes 2024-05-01.
    QCOMPARE(sl.LunarDate(), QStringLiteral("2024-05-01"));
    sl.setLunarDate(QStringLiteral("2024-02-31"));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2024-04-09"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2024-03-01"));
}

void Tst_solarlunar::creationSetsToday()
{
    TSolarLunar sl(QDate(2004, 4, 8));
    QCOMPARE(sl.SolarDate(), QStringLiteral("2004-04-08"));
    QCOMPARE(sl.LunarDate(), QStringLiteral("2004-02-19"));
    // The fixed-date constructor also sets the leap flag for that day.
    QVERIFY(sl.IntercalaryMoon());

    TSolarLunar now;
    QCOMPARE(now.SolarDate(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Only the length is checked, because the lunar date of the current day is not fixed.
    QCOMPARE(now.LunarDate().size(), 10);
}

void Tst_solarlunar::calcYBirthDay_data()
{
    // bEm selects how the birthday is read: sol for a solar birthday and lun for a lunar one.
    // Every row expects nai to be today's year minus the birth year plus one, for example 2024 -
    // 1980 + 1 = 45, or 0 when the text holds no four-digit year.
    QTest::addColumn<QString>("birthDay");
    QTest::addColumn<QString>("bEm");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("has");
    QTest::addColumn<QString>("yBirthDay");
    QTest::addColumn<int>("nai");
    const QString sol = QStringLiteral("양");
    const QString lun = QStringLiteral("음");
    QTest::newRow("solar") << "1980-05-17" << sol << QDate(2024, 8, 1) << true << "2024-05-17" << 45;
    QTest::newRow("solar 29 Feb in a common year")
        << "1988-02-29" << sol << QDate(2023, 1, 1) << true << "2023-02-29" << 36;
    QTest::newRow("lunar") << "1975-08-15" << lun << QDate(2024, 3, 1) << true << "2024-09-17" << 50;
    // 2020 has a leap 4th month; lunar 04-10 is taken from the ordinary month, 2020-05-02.
    QTest::newRow("lunar, leap month in the current year (ordinary month taken)")
        << "1990-04-10" << lun << QDate(2020, 6, 1) << true << "2020-05-02" << 31;
    QTest::newRow("lunar, leap 2nd month of 2023") << "1990-02-15" << lun << QDate(2023, 1, 1) << true
                                                    << "2023-03-06" << 34;
    // Lunar 2024-12-15 would fall in 2025 (see the 2024-12-15 row of lunarToSolar_data), so the
    // 12-15 of the previous lunar year, 2024-01-25, is given.
    QTest::newRow("lunar 12th month past the year end: previous lunar year")
        << "1980-12-15" << lun << QDate(2024, 6, 1) << true << "2024-01-25" << 45;
    // Lunar 2024-12-01 is still in 2024 (31 December), so the current lunar year is kept.
    QTest::newRow("lunar 12th month falling on 31 December stays")
        << "1990-12-01" << lun << QDate(2024, 6, 1) << true << "2024-12-31" << 35;
    QTest::newRow("lunar 12th month past the year end, 2025") << "1990-12-10" << lun << QDate(2025, 6, 1) << true
                                                               << "2025-01-09" << 36;
    // With an empty or unrecognised flag there is no birthday date, but nai is still derived from
    // the year.
    QTest::newRow("other flag") << "1980-05-17" << "" << QDate(2024, 8, 1) << false << "" << 45;
    QTest::newRow("other flag, text") << "1980-05-17" << "?" << QDate(2024, 8, 1) << false << "" << 45;
    // A birthday shorter than ten characters gives no date, yet its first four characters still
    // yield nai.
    QTest::newRow("short birthday") << "1980-5-7" << sol << QDate(2024, 8, 1) << false << "" << 45;
    QTest::newRow("short birthday, no year") << "80" << lun << QDate(2024, 8, 1) << false << "" << 0;
    QTest::newRow("empty birthday") << "" << lun << QDate(2024, 8, 1) << false << "" << 0;
}

void Tst_solarlunar::calcYBirthDay()
{
    QFETCH(QString, birthDay);
    QFETCH(QString, bEm);
    QFETCH(QDate, today);
    QFETCH(bool, has);
    QFETCH(QString, yBirthDay);
    QFETCH(int, nai);
    // Each row checks all three results: hasYBirthDay, yBirthDay and nai.
    const YBirthDayResult r = CalcYBirthDay(birthDay, bEm, today);
    QCOMPARE(r.hasYBirthDay, has);
    QCOMPARE(r.yBirthDay, yBirthDay);
    QCOMPARE(r.nai, nai);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(Tst_solarlunar)
#include "tst_solarlunar.moc"
