/*
 * Turns the setup window's typed texts into a SetupRow, this desk's ticket printer settings and
 * any new [SerialPorts] mappings. CheckSetupForm checks in a fixed order: kinds, numbers, both
 * port boxes, their clash, the ticket group, then the backup folder. It stops at the first
 * refusal, which leaves a message and a field name in the SetupCheck. A port box resolves to a
 * stored COM name plus a device, and a new name-to-device pair waits in mappings for
 * WritePortMappings. Several checks open devices or probe folders, so the result depends on this
 * computer's state at the time.
 */
#include "setup/setupcheck.h"

#include "common/folderlock.h"
#include "common/inifile.h"
#include "common/textutil.h"
#include "devices/cardinput.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Limit for the backup path, counted in CP949 bytes by checkBackupPath.
constexpr int BackupPathBytes = 255;

// A whole number from min to max, else nullopt.
std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    // Allows one to six digits only, so signs, decimal points and inner spaces are refused and
    // toInt cannot overflow. For example, " 007 " gives 7, while "-1" and "1.0" fail.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int v = t.toInt();
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

// 0 to 100 with at most two decimals.
std::optional<double> rate(const QString& text)
{
    // Allows up to three whole digits and two decimals, and the 100 cap is applied afterwards.
    // "99.99" passes, "100.5" fits the form but fails the cap, and "5." fails the form. Nothing
    // negative can pass.
    static const QRegularExpression form(QStringLiteral("^\\d{1,3}(\\.\\d{1,2})?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    const double v = t.toDouble();
    if (v > 100.0)
        return std::nullopt;
    return v;
}

// One place for a path, whether it exists or not.
QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder falls back to
    // its cleaned absolute path. Symlinks are resolved only for existing paths.
    return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

bool deviceOpens(const QString& path, QString* why)
{
    // A missing device gets a fixed message instead of the serial port's error text.
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("장치가 없습니다.");
        return false;
    }
    QSerialPort port;
    port.setPortName(path);
    // The port is closed again at once, so success only shows the device opens right now.
    if (!port.open(QIODevice::ReadWrite)) {
        *why = port.errorString();
        return false;
    }
    port.close();
    return true;
}

// Printer device nodes take the ticket as a file; anything else is a serial port.
bool isPrinterNode(const QString& path)
{
    // Decided by path prefix alone.
    return path.startsWith(QLatin1String("/dev/usb/")) || path.startsWith(QLatin1String("/dev/lp"));
}

bool printerNodeOpens(const QString& path, QString* why)
{
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("장치가 없습니다.");
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on the device, and O_NOCTTY keeps a terminal device
    // from becoming the controlling terminal. The descriptor is closed at once, so this only tests
    // a write open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

struct Port {
    QString stored; // "NONE" or "COMn"
    QString device; // empty for NONE
};

// Resolves a port box. `taken` are COM names the other box already uses.
bool resolvePort(const QString& text, const QString& iniPath, const QString& caption,
    const QStringList& taken, Port& port, SetupCheck& check)
{
    const QString t = text.trimmed();
    // An empty box or "NONE" in any letter case is stored as NONE with no device.
    if (t.isEmpty() || t.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) {
        port = { QStringLiteral("NONE"), QString() };
        return true;
    }
    // A COM name is stored as "COMn" with its device read from the ini file. That device is not
    // opened here.
    if (const int n = ComPortNumber(t); n > 0) {
        port.stored = QStringLiteral("COM%1").arg(n);
        port.device = SerialDeviceFor(port.stored, iniPath);
        return true;
    }
    // Anything else must be an absolute device path that exists and opens.
    if (!t.startsWith(QLatin1Char('/'))) {
        check.message
            = QStringLiteral("%1는 NONE, COM1~COM8 또는 장치 경로(/dev/...)로 입력하세요.").arg(caption);
        return false;
    }
    QString why;
    if (!deviceOpens(t, &why)) {
        check.message = QStringLiteral("%1 장치를 열 수 없습니다.\r%2\r%3").arg(caption, t, why);
        return false;
    }
    const QString wanted = canonical(t);
    // The name already mapped to this device, else the first free name.
    QString free;
    // COM1 to COM8 are scanned in order. A name already mapped to the same canonical device is
    // reused without a new mapping. Otherwise the first name unmapped in the ini file and not in
    // `taken` is kept. `taken` matters because the first box's new mapping is still only pending
    // in check.mappings. Example: COM1 and COM2 are mapped elsewhere and the reader took COM3, so
    // COM4 is chosen.
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        const QString mapped = IniFile::readString(iniPath, SerialPortsSection(), name);
        if (!mapped.isEmpty() && canonical(mapped) == wanted) {
            port = { name, t };
            return true;
        }
        if (free.isEmpty() && mapped.isEmpty() && !taken.contains(name))
            free = name;
    }
    if (free.isEmpty()) {
        check.message = QStringLiteral(
            "COM1~COM8에 모두 다른 장치가 연결되어 있습니다.\rVigorant.ini의 [%1]을 확인하세요.")
                            .arg(SerialPortsSection());
        return false;
    }
    port = { free, t };
    // The device is recorded as typed, not in canonical form.
    check.mappings.append({ free, t });
    return true;
}

bool refuse(SetupCheck& check, const QString& field, const QString& message)
{
    // Returns false so callers can write `return refuse(...)`.
    check.field = field;
    check.message = message;
    return false;
}

bool checkNumbers(const SetupForm& f, SetupCheck& c)
{
    // The first failing field in this order is the one reported. c.row receives the six values
    // only after all of them pass, so a refusal leaves the row's numeric defaults.
    const auto start = wholeNumber(f.readStart, 1, 64);
    if (!start)
        return refuse(c, QStringLiteral("ReadStart"),
            QStringLiteral("유효자리의 시작 위치는 1 이상의 정수로 입력하세요."));
    const auto end = wholeNumber(f.readEnd, 1, 20);
    if (!end)
        return refuse(c, QStringLiteral("ReadEnd"),
            QStringLiteral("유효자리의 자리수는 1에서 20 사이의 정수로 입력하세요."));
    const auto cash = rate(f.cashRate);
    if (!cash)
        return refuse(c, QStringLiteral("CashRate"),
            QStringLiteral("현금 적립율은 0에서 100 사이의 숫자로, 소수 둘째 자리까지 입력하세요."));
    const auto credit = rate(f.creditRate);
    if (!credit)
        return refuse(c, QStringLiteral("CreditRate"),
            QStringLiteral("카드 적립율은 0에서 100 사이의 숫자로, 소수 둘째 자리까지 입력하세요."));
    const auto birth = wholeNumber(f.birthChk, 0, 366);
    if (!birth)
        return refuse(c, QStringLiteral("BirthChk"),
            QStringLiteral("생일 체크 기간은 0에서 366 사이의 일수로 입력하세요."));
    const auto backup = wholeNumber(f.backupChk, 0, 9999);
    if (!backup)
        return refuse(
            c, QStringLiteral("BackupChk"), QStringLiteral("자료 백업 주기는 0 이상의 일수로 입력하세요."));
    c.row.readStart = *start;
    c.row.readEnd = *end;
    c.row.cashRate = *cash;
    c.row.creditRate = *credit;
    c.row.birthChk = *birth;
    c.row.backupChk = *backup;
    return true;
}

// The day-ticket printer group; `portDevices` are the devices the setup's
// ports stand for (a ticket printer on one of them clashes).
bool checkTicketPrinter(const TicketPrinterForm& f, const QStringList& portDevices, SetupCheck& c)
{
    TicketPrinterSettings& v = c.ticket;
    // The output mode follows escPos, and the queue and device texts are kept trimmed either way.
    v.output = f.escPos ? TicketPrinterSettings::Output::EscPos : TicketPrinterSettings::Output::Queue;
    v.queue = f.queue.trimmed();
    v.device = f.device.trimmed();
    // In queue mode, a non-empty queue must be one the window offered; an empty queue passes. The
    // queue is not checked in ESC/POS mode.
    if (!f.escPos && !v.queue.isEmpty() && !f.queues.contains(v.queue))
        return refuse(c, QStringLiteral("TicketQueue"), QStringLiteral("입장권 프린터를 목록에서 고르세요."));
    const auto width = wholeNumber(f.paperWidth, 20, 1000);
    if (!width)
        return refuse(c, QStringLiteral("TicketWidth"),
            QStringLiteral("입장권 용지 너비는 20에서 1000 사이의 mm 단위 정수로 입력하세요."));
    const auto height = wholeNumber(f.paperHeight, 20, 1000);
    if (!height)
        return refuse(c, QStringLiteral("TicketHeight"),
            QStringLiteral("입장권 용지 높이는 20에서 1000 사이의 mm 단위 정수로 입력하세요."));
    v.fontFamily = f.font.trimmed();
    if (v.fontFamily.isEmpty() || !f.fonts.contains(v.fontFamily))
        return refuse(
            c, QStringLiteral("TicketFont"), QStringLiteral("입장권 글꼴을 고정폭 글꼴 목록에서 고르세요."));
    const QString baudText = f.baud.trimmed();
    // The text must equal a listed rate after trimming. "9600" passes, "09600" fails.
    if (!TicketBaudRates().contains(baudText))
        return refuse(
            c, QStringLiteral("TicketBaud"), QStringLiteral("입장권 프린터 통신 속도를 목록에서 고르세요."));
    const auto timeout = wholeNumber(f.timeout, 100, 600000);
    if (!timeout)
        return refuse(c, QStringLiteral("TicketTimeout"),
            QStringLiteral("입장권 프린터 응답 대기 시간은 100에서 600000 사이의 밀리초로 입력하세요."));
    // Values are stored only after the whole group passes, and queue mode ends here without any
    // device check.
    v.paperWidthMm = *width;
    v.paperHeightMm = *height;
    v.baud = baudText.toInt();
    v.timeoutMs = *timeout;
    if (!f.escPos)
        return true;

    // Raw printing: a device of this computer that opens, on no port of the setup.
    const QString field = QStringLiteral("TicketDevice");
    if (v.device.isEmpty())
        return refuse(c, field, QStringLiteral("입장권 프린터 장치를 입력하세요."));
    // A bare name such as "ttyUSB0" becomes "/dev/ttyUSB0". A relative path with a slash, such as
    // "usb/lp0", is refused.
    if (v.device.contains(QLatin1Char('/')) && !v.device.startsWith(QLatin1Char('/')))
        return refuse(c, field, QStringLiteral("입장권 프린터 장치는 장치 경로(/dev/...)로 입력하세요."));
    const QString path
        = v.device.startsWith(QLatin1Char('/')) ? v.device : QStringLiteral("/dev/") + v.device;
    QString why;
    // Printer nodes are opened as write-only files; anything else is opened as a serial port.
    if (!(isPrinterNode(path) ? printerNodeOpens(path, &why) : deviceOpens(path, &why)))
        return refuse(
            c, field, QStringLiteral("입장권 프린터 장치를 열 수 없습니다.\r%1\r%2").arg(path, why));
    // Ports set to NONE have an empty device and are skipped. A reader box typed as /dev/ttyUSB0
    // clashes with a ticket device of "ttyUSB0".
    for (const QString& device : portDevices) {
        if (!device.isEmpty() && canonical(device) == canonical(path))
            return refuse(c, field, QStringLiteral("포트가 중복설정되었습니다.\r\r포트설정을 다시 하세요"));
    }
    return true;
}

bool checkBackupPath(const SetupForm& f, const QString& dataDir, SetupCheck& c)
{
    const QString path = QDir::cleanPath(f.backupPath.trimmed());
    const QString field = QStringLiteral("BackupPath");
    // Both empty text and a relative path are refused with the same message.
    if (f.backupPath.trimmed().isEmpty() || QDir::isRelativePath(path))
        return refuse(c, field, QStringLiteral("백업경로는 전체 경로(/로 시작)로 입력하세요."));
    if (Cp949Length(path) > BackupPathBytes)
        return refuse(
            c, field, QStringLiteral("백업경로가 너무 깁니다. (%1바이트까지)").arg(BackupPathBytes));
    const QString data = canonical(dataDir);
    const QString target = canonical(path);
    // The added '/' keeps "/data2" from counting as inside "/data".
    if (target == data || target.startsWith(data + QLatin1Char('/')))
        return refuse(c, field, QStringLiteral("백업경로는 자료 폴더 밖에 있어야 합니다.\r%1").arg(path));
    // The path is set before the existence test, so a missing-folder refusal still carries the
    // path the caller may create before checking again.
    c.row.backupPath = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        c.backupFolderMissing = true;
        return refuse(c, field, QStringLiteral("백업 폴더가 없습니다.\r%1").arg(path));
    }
    // The path must be a directory that FolderLock reports as writable.
    if (!info.isDir() || !FolderLock::folderWritable(path))
        return refuse(c, field, QStringLiteral("백업 폴더에 쓸 수 없습니다.\r%1").arg(path));
    return true;
}

} // namespace

