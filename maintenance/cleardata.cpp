/*
 * Holds the fixed table of bulk clear commands and runs them against the database. A caller looks
 * up a command by its menu item name, can count the rows it would touch with countStatement, and
 * then runs statement inside a transaction. The dates are bound as the named parameters sDate and
 * eDate only for commands that have a period.
 */
#include "maintenance/cleardata.h"

#include "data/database.h"

#include <QVariantMap>

namespace {

QVariantMap periodParams(const ClearDataCommand& command, const QString& start, const QString& end)
{
    // A command without a period gets an empty map, so its statement runs with nothing bound; the
    // Gomast entry is the one with period false.
    if (!command.period)
        return {};
    return { { QStringLiteral("sDate"), start }, { QStringLiteral("eDate"), end } };
}

} // namespace

const QList<ClearDataCommand>& ClearDataCommands()
{
    // Built once, on the first call. The entries use aggregate initialisation, so any trailing
    // bools left out keep their defaults of true: the Registry entry sets only deletes to false,
    // and the Gomast entry sets both to false and has empty warning parts.
    static const QList<ClearDataCommand> table = {
        { QStringLiteral("menuClearVisit"), QStringLiteral("방문 자료 ["), QStringLiteral("]을 삭제합니다."),
            QStringLiteral("삭제할까요?"),
            QStringLiteral("DELETE FROM visit WHERE ( Indate >= :sDate) AND( Indate <= :eDate)"),
            QStringLiteral("SELECT count(*) FROM visit WHERE ( Indate >= :sDate) AND( Indate <= :eDate)"),
            QStringLiteral("DbVisit") },
        { QStringLiteral("menuClearRegist"), QStringLiteral("등록 자료 ["),
            QStringLiteral("]의 금액을 \"0\" 으로 초기화 합니다."), QStringLiteral("실행할까요?"),
            QStringLiteral(
                "UPDATE Registry set OutPay = 0, Inpay= 0, Mipay=0, Point=0 WHERE (gdate >= :sDate) "
                "AND(gdate <= :eDate)"),
            QStringLiteral("SELECT count(*) FROM Registry WHERE (gdate >= :sDate) AND(gdate <= :eDate)"),
            QStringLiteral("DbRegistry"), false },
        { QStringLiteral("menuClearTicket"), QStringLiteral("입장권 판매 자료 ["),
            QStringLiteral("]를 삭제합니다."), QStringLiteral("삭제할까요?"),
            QStringLiteral("DELETE FROM Inout2 WHERE (gdate >= :sDate) AND(gdate <= :eDate)"),
            QStringLiteral("SELECT count(*) FROM Inout2 WHERE (gdate >= :sDate) AND(gdate <= :eDate)"),
            QStringLiteral("DbInout2") },
        { QStringLiteral("menuClearSalesList"), QStringLiteral("상품 판매 자료 ["),
            QStringLiteral("]를 삭제합니다."), QStringLiteral("삭제할까요?"),
            QStringLiteral("DELETE FROM Inout WHERE (gdate >= :sDate) AND(gdate <= :eDate)"),
            QStringLiteral("SELECT count(*) FROM Inout WHERE (gdate >= :sDate) AND(gdate <= :eDate)"),
            QStringLiteral("DbInout") },
        { QStringLiteral("menuClearCustomerPay"), QString(), QString(), QString(),
            QStringLiteral("UPDATE Gomast SET OutPay = 0"), QStringLiteral("SELECT count(*) FROM Gomast"),
            QStringLiteral("DbGomast"), false, false },
    };
    return table;
}

const ClearDataCommand* FindClearDataCommand(const QString& itemName)
{
    // The pointer returned points into the static table, so it stays valid for the life of the
    // program; the first match wins.
    for (const ClearDataCommand& c : ClearDataCommands()) {
        if (c.itemName == itemName)
            return &c;
    }
    return nullptr;
}

qint64 CountClearData(
    const Database& db, const ClearDataCommand& command, const QString& start, const QString& end)
{
    QSqlQuery q = db.execNamed(command.countStatement, periodParams(command, start, end));
    // A query that returns no row counts as 0.
    return Database::next(q) ? q.value(0).toLongLong() : 0;
}

int RunClearData(Database& db, const ClearDataCommand& command, const QString& start, const QString& end)
{
    // commit is reached only if execNamed returns normally, so an exception leaves the transaction
    // uncommitted.
    Transaction tx(db);
    QSqlQuery q = db.execNamed(command.statement, periodParams(command, start, end));
    // The count is read before commit and is the one the statement itself reported.
    const int rows = q.numRowsAffected();
    tx.commit();
    return rows;
}
