#pragma once
// Setting the computer clock from an SNTP time server at login.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// Sends one 48-byte client request to host:port and waits at most timeoutMs for
// the answer while the event loop keeps running (windows keep painting).
// Returns the server's transmit time, or nullopt when the host cannot be looked
// up or the answer is missing, short, not a server answer, from an
// unsynchronised server, not an answer to our request or has no transmit time.
// A host name (not an address) is looked up first, for at most 2 s more.
// Never throws; every error ends in nullopt.
std::optional<QDateTime> QuerySntp(const QString& host, quint16 port = 123, int timeoutMs = 500);

// Where the clock gets set; the tests put a recording fake here.
class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual bool setTime(const QDateTime& time) = 0;
    // What the clock reads now.
    virtual QDateTime now() const { return QDateTime::currentDateTimeUtc(); }
};

// The operating system's real-time clock (clock_settime). Without the right to
// set the clock (CAP_SYS_TIME) it returns false and changes nothing.
class OsSystemClock : public SystemClock {
public:
    bool setTime(const QDateTime& time) override;
};

// The day this program was built: no correct clock reads earlier.
QDate ProgramBuildDate();

// What an answer must satisfy before it sets the clock. An unauthenticated
// UDP answer (or a server gone wrong) must not move the clock to 1999 or
// 2100, which would spoil every date the program stores.
struct ClockPolicy {
    // Answers outside [earliest, latest] are refused.
    QDateTime earliest; // default: the build date
    QDateTime latest; // default: 20 years after the build date
    // A step larger than this (either way) is made only when confirmStep
    // agrees; without confirmStep it is refused.
    qint64 maxStepSeconds = 600;
    std::function<bool(const QDateTime& clockTime, const QDateTime& serverTime)> confirmStep;

    // The build-date window and the given limit, without confirmation.
    static ClockPolicy standard(qint64 maxStepSeconds = 600);
};

enum class ClockSync {
    Set, // the clock was set
    NoAnswer, // no usable answer from the server
    Implausible, // the answer lies outside the policy's window
    StepRefused, // the step was too large and not confirmed
    SetFailed, // the clock refused the new time (no right to set it)
};

// Queries the server and sets the clock only on a valid answer within the
// policy. Never throws.
ClockSync SyncClock(const QString& host, SystemClock& clock, const ClockPolicy& policy, quint16 port = 123,
    int timeoutMs = 500);
// The same with ClockPolicy::standard(); true when the clock was set.
bool SyncClock(const QString& host, SystemClock& clock, quint16 port = 123, int timeoutMs = 500);
