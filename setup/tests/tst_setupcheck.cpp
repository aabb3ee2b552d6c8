// The setup window's rules: every field's limits, the port names and the
// devices they stand for, the clash check by device.

#include "common/appconfig.h"
#include "common/inifile.h"
#include "devices/cardinput.h"
#include "setup/setupcheck.h"
#include "setup/tests/socatpair.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Picks the folder that temporary test folders go under. The VIGORANT_TEST_TMP environment
// variable wins when it is set and non-empty; otherwise Qt's system temp path is used. The folder
// is made first, so QTemporaryDir in init() can create its child there even when the variable
// names a folder that does not exist yet.
QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// Builds a form that passes every check, so each data row can change one box and any refusal can
// only come from that box. It uses a reader name from the list, NONE for both ports and the
// printer, a read range of 1 to 5, zero rates, and backup checking off. The backup folder is
// passed in because the rows show it must be absolute and must already exist.
SetupForm validForm(const QString& backup)
{
    SetupForm f;
    f.reader = QStringLiteral("KBWedge");
    f.port = QStringLiteral("NONE");
    f.readStart = QStringLiteral("1");
    f.readEnd = QStringLiteral("5");
    f.cashRate = QStringLiteral("0");
    f.creditRate = QStringLiteral("0");
    f.printer = QStringLiteral("NONE");
    f.port2 = QStringLiteral("NONE");
    f.birthChk = QStringLiteral("1");
    f.backupChk = QStringLiteral("0");
    f.backupPath = backup;
    return f;
}

} // namespace

