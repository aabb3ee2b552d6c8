#pragma once
// Day-ticket sales: anonymous rows of Inout2 (no member), one per sale.
//
// The sale dialog keeps a draft until "적용". The number of persons is at
// least 1 (a cleared box counts as 1); prices and totals are whole,
// non-negative won of at most 12 digits. A ticket sold by mistake is taken
// back by deleting its row in the member window.

#include "programs/clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

struct TicketDraft {
    QString sangCode; // the kind's ProgramCode
    QString sangPumName;
    qint64 danga = 0; // price of one ticket
    qint64 su = 1; // persons
    qint64 outPay = 0; // total

    void choose(const QString& code, const QString& name, qint64 price);
    // Persons changed: the total is price x persons again. False (nothing
    // changed) when it would not fit 12 digits.
    bool setPersons(qint64 price, qint64 persons);
};

class TicketService {
public:
    explicit TicketService(Database& db, const Clock& clock = ProgramClock());

    static QString check(const TicketDraft& ticket);
    // Writes the sale (date, month, weekday and time from the clock). Throws
    // InputError or DbError; nothing is written then. Returns the row's number.
    qint64 post(const TicketDraft& ticket);

private:
    Database& m_db;
    const Clock& m_clock;
};

// The receipt printer type of the setup row ("SRP-350", "YJ_360S/T", "SEEID",
// "NONE"), and whether tickets are printed for it: both receipt printers
// print, the caller-ID device and "NONE" (or nothing) do not.
QString ReadPrinterType(Database& db);
bool TicketPrinterTypePrints(const QString& printerType);
// The club's business name printed on the ticket (Sangho of the user row).
QString ReadClubName(Database& db);

// What a ticket shows.
struct TicketData {
    QString name;
    qint64 danga = 0;
    qint64 su = 0;
    qint64 outPay = 0;
    QString sangho;
    QDateTime moment;
};
// The eight lines of a ticket.
QStringList TicketLines(const TicketData& ticket);
