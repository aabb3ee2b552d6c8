#pragma once
// One serial line of the desk (a card reader or the caller-ID device). The
// interface lets the member window run without hardware; QtSerialLine is the
// real line on a tty device (a pseudo-terminal in the tests).

#include "devices/cardinput.h"

#include <QObject>

class QSerialPort;

class SerialLine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the device with the settings; on failure returns false with a
    // Korean reason in *error.
    virtual bool open(const QString& device, const SerialLineSettings& settings, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString device() const = 0;

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The line broke while open (device unplugged); it is closed already.
    void failed(const QString& reason);
};

class QtSerialLine : public SerialLine {
    Q_OBJECT
public:
    explicit QtSerialLine(QObject* parent = nullptr);
    ~QtSerialLine() override;
    bool open(const QString& device, const SerialLineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override;
    QString device() const override { return m_device; }

private:
    QSerialPort* m_port = nullptr;
    QString m_device;
};
