#include "common/inifile.h"
#include "devices/cardinput.h"
#include "devices/deskdevices.h"
#include "devices/serialline.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A pseudo-terminal pair standing in for a device: the program opens the
// slave like a serial port, the test writes the device's bytes on the master.
struct Pty {
    int master = -1;
    int slave = -1;
    QString slavePath;

    Pty()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t {};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        slavePath = QString::fromLocal8Bit(name);
        // The program opens the slave by its name; this copy is not needed.
        ::close(slave);
        slave = -1;
    }
    ~Pty() { hangUp(); }
    bool ok() const { return master >= 0; }
    void write(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};

} // namespace

class TestDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutMemberNumber_data();
    void cutMemberNumber();
    void readerLineSettings();
    void portNames();
    void cardLines_data();
    void cardLines();
    void wedgeBuffer();
    void callerId_data();
    void callerId();
    void callerIdCaption();
    void serialReaderOverPty_data();
    void serialReaderOverPty();
    void callerIdOverPty();
    void missingAndBusyPorts();
    void unpluggedWhileOpen();
};

void TestDevices::cutMemberNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("number");
    QTest::newRow("wedge read") << u"0012345678"_s << 3 << 8 << u"12345678"_s;
    QTest::newRow("whole") << u"12345678"_s << 1 << 8 << u"12345678"_s;
    QTest::newRow("start zero counts as one") << u"12345678"_s << 0 << 4 << u"1234"_s;
    QTest::newRow("shorter than asked") << u"00123"_s << 3 << 8 << u"123"_s;
    QTest::newRow("start past the end") << u"0012"_s << 6 << 8 << QString();
    QTest::newRow("no length") << u"0012345678"_s << 3 << 0 << QString();
    QTest::newRow("sentinels cut off") << u";1234567890?"_s << 2 << 10 << u"1234567890"_s;
}

void TestDevices::cutMemberNumber()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, number);
    QCOMPARE(CutMemberNumber(text, start, length), number);
}

void TestDevices::readerLineSettings()
{
    using P = SerialLineSettings::Parity;
    struct Case {
        const char* reader;
        int data, stop;
        P parity;
        char end;
    };
    const Case cases[] = {
        { "KT2220", 7, 2, P::Even, '\r' },
        { "MST1222", 8, 1, P::None, '\r' },
        { "JST1320", 8, 2, P::None, '\r' },
        { "WMR-100", 8, 1, P::None, '\r' },
        { "ZEBRA", 8, 1, P::None, '\n' },
    };
    for (const Case& c : cases) {
        const auto s = ReaderLineSettings(QLatin1String(c.reader));
        QVERIFY2(s.has_value(), c.reader);
        QCOMPARE(s->baudRate, 9600);
        QCOMPARE(s->dataBits, c.data);
        QCOMPARE(s->stopBits, c.stop);
        QCOMPARE(s->parity, c.parity);
        QCOMPARE(s->lineEnd, c.end);
    }
    QVERIFY(!ReaderLineSettings(u"KBWedge"_s));
    QVERIFY(!ReaderLineSettings(u"NONE"_s));
    QVERIFY(!ReaderLineSettings(QString()));
    QVERIFY(IsKeyboardWedge(u"KBWedge"_s));
    QVERIFY(!IsKeyboardWedge(u"ZEBRA"_s));
    const SerialLineSettings cid = CallerIdLineSettings();
    QCOMPARE(cid.dataBits, 8);
    QCOMPARE(cid.stopBits, 1);
    QCOMPARE(cid.parity, P::None);
}

