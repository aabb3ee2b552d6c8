/*
 * Turns a ticket into printed output. PrintTicket builds the eight lines with TicketLines, then
 * takes one of two routes. For ESC/POS it encodes the lines as bytes for SendToDevice, which
 * writes them either to a device node through non-blocking POSIX I/O or to a QSerialPort.
 * Otherwise printToQueue sets up a QPrinter page and draws the lines through DrawTicket. Every
 * failure returns false and stores a Korean reason through fail(). PrintTicketLater runs
 * PrintTicket on a QThread and reports back on the application's thread; WaitForTicketPrints polls
 * the counter g_pending, which is raised before the thread starts and lowered in its finished
 * handler.
 */
#include "attendance/ticketprint.h"

#include "common/prompt.h"
#include "common/textutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Prints started by PrintTicketLater whose finished handler has not run yet.
std::atomic<int> g_pending { 0 };

// Printer device nodes take raw bytes as a file; anything else is a serial port.
bool isDeviceNode(const QString& device)
{
    // Only these prefixes count as device nodes: "/dev/usb/lp0" goes to writeNode, while
    // "/dev/ttyS0" goes to QSerialPort.
    return device.startsWith(QLatin1String("/dev/usb/")) || device.startsWith(QLatin1String("/dev/lp"));
}

// Stores the text only when the caller passed a place for it, and always returns false.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool writeNode(const QByteArray& bytes, const TicketPrinterSettings& s, QString* error)
{
    const QByteArray path = QFile::encodeName(s.device);
    // Opened non-blocking so a stalled printer can't hang write(); waiting happens in poll() under
    // the deadline instead.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(error,
            QStringLiteral("프린터 장치 %1을(를) 열 수 없습니다. (%2)")
                .arg(s.device, QString::fromLocal8Bit(std::strerror(errno))));
    // One deadline covers the whole ticket, not each chunk: with 5000 ms, a printer that takes 4 s
    // for half the bytes has 1 s for the rest.
    QDeadlineTimer deadline(s.timeoutMs);
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        pollfd p { fd, POLLOUT, 0 };
        // Remaining time is clamped at 0, so after expiry poll() returns at once; a timeout (0) or
        // a poll error (negative) ends the write as unresponsive.
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready <= 0) {
            ok = fail(error, QStringLiteral("프린터 장치 %1이(가) 응답하지 않습니다.").arg(s.device));
            break;
        }
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // EAGAIN and EINTR mean nothing was written this round, and the loop polls again; any
        // other error stops with the system's message.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ok = fail(error,
                QStringLiteral("프린터 장치 %1에 쓸 수 없습니다. (%2)")
                    .arg(s.device, QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        if (n > 0)
            done += n;
    }
    ::close(fd);
    return ok;
}

