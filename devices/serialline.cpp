#include "devices/serialline.h"

#include <QFileInfo>
#include <QSerialPort>

namespace {

QString reasonText(QSerialPort::SerialPortError e, const QString& detail)
{
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("장치가 없습니다. 연결을 확인하세요.");
    case QSerialPort::PermissionError:
        return QStringLiteral("다른 프로그램이 사용 중이거나 사용 권한이 없습니다.");
    case QSerialPort::ResourceError:
        return QStringLiteral("장치가 분리되었습니다.");
    default:
        return detail;
    }
}

} // namespace

QtSerialLine::QtSerialLine(QObject* parent)
    : SerialLine(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty())
            Q_EMIT received(bytes);
    });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a line that breaks while open is reported here; open() reports its own.
        if (e == QSerialPort::NoError || !m_port->isOpen())
            return;
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) {
            const QString reason = reasonText(e, m_port->errorString());
            m_port->close();
            Q_EMIT failed(reason);
        }
    });
}

QtSerialLine::~QtSerialLine()
{
    close();
}

bool QtSerialLine::open(const QString& device, const SerialLineSettings& s, QString* error)
{
    close();
    m_device = device;
    if (!QFileInfo::exists(device)) {
        if (error)
            *error = reasonText(QSerialPort::DeviceNotFoundError, QString());
        return false;
    }
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadOnly)) {
        if (error)
            *error = reasonText(m_port->error(), m_port->errorString());
        m_port->clearError();
        return false;
    }
    const bool ok = m_port->setBaudRate(s.baudRate)
        && m_port->setDataBits(s.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8)
        && m_port->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && m_port->setParity(
            s.parity == SerialLineSettings::Parity::Even ? QSerialPort::EvenParity : QSerialPort::NoParity)
        && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        if (error)
            *error = QStringLiteral("통신 설정을 할 수 없습니다. (%1)").arg(m_port->errorString());
        m_port->close();
        m_port->clearError();
        return false;
    }
    m_port->clear(QSerialPort::Input);
    return true;
}

void QtSerialLine::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialLine::isOpen() const
{
    return m_port->isOpen();
}
