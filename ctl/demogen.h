#pragma once
// Realistic demo data for a club: catalogs, members with their registrations,
// coupons, visits, sales and payments, day tickets, lockers and the cash book.
// The member totals in GoMast follow the generated detail rows as the program
// itself would have kept them. The same seed and end date give the same rows.

#include "data/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

struct DemoOptions {
    qint64 members = 300;
    qint64 visits = 20000;
    qint64 registrations = 900;
    qint64 sales = 1500;  // rows of the sales ledger (Inout): sales and payments
    // Cash-book entries: the day's takings and the fixed costs, topped up with
    // the desk's petty receipts and expenses to this many rows (fewer asked
    // than the day entries need: the day entries only).
    qint64 cashBook = 100000;
    quint64 seed = 1;
    int years = 3;
    QDate endDate;  // last day of the generated period; invalid = today
};

struct DemoResult {
    std::vector<std::pair<QString, qint64>> rows;  // table and rows written, in load order
    int gonoWidth = 0;                             // zero-padding width of member numbers
    double seconds = 0;
    qint64 totalRows() const;
};

// Throws std::invalid_argument for options the generator cannot satisfy.
void DemoCheckOptions(const DemoOptions& options);

// Tables the generator fills (emptied first). Setup is only updated.
const QStringList& DemoTables();

// True when the member table has rows.
bool DemoHasMembers(Database& db);

// The demo tables that hold rows (whatever DemoClearTables would lose).
QStringList DemoFilledTables(Database& db);

// Empties the demo tables and restarts their numbering. Throws DbError.
void DemoClearTables(Database& db);

// Fills the open database, whose tables exist and whose demo tables are empty.
// Progress lines go to `progress` when given. Throws DbError, or
// std::invalid_argument for options it cannot satisfy.
DemoResult GenerateDemoData(Database& db, const DemoOptions& options,
                            const std::function<void(const QString&)>& progress = {});