bool writeSerial(const QByteArray& bytes, const TicketPrinterSettings& s, QString* error)
{
    QSerialPort port;
    port.setPortName(s.device);
    if (!port.open(QIODevice::WriteOnly))
        return fail(error,
            QStringLiteral("프린터 포트 %1을(를) 열 수 없습니다. (%2)").arg(s.device, port.errorString()));
    port.setBaudRate(s.baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // write() only queues the bytes; the loop below waits until they have left, all within this
    // deadline.
    QDeadlineTimer deadline(s.timeoutMs);
    if (port.write(bytes) != bytes.size())
        return fail(
            error, QStringLiteral("프린터 포트 %1에 쓸 수 없습니다. (%2)").arg(s.device, port.errorString()));
    while (port.bytesToWrite() > 0) {
        if (deadline.hasExpired()
            || !port.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return fail(error, QStringLiteral("프린터 포트 %1이(가) 응답하지 않습니다.").arg(s.device));
    }
    port.flush();
    port.close();
    return true;
}

bool printToQueue(const QStringList& lines, const TicketPrinterSettings& s, QString* error)
{
    // A blank queue name means the system's default printer.
    const QPrinterInfo info
        = s.queue.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(s.queue);
    if (info.isNull())
        return fail(error,
            s.queue.isEmpty() ? QStringLiteral("기본 프린터가 없습니다.")
                              : QStringLiteral("프린터 %1을(를) 찾을 수 없습니다.").arg(s.queue));
    QPrinter printer(info, QPrinter::HighResolution);
    // ExactMatch keeps the configured paper, e.g. 80 x 50 mm, instead of a nearby standard size.
    printer.setPageSize(QPageSize(QSizeF(s.paperWidthMm, s.paperHeightMm), QPageSize::Millimeter,
        QStringLiteral("Ticket"), QPageSize::ExactMatch));
    printer.setDocName(QStringLiteral("일일 입장권"));
    return DrawTicket(printer, lines, s.fontFamily, error);
}

} // namespace

const TicketLineBox* TicketLineBoxes()
{
    static const TicketLineBox boxes[8] = { { 10, 60 }, { 80, 40 }, { 130, 40 }, { 180, 40 }, { 230, 40 },
        { 290, 30 }, { 330, 30 }, { 380, 35 } };
    return boxes;
}

bool DrawTicket(QPrinter& printer, const QStringList& lines, const QString& fontFamily, QString* error)
{
    printer.setFullPage(false); // the origin is the printable area's top-left
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(error, QStringLiteral("프린터를 열 수 없습니다."));
    // Logical units of a tenth of a millimetre.
    const qreal scale = printer.resolution() / 254.0;
    // resolution() is dots per inch, and an inch is 254 tenths of a millimetre, so at 1200 dpi one
    // logical unit is about 4.72 dots.
    painter.scale(scale, scale);
    QFont font(fontFamily);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    const TicketLineBox* boxes = TicketLineBoxes();
    // Lines beyond eight are ignored; fewer lines leave the lower boxes empty.
    for (int i = 0; i < lines.size() && i < 8; ++i) {
        // The pixel size is in the scaled units, so a box height of 60 gives text about 6 mm tall.
        font.setPixelSize(boxes[i].height);
        painter.setFont(font);
        painter.drawText(QRectF(TicketLineX, boxes[i].y, 10000, boxes[i].height),
            Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    }
    if (!painter.end())
        return fail(error, QStringLiteral("프린터에 입장권을 보낼 수 없습니다."));
    return true;
}

QByteArray EscPosTicket(const QStringList& lines)
{
    QByteArray out;
    out += QByteArray("\x1b\x40", 2); // ESC @: initialise
    out += QByteArray("\x1c\x26", 2); // FS &: double-byte characters
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            out += QByteArray("\x1d\x21\x11", 3); // GS !: double width and height
        out += ToCp949(lines.at(i));
        out += '\n';
        if (i == 0)
            out += QByteArray("\x1d\x21\x00", 3);
    }
    out += QByteArray("\x1b\x64\x04", 3); // ESC d 4: feed four lines
    out += QByteArray("\x1d\x56\x01", 3); // GS V 1: cut
    return out;
}

bool SendToDevice(const QByteArray& bytes, const TicketPrinterSettings& s, QString* error)
{
    // A blank or whitespace-only device fails before anything is opened.
    if (s.device.trimmed().isEmpty())
        return fail(error, QStringLiteral("입장권 프린터 장치가 설정되지 않았습니다."));
    return isDeviceNode(s.device) ? writeNode(bytes, s, error) : writeSerial(bytes, s, error);
}

bool PrintTicket(const TicketData& ticket, const TicketPrinterSettings& s, QString* error)
{
    const QStringList lines = TicketLines(ticket);
    if (s.output == TicketPrinterSettings::Output::EscPos)
        return SendToDevice(EscPosTicket(lines), s, error);
    return printToQueue(lines, s, error);
}

QString TicketNotPrintedMessage(const QString& reason)
{
    return QStringLiteral("입장권 판매는 기록되었지만 입장권을 출력하지 못했습니다.\r\r%1").arg(reason);
}

void PrintTicketLater(const TicketData& ticket, const TicketPrinterSettings& settings)
{
    struct Outcome {
        bool ok = false;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    ++g_pending;
    // ticket and settings are captured by value, so the caller's objects may go away while the
    // thread runs.
    QThread* worker = QThread::create(
        [ticket, settings, outcome] { outcome->ok = PrintTicket(ticket, settings, &outcome->error); });
    // With the application object as context, this handler runs on the application's thread, after
    // the worker has written outcome.
    QObject::connect(worker, &QThread::finished, QCoreApplication::instance(), [worker, outcome] {
        worker->deleteLater();
        --g_pending;
        if (!outcome->ok)
            ShowWarning(TicketNotPrintedMessage(outcome->error));
    });
    worker->start();
}

bool WaitForTicketPrints(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The counter only falls in the finished handler, so events must be processed here for it to
    // reach zero; the short sleep keeps the loop from spinning.
    while (g_pending > 0) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
