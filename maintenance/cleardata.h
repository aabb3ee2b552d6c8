#pragma once
// The bulk deletions of the "자료관리" menu: visits, day tickets and product
// sales of a period deleted, the amounts of a period's registrations or every
// member's sales total set to 0. Each runs as one unit of work: the rows it
// reports are the rows it changed, and an error (a trigger that aborts, a
// full disk) changes nothing. Plain C++ without widgets.

#include <QList>
#include <QString>

class Database;

struct ClearDataCommand {
    QString itemName; // "menuClearVisit"
    QString firstPart; // of the warning: first part, the period, second part, question
    QString secondPart;
    QString question;
    QString statement; // with :sDate and :eDate (none for the members' totals)
    QString countStatement; // the rows the statement changes
    QString refreshed; // the data module's table that shows them
    bool deletes = true; // deletes rows (else sets amounts to 0)
    bool period = true; // asks for a period
};

const QList<ClearDataCommand>& ClearDataCommands();
// Null for an unknown item.
const ClearDataCommand* FindClearDataCommand(const QString& itemName);

// The rows the command would change for the period (dates "YYYY-MM-DD";
// ignored by a command without a period). Throws DbError.
qint64 CountClearData(
    const Database& db, const ClearDataCommand& command, const QString& start, const QString& end);
// Runs the command in one transaction; returns the rows changed. Throws
// DbError with nothing changed.
int RunClearData(Database& db, const ClearDataCommand& command, const QString& start, const QString& end);
