// Speed of the solar/lunar calendar: conversions per second both ways over
// dates of 1930-2030, this year's lunar birthday per second, the slowest single
// conversion. Prints figures; asserts nothing.
//
//   bench_solarlunar [--count N]
//   bench_solarlunar --scan FROM TO
//
// --scan compares, for every day and every lunar date of the years FROM..TO-1,
// the new-moon moment taken from the counted steps with the one truncated from
// the search's double, and lists the months left without a day 1.

#include "benchutil.h"

#include "members/solarlunar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <random>

using namespace solarlunar_internal;

namespace {

// The day number is converted back to a calendar date with DateOfDay and printed as zero-padded
// yyyy-mm-dd.
QString dateText(int dayNumber)
{
    const Date d = DateOfDay(dayNumber);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

// A leap month is marked by appending " leap", so a leap and a plain month with the same number
// print differently.
QString lunarText(const LunarDay& l)
{
    return QStringLiteral("%1-%2-%3%4")
        .arg(l.year, 4, 10, QLatin1Char('0'))
        .arg(l.month, 2, 10, QLatin1Char('0'))
        .arg(l.day, 2, 10, QLatin1Char('0'))
        .arg(l.leap ? QStringLiteral(" leap") : QString());
}

// Holds the throughput plus the mean and the slowest single call, both in microseconds.
struct Rate {
    double perSecond = 0;
    double meanUs = 0;
    double worstUs = 0;
};

// Runs every item once, timing each; per second from the total.
template <class Fn> Rate measure(int count, Fn&& fn)
{
    QElapsedTimer total;
    double worst = 0;
    total.start();
    // The total timer also covers the creation of each per-item timer, so perSecond slightly
    // understates the bare function. For example, 20000 items in 40000 us give 500000 per second
    // and a mean of 2 us.
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        fn(i);
        worst = std::max(worst, static_cast<double>(one.nsecsElapsed()) / 1e3);
    }
    const double us = static_cast<double>(total.nsecsElapsed()) / 1e3;
    return {count / (us / 1e6), us / count, worst};
}

void printRate(const QString& label, const Rate& r)
{
    out() << label.leftJustified(52) << QStringLiteral("%1 /s  mean %2 us  worst %3 us")
                                            .arg(r.perSecond, 0, 'f', 0)
                                            .arg(r.meanUs, 0, 'f', 1)
                                            .arg(r.worstUs, 0, 'f', 1)
          << Qt::endl;
}

int runBench(int count)
{
    // The fixed seed gives the same inputs on every run. All inputs are drawn and formatted before
    // any timing, so the random generator and string building stay out of the figures.
    std::mt19937 rng(20240601);
    const int from = DayNumber({1930, 1, 1});
    // The upper bound is 1 January 2031 and exclusive, and anyDay stops at to - 1, so every day of
    // 1930 through 2030 can be drawn.
    const int to = DayNumber({2031, 1, 1});
    std::uniform_int_distribution<int> anyDay(from, to - 1);
    std::uniform_int_distribution<int> anyYear(1930, 2030);
    std::uniform_int_distribution<int> anyMonth(1, 12);
    // Lunar days are limited to 1-29, and every conversion below asks for a non-leap month.
    std::uniform_int_distribution<int> anyDayOfMonth(1, 29);

    std::vector<int> days(count);
    for (int& d : days)
        d = anyDay(rng);
    struct Lunar {
        int year, month, day;
    };
    std::vector<Lunar> lunar(count);
    for (Lunar& l : lunar)
        l = {anyYear(rng), anyMonth(rng), anyDayOfMonth(rng)};
    std::vector<QString> dayTexts;
    std::vector<QString> lunarTexts;
    std::vector<QString> birthDays;
    for (int i = 0; i < count; ++i) {
        dayTexts.push_back(dateText(days[i]));
        // Unlike dateText, the year is not padded; years 1930-2030 already have four digits.
        lunarTexts.push_back(QStringLiteral("%1-%2-%3")
                                 .arg(lunar[i].year)
                                 .arg(lunar[i].month, 2, 10, QLatin1Char('0'))
                                 .arg(lunar[i].day, 2, 10, QLatin1Char('0')));
        // The birthday year is a separate draw minus 40, giving 1890-1990, combined with the lunar
        // month and day of the same index. This extra draw per item is part of the fixed sequence,
        // so reordering these lines changes the inputs.
        birthDays.push_back(QStringLiteral("%1-%2-%3")
                                .arg(anyYear(rng) - 40)
                                .arg(lunar[i].month, 2, 10, QLatin1Char('0'))
                                .arg(lunar[i].day, 2, 10, QLatin1Char('0')));
    }

    out() << "Dates: " << count << " random days / lunar dates of 1930-2030" << Qt::endl;

    // Cold: a new calendar per conversion, nothing remembered from earlier ones.
    // The worst single conversion is also given as its count of elongation
    // evaluations, which does not depend on the machine's load.
    std::uint64_t evaluations = 0;
    // Both counters accumulate over one measure call. printEvaluations must run after each cold
    // loop so the next direction starts from zero.
    std::uint64_t most = 0;
    auto printEvaluations = [&] {
        // The mean is the total evaluation count divided by count. most is the largest count seen
        // in any single conversion.
        out() << QStringLiteral("  elongation evaluations per conversion: mean %1, most %2")
                     .arg(static_cast<double>(evaluations) / count, 0, 'f', 1)
                     .arg(most)
              << Qt::endl;
        evaluations = 0;
        most = 0;
    };
    printRate(QStringLiteral("solar->lunar, cold calendar"), measure(count, [&](int i) {
        // A fresh Calendar per call means nothing cached from earlier conversions can help.
        Calendar c;
        c.solarToLunar(days[i]);
        evaluations += c.evaluations();
        most = std::max(most, c.evaluations());
    }));
    printEvaluations();
    printRate(QStringLiteral("lunar->solar, cold calendar"), measure(count, [&](int i) {
        Calendar c;
        c.lunarToSolar(lunar[i].year, lunar[i].month, lunar[i].day, false);
        evaluations += c.evaluations();
        most = std::max(most, c.evaluations());
    }));
    printEvaluations();

    // Through the component's text interface (one calendar per thread).
    TSolarLunar sl(QDate(2024, 6, 1));
    printRate(QStringLiteral("TSolarLunar SolarDate (solar->lunar)"),
        measure(count, [&](int i) { sl.setSolarDate(dayTexts[i]); }));
    printRate(QStringLiteral("TSolarLunar LunarDate (lunar->solar->lunar)"),
        measure(count, [&](int i) { sl.setLunarDate(lunarTexts[i]); }));

    // The yearly refresh: every lunar birthday for one current year.
    const QString lunarFlag = QStringLiteral("음");
    // A fixed "today" keeps the birthday figures independent of the date the benchmark is run.
    const QDate today(2024, 6, 1);
    printRate(QStringLiteral("CalcYBirthDay \"음\" (one current year)"),
        measure(count, [&](int i) { CalcYBirthDay(birthDays[i], lunarFlag, today); }));
    const QString solarFlag = QStringLiteral("양");
    // The same birthday strings with the solar flag serve as a comparison against the lunar path.
    printRate(QStringLiteral("CalcYBirthDay \"양\""),
        measure(count, [&](int i) { CalcYBirthDay(birthDays[i], solarFlag, today); }));
    return 0;
}

int runScan(int fromYear, int toYear)
{
    // Two calendars differing only in their moment rule are compared day by day.
    Calendar counted(MomentRule::Counted);
    Calendar truncated(MomentRule::Truncated);
    const int from = DayNumber({fromYear, 1, 1});
    const int to = DayNumber({toYear, 1, 1});

    long moments = 0;
    long momentsDiffer = 0;
    long days = 0;
    long daysDiffer = 0;
    QStringList differingMonths;
    // The previous-day state starts at the day before the range, so a month change on its first
    // day is also caught.
    LunarDay prevC = counted.solarToLunar(from - 1);
    LunarDay prevT = truncated.solarToLunar(from - 1);
    for (int n = from; n < to; ++n) {
        const NewMoons a = counted.newMoons(n);
        const NewMoons b = truncated.newMoons(n);
        ++moments;
        // A day counts once if either its previous or its next new moon differs between the two
        // rules.
        if (a.previous != b.previous || a.next != b.next)
            ++momentsDiffer;
        const LunarDay c = counted.solarToLunar(n);
        const LunarDay t = truncated.solarToLunar(n);
        ++days;
        if (!(c == t)) {
            ++daysDiffer;
            // The first seven characters give "yyyy-mm". The contains check lists each solar month
            // once, in the order differences first appear.
            const QString m = dateText(n).left(7);
            if (!differingMonths.contains(m))
                differingMonths << m;
        }
        // A new lunar month begins when the month number or the leap flag changes from the
        // previous day. If that day is not day 1, the month was entered without a day 1 and is
        // reported.
        const bool newC = c.month != prevC.month || c.leap != prevC.leap;
        const bool newT = t.month != prevT.month || t.leap != prevT.leap;
        if (newC && c.day != 1)
            out() << "counted:   no day 1, " << dateText(n) << " is " << lunarText(c) << Qt::endl;
        if (newT && t.day != 1)
            out() << "truncated: no day 1, " << dateText(n) << " is " << lunarText(t) << Qt::endl;
        prevC = c;
        prevT = t;
    }
    out() << "solar days " << days << ": new-moon moments differ on " << momentsDiffer << " of " << moments
          << ", lunar dates differ on " << daysDiffer << " (solar months " << differingMonths.join(QLatin1Char(' '))
          << ")" << Qt::endl;

    long texts = 0;
    long textsDiffer = 0;
    long failC = 0;
    long failT = 0;
    // The second pass asks for every year, month, leap request and day 1-30, which is 12 × 2 × 30
    // = 720 lookups per year.
    for (int y = fromYear; y < toYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (bool leap : {false, true}) {
                for (int d = 1; d <= 30; ++d) {
                    const std::optional<int> c = counted.lunarToSolar(y, m, d, leap);
                    const std::optional<int> t = truncated.lunarToSolar(y, m, d, leap);
                    ++texts;
                    failC += !c;
                    failT += !t;
                    // Comparing the optionals counts both-missing as equal and one-missing as
                    // different. Only day-1 differences are printed, to keep the output short.
                    if (c != t) {
                        ++textsDiffer;
                        if (d == 1)
                            out() << QStringLiteral("lunar %1-%2-01%3: counted %4, truncated %5")
                                         .arg(y)
                                         .arg(m, 2, 10, QLatin1Char('0'))
                                         .arg(leap ? QStringLiteral(" (leap requested)") : QString())
                                         .arg(c ? dateText(*c) : QStringLiteral("0000-00-00"))
                                         .arg(t ? dateText(*t) : QStringLiteral("0000-00-00"))
                                  << Qt::endl;
                    }
                    // A missing month is reported only for its non-leap day 1, so day 30 and leap
                    // requests that find nothing add to the totals without printing.
                    if (d == 1 && !leap && !c)
                        out() << QStringLiteral("counted:   lunar %1-%2 not found").arg(y).arg(m, 2, 10, QLatin1Char('0'))
                              << Qt::endl;
                    if (d == 1 && !leap && !t)
                        out() << QStringLiteral("truncated: lunar %1-%2 not found").arg(y).arg(m, 2, 10, QLatin1Char('0'))
                              << Qt::endl;
                }
            }
        }
    }
    out() << "lunar dates " << texts << " (every year, month, leap request, day 1-30): results differ on "
          << textsDiffer << ", not found: counted " << failC << ", truncated " << failT << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // indexOf gives -1 when the flag is absent, and requiring an index above 0 skips the program
    // name. Both years must follow the flag, or the normal benchmark runs instead.
    const int scan = static_cast<int>(args.indexOf(QStringLiteral("--scan")));
    if (scan > 0 && scan + 2 < args.size())
        return runScan(args.at(scan + 1).toInt(), args.at(scan + 2).toInt());
    int count = 20000;
    const int c = static_cast<int>(args.indexOf(QStringLiteral("--count")));
    // A non-numeric or non-positive count reads as 0 or below and is raised to 1.
    if (c > 0 && c + 1 < args.size())
        count = std::max(1, args.at(c + 1).toInt());
    return runBench(count);
}