void TestDevices::portNames()
{
    QTemporaryDir dir(tempBase() + u"/devices-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    QCOMPARE(ComPortNumber(u"COM1"_s), 1);
    QCOMPARE(ComPortNumber(u" com8 "_s), 8);
    QCOMPARE(ComPortNumber(u"COM9"_s), 0);
    QCOMPARE(ComPortNumber(u"COM10"_s), 0);
    QCOMPARE(ComPortNumber(u"LPT1"_s), 0);
    QCOMPARE(ComPortNumber(QString()), 0);
    QCOMPARE(SerialDeviceFor(u"COM1"_s, ini), u"/dev/ttyS0"_s);
    QVERIFY(IniFile::writeString(ini, SerialPortsSection(), u"COM3"_s, u"/dev/ttyUSB0"_s));
    QCOMPARE(SerialDeviceFor(u"COM3"_s, ini), u"/dev/ttyUSB0"_s);
    QCOMPARE(SerialDeviceFor(u"COM4"_s, ini), u"/dev/ttyS3"_s);
    QCOMPARE(SerialDeviceFor(u"NONE"_s, ini), QString());
}

void TestDevices::cardLines_data()
{
    QTest::addColumn<char>("end");
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("cr") << '\r' << QByteArrayList { "0012345678\r" } << QStringList { u"0012345678"_s };
    QTest::newRow("split over reads")
        << '\r' << QByteArrayList { "0012", "3456", "78\r" } << QStringList { u"0012345678"_s };
    QTest::newRow("cr lf") << '\r' << QByteArrayList { "111\r\n222\r\n" }
                           << QStringList { u"111"_s, u"222"_s };
    QTest::newRow("zebra lf") << '\n' << QByteArrayList { "333\n" } << QStringList { u"333"_s };
    QTest::newRow("zebra cr lf") << '\n'
                                 << QByteArrayList { "333\r\n444\n" } << QStringList { u"333"_s, u"444"_s };
    QTest::newRow("zebra ignores cr alone") << '\n'
                                            << QByteArrayList { "33\r3\n" } << QStringList { u"333"_s };
    QTest::newRow("empty lines") << '\r' << QByteArrayList { "\r\r\r" } << QStringList {};
    QTest::newRow("garbage dropped, next card kept") << '\r'
                                                     << QByteArrayList { QByteArray("12\x01\xff"
                                                                                    "34\r",
                                                                             7),
                                                            "5678\r" }
                                                     << QStringList { u"5678"_s };
    QTest::newRow("over-long dropped")
        << '\r' << QByteArrayList { QByteArray(200, '7'), "\r", "42\r" } << QStringList { u"42"_s };
}

void TestDevices::cardLines()
{
    QFETCH(char, end);
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, cards);
    CardLineBuffer b(end);
    QStringList got;
    for (const QByteArray& c : chunks)
        got += b.feed(c);
    QCOMPARE(got, cards);
}

void TestDevices::wedgeBuffer()
{
    WedgeBuffer w;
    for (QChar c : u"00a12345-678"_s)
        w.addKey(c);
    QCOMPARE(w.text(), u"0012345678"_s);
    QCOMPARE(CutMemberNumber(w.take(), 3, 8), u"12345678"_s);
    QVERIFY(w.isEmpty());
}

void TestDevices::callerId_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("number");
    QTest::newRow("area number") << QByteArray("Ring\r\nNumber:02-123-4567\r\nEnd\r\n") << u"02-123-4567"_s;
    QTest::newRow("mobile digits") << QByteArray("Number:0101234567\r\nName:x\r\nEnd\r\n")
                                   << u"010-123-4567"_s;
    QTest::newRow("six digits") << QByteArray("Number:123456\r\nEnd\r\n") << QString();
    QTest::newRow("no number") << QByteArray("Ring\r\nEnd\r\n") << QString();
}

void TestDevices::callerId()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    CallerIdBuffer b;
    // Byte by byte, as a slow line delivers it.
    QStringList raw;
    for (char c : bytes)
        raw += b.feed(QByteArray(1, c));
    QCOMPARE(raw.size(), 1);
    QCOMPARE(CallerIdLookupNumber(raw.first()), number);
    // Two messages in one read are both taken; a message without its end waits.
    const QStringList two = b.feed("Number:021234567\r\nEnd\r\nNumber:0311112222\r\nEnd\r\nNumber:01");
    QCOMPARE(two, (QStringList { u"021234567"_s, u"0311112222"_s }));
    QCOMPARE(b.feed("01234567\r\nEnd\r\n"), QStringList { u"0101234567"_s });
    // Noise without an end is thrown away rather than collected for ever.
    CallerIdBuffer small(64);
    QVERIFY(small.feed(QByteArray(100, 'x')).isEmpty());
    QCOMPARE(small.feed("Number:0101234567\r\nEnd\r\n"), QStringList { u"0101234567"_s });
}

void TestDevices::callerIdCaption()
{
    QCOMPARE(CallerIdCaption(QString(), QString(), false), u"회원 관리"_s);
    QCOMPARE(CallerIdCaption(u"02-123-4567"_s, QString(), false),
        u"회원 관리 [02-123-4567]에서 전화가 왔습니다."_s);
    QCOMPARE(CallerIdCaption(u"010-123-4567"_s, u"홍길동"_s, true),
        u"회원 관리 [홍길동 : 010-123-4567]에서 전화가 왔습니다."_s);
}

void TestDevices::serialReaderOverPty_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("card");
    // A pseudo-terminal keeps 8 data bits whatever is asked: the 7E2 reader
    // (KT2220) is covered by its settings, not here.
    QTest::newRow("JST1320, 8N2, CR") << u"JST1320"_s << QByteArray("0012345678\r");
    QTest::newRow("ZEBRA, 8N1, LF") << u"ZEBRA"_s << QByteArray("0012345678\r\n");
    QTest::newRow("MST1222, 8N1, CR") << u"MST1222"_s << QByteArray("0012345678\r");
}

