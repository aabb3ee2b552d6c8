#pragma once
// Setting the computer clock from an SNTP time server at login.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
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
};

// The operating system's real-time clock (clock_settime). Without the right to
// set the clock (CAP_SYS_TIME) it returns false and changes nothing.
class OsSystemClock : public SystemClock {
public:
    bool setTime(const QDateTime& time) override;
};

// Queries the server and sets the clock only on a valid answer. Returns true
// when the clock was set.
bool SyncClock(const QString& host, SystemClock& clock, quint16 port = 123, int timeoutMs = 500);
