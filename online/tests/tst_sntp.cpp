/*
 * Tests the SNTP client against a local UDP responder that can be told to answer correctly,
 * wrongly or not at all. Each test starts an SntpResponder on a free localhost port and points
 * QuerySntp or SyncClock at that port. It then checks both the returned result and the raw
 * requests the responder recorded. The SyncClock tests pass a RecordingClock, which logs every
 * setTime call and can pretend to read any time, so they can see whether and how the clock would
 * be set without touching the real one.
 */
#include "online/sntp.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

// NTP counts seconds from 1900 and Unix from 1970; adding this turns Unix seconds into NTP
// seconds.
constexpr qint64 NtpToUnixSeconds = 2208988800LL;

// How the test's time server answers a request.
enum class Answer {
    Valid,
    Short, // 40 bytes
    Silent, // no answer at all
    ClientMode, // mode 3 instead of 4
    ZeroTransmit, // transmit time all zero
    Unsynchronised, // leap indicator 3
    KissOfDeath, // stratum 0
    WrongOriginate, // does not echo the request's transmit field
};

// Replies only from its readyRead handler, so an answer is sent only while the event loop runs, as
// it does during QuerySntp's wait.
class SntpResponder : public QObject {
public:
    SntpResponder()
    {
        // Port 0 lets the system choose a free port, which port() reads back for the client.
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&socket, &QUdpSocket::readyRead, this, [this] { answer(); });
    }
    quint16 port() const { return socket.localPort(); }

    // Set by each test before the query and read again for every datagram.
    Answer mode = Answer::Valid;
    QDateTime serverTime;
    // Every datagram received, even ones too short to answer, so tests can count the client's
    // requests.
    QList<QByteArray> requests;

private:
    // Drains all pending datagrams, records each one, and builds a 48-byte reply shaped by mode.
    void answer()
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            requests.append(d.data());
            // Silent mode and requests under 48 bytes get no reply, though they were still
            // recorded above.
            if (mode == Answer::Silent || d.data().size() < 48)
                continue;
            QByteArray reply(48, '\0');
            const int leap = mode == Answer::Unsynchronised ? 3 : 0;
            const int m = mode == Answer::ClientMode ? 3 : 4;
            // Byte 0 packs the leap indicator in the top two bits, version 4 in bits 3 to 5 and
            // the mode in the low three; a valid reply gives 0*64 + 4*8 + 4 = 36.
            reply[0] = char((leap << 6) | (4 << 3) | m);
            // Byte 1 is the stratum: 2 for a normal server, 0 for the kiss-of-death case.
            reply[1] = char(mode == Answer::KissOfDeath ? 0 : 2);
            // originate := the request's transmit field
            if (mode != Answer::WrongOriginate)
                reply.replace(24, 8, d.data().mid(40, 8));
            // Transmit timestamp at bytes 40 to 47: 32-bit seconds, then a 32-bit fraction, both
            // big-endian; ZeroTransmit leaves them all zero.
            if (mode != Answer::ZeroTransmit) {
                const qint64 ms = serverTime.toMSecsSinceEpoch();
                // The mask keeps only the low 32 bits, so a 2040 time wraps to a small seconds
                // value that the client must place in the next NTP era to return the right date.
                const quint32 seconds = quint32((ms / 1000 + NtpToUnixSeconds) & 0xFFFFFFFFLL);
                // Milliseconds scaled to 2^32: for 789 ms, 789*2^32/1000 truncates to 3388729196,
                // which scales back to 788.99… ms; the +1 gives 3388729197, which truncates back
                // to 789.
                const quint32 fraction = quint32(((ms % 1000) << 32) / 1000 + 1);
                qToBigEndian<quint32>(seconds, reply.data() + 40);
                qToBigEndian<quint32>(fraction, reply.data() + 44);
            }
            // Cutting the reply to 40 bytes drops the whole transmit timestamp.
            if (mode == Answer::Short)
                reply.truncate(40);
            // Sent back to the address and port the request came from, which is the client's own
            // socket.
            socket.writeDatagram(reply, d.senderAddress(), d.senderPort());
        }
    }

    QUdpSocket socket;
};

// SystemClock that records each setTime request instead of changing anything, and answers with
// accept.
class RecordingClock : public SystemClock {
public:
    bool setTime(const QDateTime& time) override
    {
        calls.append(time);
        return accept;
    }
    // Returns reads when a test has set it, otherwise the real UTC time.
    QDateTime now() const override { return reads.isValid() ? reads : QDateTime::currentDateTimeUtc(); }
    bool accept = true;
    QDateTime reads; // what the clock reads; invalid: the real time
    QList<QDateTime> calls;
};

