#pragma once
// Printing a day ticket, by the adapter of the ticket printer settings:
//
// - a print queue: one job of one page through Qt's printing, the eight lines
//   at their places and heights in tenths of a millimetre from the top-left
//   of the printable area, in a fixed-pitch Hangul font; the driver ejects
//   and cuts;
// - ESC/POS: raw receipt-printer commands (initialise, double-byte CP949
//   text, line 1 in double size, feed, cut) to a serial port or a printer
//   device node, with a time limit.
//
// The sale is stored before the ticket is printed; a failed print never
// takes it back. PrintTicketLater() prints on a worker thread so a slow or
// stalled printer never freezes the desk, and reports a failure through the
// prompt service on the user-interface thread.

#include "attendance/ticketprintsettings.h"
#include "attendance/ticketsale.h"

#include <QByteArray>
#include <QStringList>

class QPrinter;

// Places of the lines: y (tenths of a millimetre below the top) and height.
struct TicketLineBox {
    int y;
    int height;
};
const TicketLineBox* TicketLineBoxes(); // eight entries
constexpr int TicketLineX = 10; // tenths of a millimetre from the left

// Draws the ticket on a printer that is set up (page size, output) already.
bool DrawTicket(QPrinter& printer, const QStringList& lines, const QString& fontFamily, QString* error);
// The ESC/POS bytes of a ticket.
QByteArray EscPosTicket(const QStringList& lines);
// Writes bytes to the device of the settings within its time limit.
bool SendToDevice(const QByteArray& bytes, const TicketPrinterSettings& settings, QString* error);

// Prints on the calling thread; false with a Korean reason on failure.
bool PrintTicket(const TicketData& ticket, const TicketPrinterSettings& settings, QString* error);
// Prints on a worker thread. A failure is shown as a warning that the sale is
// recorded but the ticket not printed.
void PrintTicketLater(const TicketData& ticket, const TicketPrinterSettings& settings);
// Waits (processing events) until every ticket started by PrintTicketLater
// has finished and reported; false on timeout. For tests and shutdown.
bool WaitForTicketPrints(int timeoutMs);
// The warning a failed print shows.
QString TicketNotPrintedMessage(const QString& reason);
