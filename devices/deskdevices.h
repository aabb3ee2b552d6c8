#pragma once
// The card reader and the caller-ID device of the desk, as the setup row names
// them. The member window opens them whenever it becomes active and closes
// them when it closes; complete card numbers and caller numbers arrive as
// signals on the user-interface thread. A line that cannot be opened or that
// breaks gives one message and stays closed; the desk keeps working.

#include "devices/cardinput.h"

#include <QObject>
#include <functional>

class SerialLine;

struct DeskSetup {
    QString reader; // Setup.Reader
    QString port; // Setup.Port, "COM1" .. "COM8"
    QString printer; // Setup.Printer: "SEEID" turns the caller-ID device on
    QString port2; // Setup.Port2, the caller-ID device's port
    int readStart = 1;
    int readEnd = 0;
};

class DeskDevices : public QObject {
    Q_OBJECT
public:
    using LineFactory = std::function<SerialLine*(QObject* parent)>;
    // Without a factory the lines are real serial ports.
    explicit DeskDevices(QObject* parent = nullptr, LineFactory factory = {});
    ~DeskDevices() override;

    // Opens the lines the setup names that are not open yet. Returns the
    // messages of lines that could not be opened; a line that keeps failing
    // is reported once, until it opened again or the setup changed.
    QStringList open(const DeskSetup& setup, const QString& iniPath);
    void close();
    bool readerOpen() const;
    bool callerIdOpen() const;
    // Drops a half-read card.
    void clearCardBuffer();

Q_SIGNALS:
    // A complete card, already cut by ReadStart / ReadEnd.
    void cardRead(const QString& memberNumber);
    // A complete caller-ID message: the number as it is looked up (empty when
    // it had six digits or fewer).
    void callReceived(const QString& number);
    // A line broke while open (the device was unplugged).
    void lineFailed(const QString& message);

private:
    struct Line {
        SerialLine* line = nullptr;
        QString device;
        SerialLineSettings settings;
        QString failedWith; // last reported failure
    };
    bool openLine(Line& l, const QString& what, const QString& portName, const QString& device,
        const SerialLineSettings& settings, QStringList& messages);

    LineFactory m_factory;
    Line m_reader;
    Line m_caller;
    DeskSetup m_setup;
    CardLineBuffer m_cards;
    CallerIdBuffer m_calls;
};
