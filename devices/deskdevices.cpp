#include "devices/deskdevices.h"

#include "devices/serialline.h"

DeskDevices::DeskDevices(QObject* parent, LineFactory factory)
    : QObject(parent)
    , m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [](QObject* p) -> SerialLine* { return new QtSerialLine(p); };
    m_reader.line = m_factory(this);
    m_caller.line = m_factory(this);
    connect(m_reader.line, &SerialLine::received, this, [this](const QByteArray& bytes) {
        for (const QString& card : m_cards.feed(bytes)) {
            const QString number = CutMemberNumber(card, m_setup.readStart, m_setup.readEnd);
            if (!number.isEmpty())
                Q_EMIT cardRead(number);
        }
    });
    connect(m_caller.line, &SerialLine::received, this, [this](const QByteArray& bytes) {
        for (const QString& raw : m_calls.feed(bytes))
            Q_EMIT callReceived(CallerIdLookupNumber(raw));
    });
    connect(m_reader.line, &SerialLine::failed, this, [this](const QString& reason) {
        m_reader.failedWith = reason;
        Q_EMIT lineFailed(QStringLiteral("카드 리더기 연결이 끊어졌습니다.\r%1").arg(reason));
    });
    connect(m_caller.line, &SerialLine::failed, this, [this](const QString& reason) {
        m_caller.failedWith = reason;
        Q_EMIT lineFailed(QStringLiteral("발신자 표시 장치 연결이 끊어졌습니다.\r%1").arg(reason));
    });
}

DeskDevices::~DeskDevices()
{
    close();
}

bool DeskDevices::openLine(Line& l, const QString& what, const QString& portName, const QString& device,
    const SerialLineSettings& s, QStringList& messages)
{
    const bool same = l.device == device && l.settings.dataBits == s.dataBits
        && l.settings.stopBits == s.stopBits && l.settings.parity == s.parity
        && l.settings.lineEnd == s.lineEnd;
    if (same && l.line->isOpen())
        return true;
    if (!same) {
        l.failedWith.clear();
        l.line->close();
    }
    l.device = device;
    l.settings = s;
    QString reason;
    if (l.line->open(device, s, &reason)) {
        l.failedWith.clear();
        return true;
    }
    if (reason != l.failedWith)
        messages << QStringLiteral("%1 포트를 열 수 없습니다.\r%2 (%3)\r%4")
                        .arg(what, portName.trimmed(), device, reason);
    l.failedWith = reason;
    return false;
}

QStringList DeskDevices::open(const DeskSetup& setup, const QString& iniPath)
{
    QStringList messages;
    if (setup.readStart != m_setup.readStart || setup.readEnd != m_setup.readEnd
        || setup.reader != m_setup.reader)
        m_cards.clear();
    m_setup = setup;

    const std::optional<SerialLineSettings> reader = ReaderLineSettings(setup.reader);
    const QString readerDevice = reader ? SerialDeviceFor(setup.port, iniPath) : QString();
    if (reader && !readerDevice.isEmpty()) {
        m_cards = CardLineBuffer(reader->lineEnd);
        openLine(m_reader, QStringLiteral("카드 리더기(%1)").arg(setup.reader.trimmed()), setup.port,
            readerDevice, *reader, messages);
    } else {
        m_reader.line->close();
        m_reader.device.clear();
        m_reader.failedWith.clear();
    }

    const bool callerId = setup.printer.trimmed() == QLatin1String("SEEID");
    const QString callerDevice = callerId ? SerialDeviceFor(setup.port2, iniPath) : QString();
    if (!callerDevice.isEmpty()) {
        openLine(m_caller, QStringLiteral("발신자 표시 장치"), setup.port2, callerDevice,
            CallerIdLineSettings(), messages);
    } else {
        m_caller.line->close();
        m_caller.device.clear();
        m_caller.failedWith.clear();
    }
    return messages;
}

void DeskDevices::close()
{
    m_reader.line->close();
    m_caller.line->close();
    m_reader.device.clear();
    m_caller.device.clear();
    m_cards.clear();
    m_calls.clear();
}

bool DeskDevices::readerOpen() const
{
    return m_reader.line->isOpen();
}

bool DeskDevices::callerIdOpen() const
{
    return m_caller.line->isOpen();
}

void DeskDevices::clearCardBuffer()
{
    m_cards.clear();
}