// A numeric loopback address, so no name lookup is involved.
const QString localhost = QStringLiteral("127.0.0.1");

} // namespace

class TstSntp : public QObject {
    Q_OBJECT
private slots:
    void validAnswer_data();
    void validAnswer();
    void badAnswerGivesNothing_data();
    void badAnswerGivesNothing();
    void silentServerTimesOutWhileEventsRun();
    void unknownHostGivesNothing_data();
    void unknownHostGivesNothing();
    void syncSetsClockOnlyOnValidAnswer_data();
    void syncSetsClockOnlyOnValidAnswer();
    void implausibleOrLargeStepRefused_data();
    void implausibleOrLargeStepRefused();
};

void TstSntp::validAnswer_data()
{
    QTest::addColumn<QDateTime>("serverTime");
    QTest::newRow("2024") << QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC);
    QTest::newRow("after 2036 rollover") << QDateTime(QDate(2040, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
}

// The result must equal the server's time to the millisecond, both in the current NTP era and
// after the 2036 wrap.
void TstSntp::validAnswer()
{
    QFETCH(QDateTime, serverTime);
    SntpResponder server;
    server.serverTime = serverTime;

    const std::optional<QDateTime> time = QuerySntp(localhost, server.port(), 2000);
    QVERIFY(time.has_value());
    QCOMPARE(time->toMSecsSinceEpoch(), serverTime.toMSecsSinceEpoch());

    // One standard client request: 48 bytes, LI 0, version 3 or 4, mode 3.
    QCOMPARE(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    QCOMPARE(request.size(), 48);
    // The client's first byte must show leap 0, version 3 or 4, and mode 3 (client).
    const auto first = uchar(request.at(0));
    QCOMPARE(first >> 6, 0);
    QVERIFY(((first >> 3) & 7) == 3 || ((first >> 3) & 7) == 4);
    QCOMPARE(first & 7, 3);
}

void TstSntp::badAnswerGivesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("short") << int(Answer::Short);
    QTest::newRow("client mode") << int(Answer::ClientMode);
    QTest::newRow("zero transmit time") << int(Answer::ZeroTransmit);
    QTest::newRow("unsynchronised") << int(Answer::Unsynchronised);
    QTest::newRow("kiss of death") << int(Answer::KissOfDeath);
    QTest::newRow("not our request") << int(Answer::WrongOriginate);
}

// Every rejected reply must make QuerySntp return no time after exactly one request.
void TstSntp::badAnswerGivesNothing()
{
    QFETCH(int, answer);
    SntpResponder server;
    server.mode = Answer(answer);
    server.serverTime = QDateTime::currentDateTimeUtc();

    // Timed so the check below can tell an early rejection, well under 2500 ms, from waiting out
    // the 3000 ms limit.
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!QuerySntp(localhost, server.port(), 3000).has_value());
    QCOMPARE(server.requests.size(), 1);
    // A bad answer ends the wait at once rather than running into the timeout.
    QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
}

// With no answer, the query must wait its full 300 ms (the lower bound allows 10 ms of timer
// slack) but not much longer, and a 50 ms timer started beforehand must fire during that wait.
void TstSntp::silentServerTimesOutWhileEventsRun()
{
    SntpResponder server;
    server.mode = Answer::Silent;

    bool timerRan = false;
    QTimer::singleShot(50, this, [&] { timerRan = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!QuerySntp(localhost, server.port(), 300).has_value());
    const qint64 ms = elapsed.elapsed();
    QVERIFY2(ms >= 290 && ms < 2000, qPrintable(QString::number(ms)));
    QVERIFY(timerRan); // the event loop kept running during the wait
    QCOMPARE(server.requests.size(), 1);
}

void TstSntp::unknownHostGivesNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such name") << QStringLiteral("no-such-host.invalid");
}

// Neither an empty host nor a name under the reserved .invalid domain yields a time; 300 ms bounds
// the wait.
void TstSntp::unknownHostGivesNothing()
{
    QFETCH(QString, host);
    QVERIFY(!QuerySntp(host, 123, 300).has_value());
}

// expectSet and expectResult differ only when the clock refuses: setTime is still called once, yet
// SyncClock reports failure.
void TstSntp::syncSetsClockOnlyOnValidAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("clockAccepts");
    QTest::addColumn<bool>("expectSet");
    QTest::addColumn<bool>("expectResult");
    QTest::newRow("valid") << int(Answer::Valid) << true << true << true;
    QTest::newRow("valid, setting refused") << int(Answer::Valid) << false << true << false;
    QTest::newRow("short") << int(Answer::Short) << true << false << false;
    QTest::newRow("silent") << int(Answer::Silent) << true << false << false;
    QTest::newRow("zero transmit time") << int(Answer::ZeroTransmit) << true << false << false;
}

