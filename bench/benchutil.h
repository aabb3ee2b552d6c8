/*
 * Times repeated work, reduces the samples to min, median and max in milliseconds, and prints them
 * as aligned text lines on one shared standard-output stream.
 */
#pragma once
// Small helpers of the benchmarks: repeated timing with min/median and plain
// text output.

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

struct Timing {
    double min = 0;
    double median = 0;
    double max = 0;
};

// Runs `work` `runs` times; milliseconds of each run.
inline Timing timeRuns(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    // The median is the element at size/2 of the sorted samples, which is the upper middle one for
    // an even count: runs of 4, 1, 3 and 2 ms give a median of 3. Zero runs give all zeros.
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

// Takes the vector by value, so sorting leaves the caller's samples as they were; a failed-start
// list with no samples gives all zeros.
inline Timing fromSamples(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

inline QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

inline void printTiming(const QString& label, const Timing& t)
{
    // Labels are padded to 46 characters so the figures line up; each value shows one decimal.
    out() << label.leftJustified(46) << QStringLiteral("min %1 ms  median %2 ms  max %3 ms")
                                            .arg(t.min, 0, 'f', 1)
                                            .arg(t.median, 0, 'f', 1)
                                            .arg(t.max, 0, 'f', 1)
          << Qt::endl;
}
