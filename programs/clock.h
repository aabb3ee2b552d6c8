#pragma once
// Where the programs and check-in services take "today" and "now" from. The
// program runs on the computer's clock; tests stand on a chosen moment (the
// last day of a period, 18:01 in the evening).

#include <QDate>
#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

// The computer's local time.
class LocalClock : public Clock {
public:
    QDateTime now() const override;
};

// A clock that shows what it is set to.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& moment = QDateTime::currentDateTime())
        : m_now(moment)
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& moment) { m_now = moment; }
    void set(const QDate& day, const QTime& time = QTime(12, 0)) { m_now = QDateTime(day, time); }

private:
    QDateTime m_now;
};

// The clock the windows use unless they are given another one.
Clock& ProgramClock();
// Replaces the program's clock (not owned); nullptr goes back to LocalClock.
void SetProgramClock(Clock* clock);