void TstSntp::syncSetsClockOnlyOnValidAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, clockAccepts);
    QFETCH(bool, expectSet);
    QFETCH(bool, expectResult);
    SntpResponder server;
    server.mode = Answer(answer);
    // Ninety seconds ahead, so a value passed to setTime is clearly the server's and not the local
    // time.
    server.serverTime = QDateTime::currentDateTimeUtc().addSecs(90);
    RecordingClock clock;
    clock.accept = clockAccepts;

    QCOMPARE(SyncClock(localhost, clock, server.port(), 300), expectResult);
    QCOMPARE(clock.calls.size(), expectSet ? 1 : 0);
    if (expectSet) {
        // The server's time plus the moments since its answer.
        const qint64 late = server.serverTime.msecsTo(clock.calls.first());
        // late is the gap from the server's time to the time set, in ms; a negative value would
        // mean time was lost, and on loopback the gap must stay below a second.
        QVERIFY2(late >= 0 && late < 1000, qPrintable(QString::number(late)));
    }
}

// A reply before the program was built or far in the future never sets the
// clock; a step beyond the limit only when confirmed.
void TstSntp::implausibleOrLargeStepRefused_data()
{
    QTest::addColumn<QDateTime>("serverTime");
    QTest::addColumn<qint64>("clockOffsetSecs"); // what the computer's clock reads, from the server's time
    QTest::addColumn<int>("confirm"); // -1 no confirmation asked for, 0 declined, 1 agreed
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("asked");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime y1999(QDate(1999, 6, 1), QTime(12, 0), Qt::UTC);
    const QDateTime y2100(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("1999") << y1999 << qint64(0) << 1 << int(ClockSync::Implausible) << 0;
    // Plausibility depends on the server's time alone: a local clock within 5 s of 1999 does not
    // make that reply acceptable, and no confirmation is asked.
    QTest::newRow("1999, clock reads 1999 too")
        << y1999 << qint64(5) << 1 << int(ClockSync::Implausible) << 0;
    QTest::newRow("2100") << y2100 << qint64(0) << 1 << int(ClockSync::Implausible) << 0;
    // ProgramBuildDate sets the lower bound: noon on the day before it is already refused.
    QTest::newRow("day before the build") << QDateTime(ProgramBuildDate().addDays(-1), QTime(12, 0), Qt::UTC)
                                          << qint64(0) << 1 << int(ClockSync::Implausible) << 0;
    // Under standard(300), a 240 s step is made without asking while a 3600 s step is not, so the
    // limit it sets lies between the two.
    QTest::newRow("small step") << now << qint64(-240) << -1 << int(ClockSync::Set) << 0;
    QTest::newRow("large step, nobody to ask")
        << now << qint64(-3600) << -1 << int(ClockSync::StepRefused) << 0;
    QTest::newRow("large step, declined") << now << qint64(3600) << 0 << int(ClockSync::StepRefused) << 1;
    // Even a 400-day step is made once confirmStep agrees.
    QTest::newRow("large step, agreed") << now << qint64(-86400 * 400) << 1 << int(ClockSync::Set) << 1;
}

void TstSntp::implausibleOrLargeStepRefused()
{
    QFETCH(QDateTime, serverTime);
    QFETCH(qint64, clockOffsetSecs);
    QFETCH(int, confirm);
    QFETCH(int, expected);
    QFETCH(int, asked);
    SntpResponder server;
    server.serverTime = serverTime;
    RecordingClock clock;
    clock.reads = serverTime.addSecs(clockOffsetSecs);

    // confirmStep is replaced only for rows with confirm 0 or 1; with -1 the standard policy
    // stays, and a large step is then refused without a question.
    ClockPolicy policy = ClockPolicy::standard(300);
    int questions = 0;
    QDateTime askedClock, askedServer;
    if (confirm >= 0)
        policy.confirmStep = [&](const QDateTime& clockTime, const QDateTime& serverReply) {
            ++questions;
            askedClock = clockTime;
            askedServer = serverReply;
            return confirm == 1;
        };

    QCOMPARE(int(SyncClock(localhost, clock, policy, server.port(), 2000)), expected);
    QCOMPARE(questions, asked);
    QCOMPARE(clock.calls.size(), expected == int(ClockSync::Set) ? 1 : 0);
    if (asked) {
        // The callback receives the clock's own reading and the server's reply, so whoever answers
        // sees both.
        QCOMPARE(askedClock, clock.reads);
        QCOMPARE(askedServer.toMSecsSinceEpoch(), serverTime.toMSecsSinceEpoch());
    }
}

QTEST_GUILESS_MAIN(TstSntp)
#include "tst_sntp.moc"