void TestDevices::serialReaderOverPty()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, card);
    Pty pty;
    QVERIFY(pty.ok());
    QTemporaryDir dir(tempBase() + u"/devices-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    IniFile::writeString(ini, SerialPortsSection(), u"COM3"_s, pty.slavePath);

    DeskDevices devices;
    QSignalSpy cards(&devices, &DeskDevices::cardRead);
    const QStringList messages = devices.open({ reader, u"COM3"_s, QString(), QString(), 3, 8 }, ini);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QVERIFY(devices.readerOpen());
    QVERIFY(!devices.callerIdOpen());

    pty.write(card.left(4));
    QTest::qWait(30);
    QCOMPARE(cards.size(), 0);
    pty.write(card.mid(4));
    QTRY_COMPARE(cards.size(), 1);
    QCOMPARE(cards.at(0).at(0).toString(), u"12345678"_s);

    // Noise and over-long lines are dropped; the next card still arrives.
    const char end = card.endsWith('\n') ? '\n' : '\r';
    pty.write(QByteArray("\x02\x7f\x80garbage", 11) + end);
    pty.write(QByteArray(300, '9') + end);
    pty.write(card);
    QTRY_COMPARE(cards.size(), 2);
    QTest::qWait(30);
    QCOMPARE(cards.size(), 2);

    // Opening again while open keeps the line and says nothing.
    QVERIFY(devices.open({ reader, u"COM3"_s, QString(), QString(), 3, 8 }, ini).isEmpty());
    devices.close();
    QVERIFY(!devices.readerOpen());
}

void TestDevices::callerIdOverPty()
{
    Pty pty;
    QVERIFY(pty.ok());
    QTemporaryDir dir(tempBase() + u"/devices-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    IniFile::writeString(ini, SerialPortsSection(), u"COM2"_s, pty.slavePath);

    DeskDevices devices;
    QSignalSpy calls(&devices, &DeskDevices::callReceived);
    QVERIFY(devices.open({ u"KBWedge"_s, u"COM1"_s, u"SEEID"_s, u"COM2"_s, 1, 8 }, ini).isEmpty());
    QVERIFY(!devices.readerOpen());
    QVERIFY(devices.callerIdOpen());
    pty.write("RING\r\nDate:1215\r\nNumber:0101234567\r\n");
    QTest::qWait(30);
    QCOMPARE(calls.size(), 0);
    pty.write("End\r\n");
    QTRY_COMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).at(0).toString(), u"010-123-4567"_s);
    pty.write("Number:02-123-4567\r\nEnd\r\nNumber:123456\r\nEnd\r\n");
    QTRY_COMPARE(calls.size(), 3);
    QCOMPARE(calls.at(1).at(0).toString(), u"02-123-4567"_s);
    QCOMPARE(calls.at(2).at(0).toString(), QString());
}

void TestDevices::missingAndBusyPorts()
{
    QTemporaryDir dir(tempBase() + u"/devices-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    IniFile::writeString(ini, SerialPortsSection(), u"COM5"_s, dir.filePath(u"ttyUSB9"_s));
    const DeskSetup setup { u"MST1222"_s, u"COM5"_s, QString(), QString(), 1, 8 };

    DeskDevices devices;
    QStringList messages = devices.open(setup, ini);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(u"카드 리더기(MST1222) 포트를 열 수 없습니다."_s));
    QVERIFY(messages.first().contains(u"COM5"_s));
    QVERIFY(!devices.readerOpen());
    // Each activation tries again, but the same failure is not shown again.
    QVERIFY(devices.open(setup, ini).isEmpty());

    // A port name the setup cannot name leaves the line closed without a message.
    QVERIFY(devices.open({ u"MST1222"_s, u"COM9"_s, QString(), QString(), 1, 8 }, ini).isEmpty());
    QVERIFY(!devices.readerOpen());

    // A port another program holds gives one message and no line.
    Pty pty;
    QVERIFY(pty.ok());
    IniFile::writeString(ini, SerialPortsSection(), u"COM6"_s, pty.slavePath);
    const DeskSetup busySetup { u"MST1222"_s, u"COM6"_s, QString(), QString(), 1, 8 };
    DeskDevices first;
    QVERIFY(first.open(busySetup, ini).isEmpty());
    DeskDevices second;
    messages = second.open(busySetup, ini);
    QCOMPARE(messages.size(), 1);
    QVERIFY(!second.readerOpen());
    QVERIFY(first.readerOpen());
}

void TestDevices::unpluggedWhileOpen()
{
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->ok());
    QTemporaryDir dir(tempBase() + u"/devices-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    IniFile::writeString(ini, SerialPortsSection(), u"COM1"_s, pty->slavePath);
    DeskDevices devices;
    QSignalSpy failures(&devices, &DeskDevices::lineFailed);
    QVERIFY(devices.open({ u"JST1320"_s, u"COM1"_s, QString(), QString(), 1, 8 }, ini).isEmpty());
    pty->hangUp();
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(!devices.readerOpen());
    QTest::qWait(50);
    QCOMPARE(failures.size(), 1);
}

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
