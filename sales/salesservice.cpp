/*
 * Writes sales and payments to the member's ledger and takes them back. postSale and postPayment
 * run inside RunUnitOfWork and check the draft first, throwing InputError on failure. A
 * Transaction then reads the member's name, inserts the Inout row and moves the GoMast totals by
 * relative updates before committing. removeRow reads a row, takes its amounts back off the totals
 * and deletes it the same way. Points travel as integers in ten-thousandths and become the stored
 * decimal only at the insert.
 */
#include "sales/salesservice.h"

#include "common/textutil.h"
#include "data/database.h"
#include "data/schema.h"
#include "programs/registration.h"
#include "sales/money.h"

#include <QSqlQuery>

#include <cmath>

namespace {

// A NULL amount counts as 0; any other value is rounded to the nearest won.
qint64 whole(const QVariant& v)
{
    return v.isNull() ? 0 : std::llround(v.toDouble());
}

// Text cut to what the Inout field stores.
QString fit(const QString& field, const QString& text)
{
    // Without a schema entry for the table or the field, the text passes uncut.
    const TableDef* def = Schema::table(QStringLiteral("Inout"));
    const FieldDef* f = def ? def->field(field) : nullptr;
    return f ? Cp949Truncate(text, f->size) : text;
}

// The member's name, read inside the unit of work; DbError when the member is gone.
QString memberName(Database& db, const QString& gono)
{
    // Gono is matched ignoring case.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Name FROM GoMast WHERE %1").arg(db.equalsIgnoringCase(QStringLiteral("Gono"))),
        { gono });
    // This is thrown inside the open transaction, before anything is written.
    if (!Database::next(q))
        throw DbError(QStringLiteral("회원 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
    return q.value(0).toString();
}

// Moves the member's totals by their differences; points in ten-thousandths
// are added on the exact grid of ten-thousandths, so no rounding error builds up.
void moveTotals(Database& db, const QString& gono, qint64 dOutPay, qint64 dMiPay, qint64 dPoints,
    const QString& lastDate = QString())
{
    // COALESCE counts a NULL total as 0. Stored points move onto the integer grid, take the delta
    // and come back: 12.345 becomes 123450, plus 3000 gives 126450, stored as 12.645.
    QString sql = QStringLiteral("UPDATE GoMast SET OutPay = COALESCE(OutPay, 0) + ?, "
                                 "MiPay = COALESCE(MiPay, 0) + ?, "
                                 "BonusJanPay = (ROUND(COALESCE(BonusJanPay, 0) * 10000) + ?) / 10000.0");
    QVariantList params { dOutPay, dMiPay, dPoints };
    // Only postPayment passes a date.
    if (!lastDate.isEmpty()) {
        sql += QStringLiteral(", LastDate = ?");
        params << lastDate;
    }
    sql += QStringLiteral(" WHERE ") + db.equalsIgnoringCase(QStringLiteral("Gono"));
    params << gono;
    // No matching row means the member is gone; the throw aborts the unit of work.
    if (db.execAffected(sql, params) < 1)
        throw DbError(QStringLiteral("회원 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
}

QString checkAmount(qint64 v, const QString& caption)
{
    // Negative amounts are refused with a hint to delete the sale instead.
    if (v < 0)
        return QStringLiteral("%1에 음수는 입력할 수 없습니다.\r반품은 판매 내역을 삭제해서 처리하세요.")
            .arg(caption);
    if (v > MaxWholeInput)
        return QStringLiteral("%1은(는) 12자리까지 입력할 수 있습니다.").arg(caption);
    return {};
}

} // namespace

QStringList PayKind::all()
{
    return { Cash, Card, Points };
}

void SaleDraft::chooseProduct(const QString& code, const QString& name, qint64 price)
{
    sangCode = code;
    sangPumName = name;
    danga = price;
    su = 1;
    outPay = price;
    inPay = price;
    payGubun = PayKind::Cash;
}

bool SaleDraft::setPriceAndQuantity(qint64 price, qint64 quantity)
{
    const auto total = WholeProduct(price, quantity);
    if (!total)
        return false;
    danga = price;
    su = quantity;
    outPay = *total;
    inPay = *total;
    return true;
}

PointRates ReadPointRates(Database& db)
{
    PointRates r;
    // Only the first setup row by No counts; with no row both rates stay 0 and no points are
    // earned.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CashRate, CreditRate FROM Setup ORDER BY No LIMIT 1"));
    if (Database::next(q)) {
        r.cash = RateHundredths(q.value(0).toDouble());
        r.card = RateHundredths(q.value(1).toDouble());
    }
    return r;
}

qint64 SalePoints(qint64 inPay, const QString& payGubun, const PointRates& rates)
{
    if (payGubun == PayKind::Cash)
        return PointsTenThousandths(inPay, rates.cash);
    if (payGubun == PayKind::Card)
        return PointsTenThousandths(inPay, rates.card);
    // Any kind other than cash or card spends points: 10,000 won paid takes 100,000,000
    // ten-thousandths, or 10,000 points.
    return -WonAsPoints(inPay);
}

SalesService::SalesService(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
}

QString SalesService::check(const SaleDraft& s)
{
    // The checks run in order, and the first failure's message is returned.
    if (!IsDateText(s.gdate))
        return QStringLiteral("매출일을 정확히 입력하세요.");
    if (!PayKind::all().contains(s.payGubun))
        return QStringLiteral("입금구분을 선택하세요.");
    // The receivable is not checked, so paying more than the total leaves a negative miPay, which
    // passes.
    for (const auto& [v, caption] :
        { std::pair { s.danga, QStringLiteral("단가") }, std::pair { s.su, QStringLiteral("수량") },
            std::pair { s.outPay, QStringLiteral("합계") }, std::pair { s.inPay, QStringLiteral("입금액") } })
        if (QString m = checkAmount(v, caption); !m.isEmpty())
            return m;
    return {};
}

QString SalesService::check(const PaymentDraft& p)
{
    if (!IsDateText(p.gdate))
        return QStringLiteral("입금일을 정확히 입력하세요.");
    if (!PayKind::all().contains(p.payGubun))
        return QStringLiteral("입금구분을 선택하세요.");
    if (QString m = checkAmount(p.amount, QStringLiteral("금액")); !m.isEmpty())
        return m;
    // The zero test comes after the sign and size checks, so -10 reports the negative message.
    if (p.amount == 0)
        return QStringLiteral("입금할 금액을 입력하세요.");
    return {};
}

qint64 SalesService::postSale(const SaleDraft& s)
{
    return RunUnitOfWork(m_db, [&]() -> qint64 {
        // The check throws before the transaction opens, so a refused draft touches nothing.
        if (const QString m = check(s); !m.isEmpty())
            throw InputError(m);
        const QDate day = DateFromText(s.gdate);
        // Formatting the parsed date gives the stored text; GMonth is its first seven characters,
        // such as "2026-12".
        const QString gdate = DateText(day);
        // The time comes from the clock, not from the sale date.
        const QString gtime = m_clock.now().time().toString(QStringLiteral("hh:mm"));

        Transaction tx(m_db);
        const QString name = memberName(m_db, s.gono);
        // The rates are read inside the transaction, and the same integer points go into the row
        // and onto the member's balance.
        const qint64 points = SalePoints(s.inPay, s.payGubun, ReadPointRates(m_db));
        const qint64 no = m_db.insertReturningKey(QStringLiteral("Inout"),
            QStringLiteral("INSERT INTO Inout (Gjong, GDate, GMonth, GWeek, GTime, Gono, Name, SangCode, "
                           "SangPumName, Danga, su, OutPay, InPay, MiPay, Point, PayGubun) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("매출"), gdate, gdate.left(7), WeekdayName(day), gtime, s.gono, name,
                fit(QStringLiteral("SangCode"), s.sangCode),
                fit(QStringLiteral("SangPumName"), s.sangPumName), s.danga, s.su, s.outPay, s.inPay,
                s.miPay(), PointsToStored(points), s.payGubun });
        moveTotals(m_db, s.gono, s.outPay, s.miPay(), points);
        tx.commit();
        return no;
    });
}

qint64 SalesService::postPayment(const PaymentDraft& p)
{
    return RunUnitOfWork(m_db, [&]() -> qint64 {
        if (const QString m = check(p); !m.isEmpty())
            throw InputError(m);
        const QDate day = DateFromText(p.gdate);
        const QString gtime = m_clock.now().time().toString(QStringLiteral("hh:mm"));
        // Only a points payment moves the balance; cash and card payments earn nothing.
        const qint64 points = p.payGubun == PayKind::Points ? -WonAsPoints(p.amount) : 0;

        Transaction tx(m_db);
        const QString name = memberName(m_db, p.gono);
        // A payment row has an empty product code and zero price, quantity, sale and receivable;
        // GMonth is left out of the insert.
        const qint64 no = m_db.insertReturningKey(QStringLiteral("Inout"),
            QStringLiteral(
                "INSERT INTO Inout (Gjong, GDate, GWeek, GTime, Gono, Name, SangCode, SangPumName, "
                "Danga, su, OutPay, InPay, MiPay, Point, PayGubun) "
                "VALUES (?, ?, ?, ?, ?, ?, '', ?, 0, 0, 0, ?, 0, ?, ?)"),
            { QStringLiteral("입금"), DateText(day), WeekdayName(day), gtime, p.gono, name,
                fit(QStringLiteral("SangPumName"), p.content), p.amount, PointsToStored(points),
                p.payGubun });
        // The receivable drops by the amount, and LastDate is the clock's today rather than the
        // payment date.
        moveTotals(m_db, p.gono, 0, -p.amount, points, DateText(m_clock.today()));
        tx.commit();
        return no;
    });
}

void SalesService::removeRow(qint64 inoutNo)
{
    RunUnitOfWork(m_db, [&] {
        Transaction tx(m_db);
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT Gjong, Gono, OutPay, MiPay, InPay, Point FROM Inout WHERE No = ?"),
            { inoutNo });
        if (!Database::next(q))
            throw DbError(QStringLiteral("상품 판매 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
        const QString kind = q.value(0).toString();
        const QString gono = q.value(1).toString();
        const qint64 outPay = whole(q.value(2));
        const qint64 miPay = whole(q.value(3));
        const qint64 inPay = whole(q.value(4));
        // The stored decimal goes back to the exact ten-thousandths it was written from.
        const qint64 points = PointsFromStored(q.value(5).toDouble());
        // The read query is finished before the updates run.
        q.finish();

        // A sale reverses all three totals and a payment gives its InPay back to MiPay; any other
        // kind leaves the member alone but is still deleted.
        if (kind == QStringLiteral("매출"))
            moveTotals(m_db, gono, -outPay, -miPay, -points);
        else if (kind == QStringLiteral("입금"))
            moveTotals(m_db, gono, 0, inPay, -points);
        // Anything other than exactly one deleted row aborts, undoing the totals moved above.
        if (m_db.execAffected(QStringLiteral("DELETE FROM Inout WHERE No = ?"), { inoutNo }) != 1)
            throw DbError(QStringLiteral("상품 판매 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
        tx.commit();
    });
}
