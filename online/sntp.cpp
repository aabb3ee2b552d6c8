/*
 * Asks an SNTP server for the time and sets the system clock only when the answer passes a
 * plausibility policy. QuerySntp resolves the host, sends one client packet carrying a random
 * 64-bit nonce, and runs a local event loop until a datagram from the server arrives or the
 * deadline passes. parseReply checks that datagram and converts its transmit timestamp to UTC.
 * SyncClock tests the result against the policy window and step limit before handing it to a
 * SystemClock. ProgramBuildDate supplies the default window.
 */
#include "online/sntp.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <ctime>
#include <limits>

namespace {

constexpr int PacketSize = 48;
constexpr int LookupTimeoutMs = 2000;
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr qint64 NtpToUnixSeconds = 2208988800LL;

// Runs the event loop until the host name is resolved or the lookup gives up.
std::optional<QHostAddress> resolve(const QString& host)
{
    QHostAddress literal;
    // A literal IPv4 or IPv6 address is used as it stands, with no lookup.
    if (literal.setAddress(host))
        return literal;
    if (host.trimmed().isEmpty())
        return std::nullopt;

    QEventLoop loop;
    // The callback is bound to this local object. It is destroyed on return, so a lookup finishing
    // after the timeout cannot call into the dead locals.
    QObject context;
    std::optional<QHostAddress> found;
    bool done = false;
    const int id = QHostInfo::lookupHost(host, &context, [&](const QHostInfo& info) {
        done = true;
        if (info.error() == QHostInfo::NoError) {
            const auto addresses = info.addresses();
            for (const QHostAddress& a : addresses) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    found = a;
                    break;
                }
            }
            // When no IPv4 address is present, the first address of any family is taken.
            if (!found && !addresses.isEmpty())
                found = addresses.first();
        }
        loop.quit();
    });
    // If the callback has already run, the loop is never entered.
    if (!done) {
        QTimer::singleShot(LookupTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        QHostInfo::abortHostLookup(id);
    return found;
}

// Reads a server answer; nullopt for anything that is not a usable answer to
// the request carrying `nonce` in its transmit field.
std::optional<QDateTime> parseReply(const QByteArray& data, quint64 nonce)
{
    if (data.size() < PacketSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    // The first byte packs the leap indicator in the top two bits, the version in the next three
    // and the mode in the low three.
    const int leap = p[0] >> 6;
    const int version = (p[0] >> 3) & 0x7;
    const int mode = p[0] & 0x7;
    const int stratum = p[1];
    // Mode 4 marks a server answer.
    if (mode != 4 || version < 1 || version > 4)
        return std::nullopt;
    if (leap == 3 || stratum == 0 || stratum > 15)
        return std::nullopt; // unsynchronised server or kiss-o'-death
    // The originate field at byte 24 must echo the nonce written at byte 40 of the request.
    if (qFromBigEndian<quint64>(p + 24) != nonce)
        return std::nullopt; // not an answer to our request
    // The transmit timestamp is 32-bit seconds at byte 40 followed by a 32-bit fraction at byte
    // 44.
    const quint32 seconds = qFromBigEndian<quint32>(p + 40);
    const quint32 fraction = qFromBigEndian<quint32>(p + 44);
    if (seconds == 0 && fraction == 0)
        return std::nullopt;
    // Times with the top bit clear lie in era 1 (from 2036-02-07 on).
    qint64 unixSeconds = qint64(seconds) - NtpToUnixSeconds;
    // For example, seconds 0x00000001 has its top bit clear: 1 - 2208988800 + 4294967296 gives
    // 2085978497 Unix seconds.
    if ((seconds & 0x80000000u) == 0)
        unixSeconds += qint64(1) << 32;
    // The fraction is scaled to milliseconds; a fraction of 0x80000000 gives (2147483648*1000)>>32
    // = 500 ms.
    const qint64 ms = unixSeconds * 1000 + ((qint64(fraction) * 1000) >> 32);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

std::optional<QDateTime> QuerySntp(const QString& host, quint16 port, int timeoutMs)
{
    const std::optional<QHostAddress> server = resolve(host);
    // Port 0 is refused as well as an unresolved host.
    if (!server || port == 0)
        return std::nullopt;

    QUdpSocket socket;
    const bool v6 = server->protocol() == QAbstractSocket::IPv6Protocol;
    // Binds an ephemeral local port on the wildcard address of the server's address family.
    if (!socket.bind(v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4), 0))
        return std::nullopt;

    // LI 0, version 4, mode 3 (client); a random transmit field that the server
    // must echo as the originate time.
    QByteArray request(PacketSize, '\0');
    request[0] = char(0x23);
    quint64 nonce = 0;
    // Zero is excluded because a reply whose originate field is all zeros would otherwise match
    // the nonce.
    while (nonce == 0)
        nonce = QRandomGenerator::system()->generate64();
    qToBigEndian<quint64>(nonce, request.data() + 40);
    // A failed or partial send ends with nullopt.
    if (socket.writeDatagram(request, *server, port) != PacketSize)
        return std::nullopt;

    // A negative timeout counts as zero. One deadline covers every wait, so stray datagrams cannot
    // stretch it.
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Either a datagram or the timer ends each loop.exec(), and the loop then checks again.
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    for (;;) {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            // Both the address and the port must match; IPv4-mapped IPv6 addresses compare equal
            // to their IPv4 form.
            const bool fromServer = d.senderPort() == port
                && d.senderAddress().isEqual(*server, QHostAddress::ConvertV4MappedToIPv4);
            if (fromServer)
                return parseReply(d.data(), nonce);
            // Stray datagrams from elsewhere are ignored.
        }
        if (deadline.hasExpired())
            return std::nullopt;
        // At least 1 ms, so the timer still starts when the deadline has nearly run out.
        timer.start(int(qMax<qint64>(deadline.remainingTime(), 1)));
        loop.exec();
    }
}

bool OsSystemClock::setTime(const QDateTime& time)
{
    if (!time.isValid())
        return false;
    const qint64 ms = time.toMSecsSinceEpoch();
    timespec ts {};
    // For example, ms 1500 gives tv_sec 1 and tv_nsec 500000000.
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long((ms % 1000) * 1000000);
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

QDate ProgramBuildDate()
{
    // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
    const QString text = QString::fromLatin1(__DATE__).simplified();
    // simplified collapses the double blank before a one-digit day so that the "d" format matches.
    const QDate date = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
    // When parsing fails, a fixed fallback date is used instead.
    return date.isValid() ? date : QDate(2026, 1, 1);
}

ClockPolicy ClockPolicy::standard(qint64 maxStepSeconds)
{
    ClockPolicy policy;
    // The window starts at midnight UTC on the build day.
    const QDateTime built(ProgramBuildDate(), QTime(0, 0), Qt::UTC);
    policy.earliest = built;
    policy.latest = built.addYears(20);
    policy.maxStepSeconds = maxStepSeconds;
    return policy;
}

ClockSync SyncClock(
    const QString& host, SystemClock& clock, const ClockPolicy& policy, quint16 port, int timeoutMs)
{
    const std::optional<QDateTime> answer = QuerySntp(host, port, timeoutMs);
    if (!answer)
        return ClockSync::NoAnswer;
    QElapsedTimer sinceAnswer;
    // Started as soon as the answer arrives, so the checks and any time confirmStep takes are
    // added to the time set.
    sinceAnswer.start();
    // Only window bounds missing from the caller's policy are filled in; maxStepSeconds and
    // confirmStep stay the caller's.
    const ClockPolicy standard = ClockPolicy::standard(policy.maxStepSeconds);
    const QDateTime earliest = policy.earliest.isValid() ? policy.earliest : standard.earliest;
    const QDateTime latest = policy.latest.isValid() ? policy.latest : standard.latest;
    if (*answer < earliest || *answer > latest)
        return ClockSync::Implausible;
    const QDateTime current = clock.now();
    const qint64 stepMs
        = current.isValid() ? qAbs(current.msecsTo(*answer)) : std::numeric_limits<qint64>::max();
    // A negative limit counts as zero, and a step exactly equal to the limit passes.
    if (stepMs > qMax<qint64>(policy.maxStepSeconds, 0) * 1000) {
        if (!policy.confirmStep || !policy.confirmStep(current, *answer))
            return ClockSync::StepRefused;
    }
    // The time spent asking is added, so the clock gets the time of now.
    return clock.setTime(answer->addMSecs(sinceAnswer.elapsed())) ? ClockSync::Set : ClockSync::SetFailed;
}

bool SyncClock(const QString& host, SystemClock& clock, quint16 port, int timeoutMs)
{
    // Every result other than Set becomes false.
    return SyncClock(host, clock, ClockPolicy::standard(), port, timeoutMs) == ClockSync::Set;
}
