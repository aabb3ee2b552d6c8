#pragma once
// Where day tickets are printed: the [TicketPrinter] section of Vigorant.ini.
// The setup window edits these through Load/Save; the ticket printing reads
// them at every print.
//
//   Output      "CUPS" (default): a print queue through the desktop printing
//               system; "ESCPOS": raw receipt-printer commands to a device.
//   Queue       the queue's name; blank: the default queue.
//   PaperWidth, PaperHeight
//               the ticket's paper in millimetres (default 80 x 50).
//   Font        a fixed-pitch font with Hangul (default NanumGothicCoding).
//   Device      ESCPOS: a serial port ("/dev/ttyS0", "ttyUSB0") or a printer
//               device node ("/dev/usb/lp0").
//   Baud        ESCPOS over a serial port: the speed (default 9600).
//   Timeout     milliseconds a device may take to accept the ticket (default
//               5000); after that the print counts as failed.

#include <QString>

struct TicketPrinterSettings {
    enum class Output { Queue, EscPos };

    Output output = Output::Queue;
    QString queue;
    int paperWidthMm = 80;
    int paperHeightMm = 50;
    QString fontFamily = QStringLiteral("NanumGothicCoding");
    QString device;
    int baud = 9600;
    int timeoutMs = 5000;

    // Missing keys and values out of range give the defaults above.
    static TicketPrinterSettings Load(const QString& iniPath);
    static TicketPrinterSettings Load(); // the program's Vigorant.ini
    // False when the file could not be written (IniFile::lastError()).
    bool Save(const QString& iniPath) const;
    bool Save() const;

    static QString outputName(Output output); // "CUPS", "ESCPOS"
};