// QtTest calls init() before every test function and before every data row. Because of that, each
// row gets its own program folder, with Data and Backup already made inside it.
class TestSetupCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Replacing m_dir destroys the previous QTemporaryDir, which removes the last row's
        // folder. Without this, a plain file or ini entry written by one row would still be there
        // in the next.
        m_dir = std::make_unique<QTemporaryDir>(tempBase() + QStringLiteral("/setup-XXXXXX"));
        // Pointing the program folder here makes IniPath(), which the checks read and write,
        // resolve inside the temporary folder.
        SetProgramDir(m_dir->path());
        QDir(m_dir->path()).mkpath(QStringLiteral("Data"));
        QDir(m_dir->path()).mkpath(QStringLiteral("Backup"));
    }

    // Each row gives the box to change (by the key used in the table in fields()), the text to put
    // in it, and whether the check should accept it. {data} and {home} are filled in at run time,
    // because the temporary folder's path is unknown here. Limits are tried from both sides, for
    // example ReadEnd 20 passes and 21 fails.
    void fields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("reader from the list") << "Reader"
                                              << "ZEBRA" << true;
        QTest::newRow("reader not in the list") << "Reader"
                                                << "ZEBRA2" << false;
        QTest::newRow("printer SEEID") << "Printer"
                                       << "SEEID" << true;
        QTest::newRow("printer unknown") << "Printer"
                                         << "EPSON" << false;
        QTest::newRow("start 1") << "ReadStart"
                                 << "1" << true;
        QTest::newRow("start 0") << "ReadStart"
                                 << "0" << false;
        QTest::newRow("start text") << "ReadStart"
                                    << "a" << false;
        QTest::newRow("start negative") << "ReadStart"
                                        << "-1" << false;
        QTest::newRow("end 1") << "ReadEnd"
                               << "1" << true;
        QTest::newRow("end 20") << "ReadEnd"
                                << "20" << true;
        QTest::newRow("end 21") << "ReadEnd"
                                << "21" << false;
        QTest::newRow("end 0") << "ReadEnd"
                               << "0" << false;
        // ReadEnd takes whole numbers only, so "5.5" is refused even though it lies inside 1 to
        // 20.
        QTest::newRow("end 5.5") << "ReadEnd"
                                 << "5.5" << false;
        QTest::newRow("rate 0") << "CashRate"
                                << "0" << true;
        QTest::newRow("rate 100") << "CashRate"
                                  << "100" << true;
        // Rates allow at most two decimals: 2.55 is accepted, while 2.555 in the next row is
        // refused with the same field.
        QTest::newRow("rate 2.55") << "CreditRate"
                                   << "2.55" << true;
        QTest::newRow("rate 2.555") << "CreditRate"
                                    << "2.555" << false;
        QTest::newRow("rate 100.01") << "CashRate"
                                     << "100.01" << false;
        QTest::newRow("rate negative") << "CashRate"
                                       << "-1" << false;
        QTest::newRow("rate empty") << "CashRate"
                                    << "" << false;
        // A thousands separator is not read as a number, so "1,000" is refused rather than taken
        // as 1000.
        QTest::newRow("rate 1,000") << "CashRate"
                                    << "1,000" << false;
        QTest::newRow("birthday 0 days") << "BirthChk"
                                         << "0" << true;
        QTest::newRow("birthday -1") << "BirthChk"
                                     << "-1" << false;
        QTest::newRow("backup every 7") << "BackupChk"
                                        << "7" << true;
        QTest::newRow("backup 1.5") << "BackupChk"
                                    << "1.5" << false;
        QTest::newRow("backup folder relative") << "BackupPath"
                                                << "Backup" << false;
        // The backup folder may be neither the data folder itself nor any folder inside it. A
        // sibling of Data under the same home, as in the "beside it" row, is accepted.
        QTest::newRow("backup folder the data folder") << "BackupPath"
                                                       << "{data}" << false;
        QTest::newRow("backup folder in the data folder") << "BackupPath"
                                                          << "{data}/bk" << false;
        QTest::newRow("backup folder beside it") << "BackupPath"
                                                 << "{home}/Backup" << true;
        // "file" is a plain file that fields() creates before the check, so this row tests a path
        // that exists but is not a folder.
        QTest::newRow("backup folder a file") << "BackupPath"
                                              << "{home}/file" << false;
        QTest::newRow("backup folder missing") << "BackupPath"
                                               << "{home}/new/bk" << false;
        // A lower-case COM name is accepted. fields() then checks that it is stored upper-cased as
        // "COM5".
        QTest::newRow("port typed COM5") << "Port"
                                         << "com5" << true;
        QTest::newRow("port word") << "Port"
                                   << "USB" << false;
        // A device path is refused when nothing exists there, and also (next row) when it names an
        // ordinary file.
        QTest::newRow("port missing device") << "Port"
                                             << "/dev/ttyNOPE9" << false;
        QTest::newRow("port not a device") << "Port"
                                           << "{home}/file" << false;
    }

    // One field at a time: the valid ones pass, each bad one is refused with
    // its field named.
    void fields()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Opening "file" WriteOnly creates it empty. The BackupPath and Port rows that point at
        // {home}/file need it to exist. It goes away with the folder at the next init().
        const QString home = m_dir->path();
        const QString data = QDir(home).filePath(QStringLiteral("Data"));
        QFile file(QDir(home).filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Placeholders become absolute paths, for example "{data}/bk" becomes "<temp>/Data/bk".
        text.replace(QStringLiteral("{data}"), data).replace(QStringLiteral("{home}"), home);
        SetupForm f = validForm(QDir(home).filePath(QStringLiteral("Backup")));
        // Maps each row's key to its form member, so exactly one box changes per row. The keys are
        // the same names that CheckSetupForm reports in c.field, which the refusal branch below
        // compares against.
        const std::pair<const char*, QString*> boxes[] = { { "Reader", &f.reader }, { "Port", &f.port },
            { "ReadStart", &f.readStart }, { "ReadEnd", &f.readEnd }, { "CashRate", &f.cashRate },
            { "CreditRate", &f.creditRate }, { "Printer", &f.printer }, { "BirthChk", &f.birthChk },
            { "BackupChk", &f.backupChk }, { "BackupPath", &f.backupPath } };
        for (const auto& [name, box] : boxes) {
            if (field == QLatin1String(name))
                *box = text;
        }
        // Checked against this run's ini and the temporary Data folder as the data path. The
        // data-folder rows for BackupPath are judged against that folder.
        const SetupCheck c = CheckSetupForm(f, IniPath(), data);
        // An empty message means accepted. On failure the message is printed, so an unexpected
        // refusal shows its reason.
        QVERIFY2(c.message.isEmpty() == valid, qPrintable(c.message));
        if (!valid)
            QCOMPARE(c.field, field);
        // An accepted rate is parsed into the row: the text "2.55" becomes the double 2.55.
        if (valid && field == QLatin1String("CreditRate"))
            QCOMPARE(c.row.creditRate, 2.55);
        if (valid && field == QLatin1String("Port"))
            QCOMPARE(c.row.port, QStringLiteral("COM5"));
    }

    // Each row gives the two port boxes, the ini mappings written beforehand as "COMn=device"
    // pairs joined by ';', the expected result, and the mappings the check should add. {a} and {b}
    // are the two socat pty links. A result with a slash and no space is the stored "Port/Port2";
    // anything else is the start of a refusal message.
    void ports_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("port2");
        QTest::addColumn<QString>("ini"); // COMn=device;...
        QTest::addColumn<QString>("stored"); // "Port/Port2", or the start of the message
        QTest::addColumn<QString>("mapped"); // COMn=device written
        // The same COM name in both boxes is a clash. NONE in both, in the next row, is not.
        QTest::newRow("COM3 and COM3") << "COM3"
                                       << "COM3"
                                       << ""
                                       << "포트가 중복설정되었습니다."
                                       << "";
        QTest::newRow("NONE and NONE") << "NONE"
                                       << "NONE"
                                       << ""
                                       << "NONE/NONE"
                                       << "";
        QTest::newRow("COM1 and COM2") << "COM1"
                                       << "COM2"
                                       << ""
                                       << "COM1/COM2"
                                       << "";
        // The clash check compares devices, not names. COM1 and COM2 both mapped to one device
        // clash even though the names differ.
        QTest::newRow("two names, one device") << "COM1"
                                               << "COM2"
                                               << "COM1=/dev/ttyUSB0;COM2=/dev/ttyUSB0"
                                               << "포트가 중복설정되었습니다."
                                               << "";
        // A typed device that opens gets the lowest COM name missing from the ini, here COM1, and
        // a new mapping for it.
        QTest::newRow("socat pty typed") << "{a}"
                                         << "NONE"
                                         << ""
                                         << "COM1/NONE"
                                         << "COM1={a}";
        // A device already mapped keeps its name, COM4, and no new mapping is proposed.
        QTest::newRow("socat pty already mapped") << "{a}"
                                                  << "NONE"
                                                  << "COM4={a}"
                                                  << "COM4/NONE"
                                                  << "";
        // With COM1 taken by another device, the new devices get COM2 and COM3, in port then port2
        // order. The expected mapping string depends on that order.
        QTest::newRow("both ends of socat") << "{a}"
                                            << "{b}"
                                            << "COM1=/dev/ttyS9"
                                            << "COM2/COM3"
                                            << "COM2={a};COM3={b}";
        // The typed pty and COM1 resolve to the same device through the ini, so this clashes just
        // like two equal names.
        QTest::newRow("pty typed, its name elsewhere") << "{a}"
                                                       << "COM1"
                                                       << "COM1={a}"
                                                       << "포트가 중복설정되었습니다."
                                                       << "";
        QTest::newRow("missing path") << "/dev/ttyNOPE9"
                                      << "NONE"
                                      << ""
                                      << "리더기 사용포트 장치를 열 수 없습니다."
                                      << "";
    }

    // Ports stay COM names; typed devices must open and get a name; two
    // names of one device clash.
    void ports()
    {
        QFETCH(QString, port);
        QFETCH(QString, port2);
        QFETCH(QString, ini);
        QFETCH(QString, stored);
        QFETCH(QString, mapped);
        SocatPair pty;
        // socat is only started when some column holds a '{' placeholder. Rows without ptys still
        // run on machines without socat.
        const bool needsPty = (port + port2 + ini + mapped).contains(QLatin1Char('{'));
        if (needsPty && !pty.start(m_dir->path()))
            QSKIP("socat is not installed (scripts/setup.sh installs it)");
        auto fill = [&pty](QString s) {
            return s.replace(QStringLiteral("{a}"), pty.a).replace(QStringLiteral("{b}"), pty.b);
        };
        // Writes the pre-existing mappings. section(..,0,0) is the text before the first '=' and
        // section(..,1) is everything after it. For example, "COM4=/tmp/x/ttyA" gives the name
        // COM4 and the device /tmp/x/ttyA.
        for (const QString& pair : fill(ini).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY(IniFile::writeString(IniPath(), SerialPortsSection(),
                pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)));
        SetupForm f = validForm(QDir(m_dir->path()).filePath(QStringLiteral("Backup")));
        f.port = fill(port);
        f.port2 = fill(port2);
        const SetupCheck c
            = CheckSetupForm(f, IniPath(), QDir(m_dir->path()).filePath(QStringLiteral("Data")));
        // Success rows look like "COM1/COM2": a slash and no space. The expected refusal messages
        // contain spaces and no slash, so the two kinds of row are told apart here.
        if (stored.contains(QLatin1Char('/')) && !stored.contains(QLatin1Char(' '))) {
            QVERIFY2(c.message.isEmpty(), qPrintable(c.message));
            QCOMPARE(c.row.port + QLatin1Char('/') + c.row.port2, stored);
            QStringList written;
            // The proposed mappings are joined exactly like the data column, so both their content
            // and their order are compared.
            for (const auto& [name, device] : c.mappings)
                written << name + QLatin1Char('=') + device;
            QCOMPARE(written.join(QLatin1Char(';')), fill(mapped));
            // After writing the mappings, any COM name must resolve to a device and NONE to
            // nothing. This proves the new names reach the ini.
            QVERIFY(WritePortMappings(IniPath(), c));
            QCOMPARE(SerialDeviceFor(c.row.port, IniPath()).isEmpty(), c.row.port == QLatin1String("NONE"));
        } else {
            // A refusal proposes no mappings, so nothing would be written to the ini for a refused
            // form.
            QVERIFY2(c.message.startsWith(stored), qPrintable(c.message));
            QVERIFY(c.mappings.isEmpty());
        }
    }

    // Each row applies "key=value" changes, joined by ';', over a valid form, then expects "ok" or
    // the name of the refused field. The queue matters only when the output is not ESC/POS, and
    // the device only when it is. "queue=Gone" passes with escpos=1, and a missing device passes
    // without it.
    void ticketPrinter_data()
    {
        QTest::addColumn<QString>("change"); // key=value;... over a valid form
        QTest::addColumn<QString>("outcome"); // "ok", or the field refused
        QTest::newRow("defaults") << ""
                                  << "ok";
        QTest::newRow("a queue of the list") << "queue=Front"
                                             << "ok";
        QTest::newRow("a queue not in the list") << "queue=Gone"
                                                 << "TicketQueue";
        QTest::newRow("queue unused for a device") << "escpos=1;device={a};queue=Gone"
                                                   << "ok";
        // 20 and 1000 are the accepted ends of the paper size range. The next rows step just
        // outside them, 19 and 1001.
        QTest::newRow("width 20 and height 1000") << "width=20;height=1000"
                                                  << "ok";
        QTest::newRow("width 19") << "width=19"
                                  << "TicketWidth";
        QTest::newRow("height 1001") << "height=1001"
                                     << "TicketHeight";
        QTest::newRow("height text") << "height=5cm"
                                     << "TicketHeight";
        QTest::newRow("font not fixed pitch") << "font=Serif"
                                              << "TicketFont";
        QTest::newRow("font empty") << "font="
                                    << "TicketFont";
        QTest::newRow("standard speed") << "baud=115200"
                                        << "ok";
        // Only standard serial speeds pass. 115200 is accepted and 12345 is refused.
        QTest::newRow("odd speed") << "baud=12345"
                                   << "TicketBaud";
        // The timeout's accepted range starts above 99 and includes 600000.
        QTest::newRow("timeout 99") << "timeout=99"
                                    << "TicketTimeout";
        QTest::newRow("timeout 600000") << "timeout=600000"
                                        << "ok";
        QTest::newRow("device empty") << "escpos=1;device="
                                      << "TicketDevice";
        QTest::newRow("device missing") << "escpos=1;device=/dev/ttyNOPE9"
                                        << "TicketDevice";
        QTest::newRow("device relative") << "escpos=1;device=dev/ttyS0"
                                         << "TicketDevice";
        QTest::newRow("device not a tty") << "escpos=1;device={home}/file"
                                          << "TicketDevice";
        QTest::newRow("device on a pty") << "escpos=1;device={a}"
                                         << "ok";
        // The ticket device may not be the pty that the reader port was typed as.
        QTest::newRow("device on the reader's pty") << "escpos=1;device={a};port={a}"
                                                    << "TicketDevice";
        // The "ini" key maps COM2 to {b} and port2 is COM2, so the second port resolves to {b`}`.
        // A ticket device on {b} then clashes through that mapping.
        QTest::newRow("device on the CID's mapped port") << "escpos=1;device={b};port2=COM2;ini={b}"
                                                         << "TicketDevice";
        QTest::newRow("missing device unused for a queue") << "device=/dev/ttyNOPE9"
                                                           << "ok";
    }

    // The day-ticket printer group: sizes, font, speed and timeout checked,
    // the queue against this computer's, the device as the setup's ports are
    // and never on one of them.
    void ticketPrinter()
    {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        SocatPair pty;
        if (change.contains(QStringLiteral("{a}")) || change.contains(QStringLiteral("{b}"))) {
            if (!pty.start(m_dir->path()))
                QSKIP("socat is not installed (scripts/setup.sh installs it)");
        }
        // Needed for the row that points the device at {home}/file, an existing path that is not a
        // tty.
        QFile file(QDir(m_dir->path()).filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        change.replace(QStringLiteral("{a}"), pty.a)
            .replace(QStringLiteral("{b}"), pty.b)
            .replace(QStringLiteral("{home}"), m_dir->path());
        SetupForm f = validForm(QDir(m_dir->path()).filePath(QStringLiteral("Backup")));
        // The check compares the queue and font against these lists. "Front" is in the queue list
        // and "Gone" is not; "Serif" is not among the fonts, so it is refused.
        f.ticket.queues = QStringList { QStringLiteral("Front"), QStringLiteral("Office") };
        f.ticket.fonts
            = QStringList { QStringLiteral("NanumGothicCoding"), QStringLiteral("DejaVu Sans Mono") };
        // Each pair is split at its first '='. "font=" therefore gives an empty value, which its
        // row expects refused. The "ini" key always writes the COM2 entry.
        for (const QString& pair : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            if (key == QLatin1String("escpos"))
                f.ticket.escPos = value == QLatin1String("1");
            else if (key == QLatin1String("queue"))
                f.ticket.queue = value;
            else if (key == QLatin1String("width"))
                f.ticket.paperWidth = value;
            else if (key == QLatin1String("height"))
                f.ticket.paperHeight = value;
            else if (key == QLatin1String("font"))
                f.ticket.font = value;
            else if (key == QLatin1String("baud"))
                f.ticket.baud = value;
            else if (key == QLatin1String("timeout"))
                f.ticket.timeout = value;
            else if (key == QLatin1String("device"))
                f.ticket.device = value;
            else if (key == QLatin1String("port"))
                f.port = value;
            else if (key == QLatin1String("port2"))
                f.port2 = value;
            else if (key == QLatin1String("ini"))
                QVERIFY(IniFile::writeString(IniPath(), SerialPortsSection(), QStringLiteral("COM2"), value));
        }
        const SetupCheck c
            = CheckSetupForm(f, IniPath(), QDir(m_dir->path()).filePath(QStringLiteral("Data")));
        // On acceptance, the parsed settings must mirror the form. The escPos flag maps to
        // Output::EscPos, width and baud become integers, and the device path is unchanged.
        if (outcome == QLatin1String("ok")) {
            QVERIFY2(c.message.isEmpty(), qPrintable(c.message));
            QCOMPARE(c.ticket.output == TicketPrinterSettings::Output::EscPos, f.ticket.escPos);
            QCOMPARE(c.ticket.paperWidthMm, f.ticket.paperWidth.toInt());
            QCOMPARE(c.ticket.baud, f.ticket.baud.toInt());
            QCOMPARE(c.ticket.device, f.ticket.device);
        } else {
            // A refusal names the field and proposes no port mappings.
            QVERIFY(!c.message.isEmpty());
            QCOMPARE(c.field, outcome);
            QVERIFY(c.mappings.isEmpty());
        }
    }

    // Rates print with no trailing zeros and no bare decimal point: 100 gives "100", 12.5 gives
    // "12.5", and 0 gives "0".
    void rateText()
    {
        QCOMPARE(RateText(0), QStringLiteral("0"));
        QCOMPARE(RateText(12.5), QStringLiteral("12.5"));
        QCOMPARE(RateText(2.55), QStringLiteral("2.55"));
        QCOMPARE(RateText(100), QStringLiteral("100"));
    }

private:
    // Held by pointer so init() can replace it before each run, which removes the previous folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The checks need no windows, so the application is started without a GUI.
QTEST_GUILESS_MAIN(TestSetupCheck)
#include "tst_setupcheck.moc"
