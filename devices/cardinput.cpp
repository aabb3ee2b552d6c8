/*
 * Turns input from card readers and caller-ID lines into member and phone numbers. It picks serial
 * line settings per reader model and maps COM port names to devices, reading an INI override
 * first. Three buffers join input that arrives in pieces: card lines ended by one byte, digits
 * typed by a keyboard wedge, and caller-ID messages ended by "End\r\n". The card-line and
 * caller-ID buffers keep partial input between feed calls, so each must be given the bytes of one
 * port in the order they arrive.
 */
#include "devices/cardinput.h"

#include "common/inifile.h"
#include "common/textutil.h"

// Only the listed model names, after trimming, give settings, and any other name gives nullopt.
// Fields that are not set keep SerialLineSettings' defaults.
std::optional<SerialLineSettings> ReaderLineSettings(const QString& reader)
{
    using P = SerialLineSettings::Parity;
    const QString r = reader.trimmed();
    SerialLineSettings s;
    if (r == QLatin1String("KT2220")) {
        s.dataBits = 7;
        s.stopBits = 2;
        s.parity = P::Even;
    } else if (r == QLatin1String("MST1222") || r == QLatin1String("WMR-100")) {
        s.dataBits = 8;
        s.stopBits = 1;
    } else if (r == QLatin1String("JST1320")) {
        s.dataBits = 8;
        s.stopBits = 2;
    } else if (r == QLatin1String("ZEBRA")) {
        s.dataBits = 8;
        s.stopBits = 1;
        s.lineEnd = '\n';
    } else {
        return std::nullopt;
    }
    return s;
}

SerialLineSettings CallerIdLineSettings()
{
    return SerialLineSettings {};
}

bool IsKeyboardWedge(const QString& reader)
{
    return reader.trimmed() == QLatin1String("KBWedge");
}

QString CutMemberNumber(const QString& text, int readStart, int readEnd)
{
    if (readEnd <= 0)
        return QString();
    // readStart counts from 1 and values below 1 become 1, while readEnd is passed to mid as a
    // length. For example, "AB12345" with readStart 3 and readEnd 4 gives mid(2, 4) = "1234".
    const int start = qMax(readStart, 1) - 1;
    if (start >= text.size())
        return QString();
    return text.mid(start, readEnd);
}

int ComPortNumber(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (n.size() != 4 || !n.startsWith(QLatin1String("COM")))
        return 0;
    const QChar d = n.at(3);
    // Only COM1 to COM8 give a number; "com3 " gives 3, while "COM9" and "COM10" give 0.
    return (d >= u'1' && d <= u'8') ? d.digitValue() : 0;
}

QString SerialPortsSection()
{
    return QStringLiteral("SerialPorts");
}

QString SerialDeviceFor(const QString& portName, const QString& iniPath)
{
    const int n = ComPortNumber(portName);
    if (n == 0)
        return QString();
    const QString key = QStringLiteral("COM%1").arg(n);
    const QString mapped
        = iniPath.isEmpty() ? QString() : IniFile::readString(iniPath, SerialPortsSection(), key);
    // An INI entry under COMn wins. Otherwise COM1 maps to /dev/ttyS0, as numbering starts at zero
    // there.
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : mapped;
}

CardLineBuffer::CardLineBuffer(char lineEnd, int maxLength)
    : m_end(lineEnd)
    , m_max(maxLength)
{
}

QStringList CardLineBuffer::feed(const QByteArray& bytes)
{
    QStringList cards;
    for (const char c : bytes) {
        if (c == m_end) {
            if (!m_dropping && !m_line.isEmpty())
                cards << QString::fromLatin1(m_line);
            m_line.clear();
            m_dropping = false;
            continue;
        }
        if (c == '\r' || c == '\n') // the other half of a CR LF pair
            continue;
        if (m_dropping)
            continue;
        const auto u = static_cast<unsigned char>(c);
        // A byte that cannot be printed, or a line already at maxLength, discards the line. Bytes
        // are then ignored until the next line end, so for example maxLength 4 with "12345"
        // followed by the end byte gives nothing.
        if (u < 0x20 || u > 0x7e || m_line.size() >= m_max) {
            m_line.clear();
            m_dropping = true;
            continue;
        }
        m_line.append(c);
    }
    return cards;
}

void CardLineBuffer::clear()
{
    m_line.clear();
    m_dropping = false;
}

bool WedgeBuffer::addKey(QChar c)
{
    if (c < u'0' || c > u'9')
        return false;
    // Digits past 64 are still reported as accepted but are not stored.
    if (m_digits.size() < 64)
        m_digits.append(c);
    return true;
}

QString WedgeBuffer::take()
{
    QString t = m_digits;
    m_digits.clear();
    return t;
}

CallerIdBuffer::CallerIdBuffer(int maxLength)
    : m_max(maxLength)
{
}

QStringList CallerIdBuffer::feed(const QByteArray& bytes)
{
    static const QByteArray End("End\r\n");
    static const QByteArray Number("Number:");
    QStringList numbers;
    m_text.append(bytes);
    while (true) {
        const qsizetype end = m_text.indexOf(End);
        if (end < 0)
            break;
        const QByteArray message = m_text.left(end);
        QString number;
        if (const qsizetype at = message.indexOf(Number); at >= 0) {
            const qsizetype from = at + Number.size();
            const qsizetype stop = message.indexOf("\r\n", from);
            // The number is the text after "Number:" up to the next CR LF, trimmed, so
            // "Number:123\r\nEnd\r\n" gives "123". A message without "Number:" adds an empty
            // string.
            number = QString::fromLatin1(message.mid(from, stop < 0 ? -1 : stop - from)).trimmed();
        }
        numbers << number;
        m_text.remove(0, end + End.size());
    }
    // Text that has not ended a message and is longer than the limit is all discarded.
    if (m_text.size() > m_max)
        m_text.clear();
    return numbers;
}

QString CallerIdLookupNumber(const QString& rawNumber)
{
    return FormatPhoneNumber(QString(), rawNumber);
}

QString CallerIdCaption(const QString& number, const QString& memberName, bool found)
{
    const QString base = QStringLiteral("회원 관리");
    if (number.isEmpty())
        return base;
    if (found)
        return base + QStringLiteral(" [") + memberName + QStringLiteral(" : ") + number
            + QStringLiteral("]에서 전화가 왔습니다.");
    return base + QStringLiteral(" [") + number + QStringLiteral("]에서 전화가 왔습니다.");
}