const QStringList& ReaderKinds()
{
    // Both kind lists are compared exactly after trimming, so letter case matters.
    static const QStringList kinds = { QStringLiteral("KBWedge"), QStringLiteral("KT2220"),
        QStringLiteral("JST1320"), QStringLiteral("WMR-100"), QStringLiteral("MST1222"),
        QStringLiteral("ZEBRA"), QStringLiteral("NONE") };
    return kinds;
}

const QStringList& PrinterKinds()
{
    static const QStringList kinds = { QStringLiteral("YJ_360S/T"), QStringLiteral("SRP-350"),
        QStringLiteral("SEEID"), QStringLiteral("NONE") };
    return kinds;
}

QStringList PortNames()
{
    // "NONE" comes first, then COM1 to COM8.
    QStringList names { QStringLiteral("NONE") };
    for (int n = 1; n <= 8; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

QStringList SerialDevicesPresent()
{
    QStringList out;
    // The paths are sorted.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        out << info.systemLocation();
    out.sort();
    return out;
}

QStringList TicketDevicesPresent()
{
    // Serial devices come first (sorted), then /dev/usb/lp* and /dev/lp*, each by name.
    // QDir::System is needed because device nodes are not regular files.
    QStringList out = SerialDevicesPresent();
    const QStringList nodes[] = {
        QDir(QStringLiteral("/dev/usb")).entryList({ QStringLiteral("lp*") }, QDir::System, QDir::Name),
        QDir(QStringLiteral("/dev")).entryList({ QStringLiteral("lp*") }, QDir::System, QDir::Name),
    };
    for (const QString& name : nodes[0])
        out << QStringLiteral("/dev/usb/") + name;
    for (const QString& name : nodes[1])
        out << QStringLiteral("/dev/") + name;
    return out;
}

QStringList TicketBaudRates()
{
    QStringList out;
    for (const qint32 rate : QSerialPortInfo::standardBaudRates()) {
        // The platform's standard rates are limited to 1200 through 921600.
        if (rate >= 1200 && rate <= 921600)
            out << QString::number(rate);
    }
    return out;
}

SetupCheck CheckSetupForm(const SetupForm& f, const QString& iniPath, const QString& dataDir)
{
    SetupCheck c;
    const QString reader = f.reader.trimmed();
    // Kinds are checked first; a refusal here leaves c.row entirely at its defaults.
    if (!ReaderKinds().contains(reader)) {
        refuse(c, QStringLiteral("Reader"), QStringLiteral("리더기 종류를 목록에서 고르세요."));
        return c;
    }
    const QString printer = f.printer.trimmed();
    if (!PrinterKinds().contains(printer)) {
        refuse(c, QStringLiteral("Printer"),
            QStringLiteral("영수증 프린터 / 발신자표시 종류를 목록에서 고르세요."));
        return c;
    }
    c.row.reader = reader;
    c.row.printer = printer;
    c.row.printerUse = f.printerUse;
    if (!checkNumbers(f, c))
        return c;

    Port reader1;
    Port device2;
    // The reader box resolves first with nothing taken, and its COM name, unless NONE, becomes
    // taken for the second box. A failed resolvePort has already set the message, so only the
    // field is set here.
    if (!resolvePort(f.port, iniPath, QStringLiteral("리더기 사용포트"), {}, reader1, c)) {
        c.field = QStringLiteral("Port");
        return c;
    }
    const QStringList taken
        = reader1.stored == QLatin1String("NONE") ? QStringList() : QStringList { reader1.stored };
    if (!resolvePort(f.port2, iniPath, QStringLiteral("프린터/발신자표시 사용포트"), taken, device2, c)) {
        c.field = QStringLiteral("Port2");
        return c;
    }
    // Two boxes clash on the same canonical device even under different COM names. Pending
    // mappings are cleared so none is written.
    if (!reader1.device.isEmpty() && !device2.device.isEmpty()
        && canonical(reader1.device) == canonical(device2.device)) {
        c.mappings.clear();
        refuse(c, QStringLiteral("Port2"),
            QStringLiteral("포트가 중복설정되었습니다.\r\r포트설정을 다시 하세요"));
        return c;
    }
    c.row.port = reader1.stored;
    c.row.port2 = device2.stored;
    // The ticket device is compared with both ports' devices, and a refusal clears pending
    // mappings.
    if (!checkTicketPrinter(f.ticket, { reader1.device, device2.device }, c)) {
        c.mappings.clear();
        return c;
    }

    // Coming last, a backup refusal keeps the mappings and ticket settings and may set
    // backupFolderMissing. Either way c is returned, and an empty message marks a valid form.
    if (!checkBackupPath(f, dataDir, c))
        return c;
    return c;
}

bool WritePortMappings(const QString& iniPath, const SetupCheck& check)
{
    // Stops at the first failed write; entries already written stay in the file.
    for (const auto& [name, device] : check.mappings) {
        if (!IniFile::writeString(iniPath, SerialPortsSection(), name, device))
            return false;
    }
    return true;
}

QString RateText(double rate)
{
    // Formats with two decimals, then strips trailing zeros and a bare point. 12.5 gives "12.50",
    // then "12.5"; 10 gives "10.00", then "10".
    return QString::number(rate, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}
