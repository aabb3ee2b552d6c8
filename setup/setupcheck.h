#pragma once
// The rules of the setup window ("기초설정") without widgets: what each field
// accepts, how a serial port is named, and the port clash check.
//
// Ports: the setup row keeps "COM1" .. "COM8" or "NONE" (the member window
// compares those texts); Vigorant.ini, section [SerialPorts], maps each name
// to this desk's device. A device path typed into a port box (it must exist
// and open) is stored as the COM name already mapped to it, or as the first
// free one, whose mapping is then written. Two boxes clash when they name the
// same device, whatever the names.
//
// Which settings are this desk's own when several desks share one database:
// everything in Vigorant.ini is per desk (the [SerialPorts] devices, the
// day-ticket printer group [TicketPrinter], the update check); the setup row
// is one for all desks (device kinds and their COM names, member number
// digits, point rates, birthday window, repeat check-ins, the automatic
// backup period, its folder and date). A desk's ticket printer therefore
// never changes another desk's, while a rate changed at one desk holds at all.

#include "attendance/ticketprintsettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The day-ticket printer group, as chosen and typed. The lists are what the
// window offered: this computer's print queues and the fixed-pitch font
// families (each with the stored value even when it is not present here).
struct TicketPrinterForm {
    bool escPos = false; // raw receipt-printer commands to a device, else a print queue
    QString queue; // empty: the default queue
    QString paperWidth = QStringLiteral("80");
    QString paperHeight = QStringLiteral("50");
    QString font = QStringLiteral("NanumGothicCoding");
    QString device;
    QString baud = QStringLiteral("9600");
    QString timeout = QStringLiteral("5000");
    QStringList queues;
    QStringList fonts { QStringLiteral("NanumGothicCoding") };
};

// The texts of the window's boxes, as typed.
struct SetupForm {
    QString reader;
    QString port;
    QString readStart;
    QString readEnd;
    QString cashRate;
    QString creditRate;
    QString printer;
    QString port2;
    QString birthChk;
    QString backupChk;
    QString backupPath;
    bool printerUse = false;
    TicketPrinterForm ticket;
};

// The values the setup row takes.
struct SetupRow {
    QString reader = QStringLiteral("KBWedge");
    QString port = QStringLiteral("NONE");
    int readStart = 1;
    int readEnd = 5;
    double cashRate = 0;
    double creditRate = 0;
    QString printer = QStringLiteral("NONE");
    QString port2 = QStringLiteral("NONE");
    int birthChk = 1;
    int backupChk = 0;
    bool printerUse = false;
    QString backupPath;
};

struct SetupCheck {
    QString message; // empty when the form is valid
    QString field; // the field a refusal is about ("Port", "CashRate", ...)
    SetupRow row;
    // [SerialPorts] entries to write: COM name -> device.
    QList<QPair<QString, QString>> mappings;
    // BackupPath does not exist; the caller may create it and check again.
    bool backupFolderMissing = false;
    // This desk's [TicketPrinter] from the group.
    TicketPrinterSettings ticket;
};

const QStringList& ReaderKinds(); // "KBWedge", ..., "NONE"
const QStringList& PrinterKinds(); // "YJ_360S/T", "SRP-350", "SEEID", "NONE"
// "NONE", "COM1" .. "COM8".
QStringList PortNames();
// The serial devices of this computer (their paths), for the port lists.
QStringList SerialDevicesPresent();

// The devices a day-ticket printer can be on here: the serial devices and the
// printer device nodes (/dev/usb/lp*, /dev/lp*).
QStringList TicketDevicesPresent();
// The serial speeds the ticket printer group offers.
QStringList TicketBaudRates();

// Checks the form against the rules; `iniPath` holds the port mappings,
// `dataDir` is the data folder the backup folder must stay out of.
SetupCheck CheckSetupForm(const SetupForm& form, const QString& iniPath, const QString& dataDir);
// Writes the mappings of a valid check. False when the file cannot be written.
bool WritePortMappings(const QString& iniPath, const SetupCheck& check);

// "12.5" style text of a rate as the form shows it.
QString RateText(double rate);
