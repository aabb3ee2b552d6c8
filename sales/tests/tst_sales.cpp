/*
 * Tests money parsing, point arithmetic and SalesService against a test database. Env builds the
 * database through DbFixture and inserts one setup row with the cash and card rates and one member
 * "0001". It fixes the clock at 2026-12-15 09:30 and offers draft builders and readers of the
 * member's totals. Each test builds its own Env, so rows and totals start fresh, and each
 * data-driven test takes its cases from the matching _data function.
 */
#include "programs/registration.h"
#include "programs/tests/dbfixture.h"
#include "sales/money.h"
#include "sales/salesservice.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Env : DbFixture {
    // The clock's day, 2026-12-15, is what postPayment writes as LastDate, and 09:30 is every
    // row's GTime.
    FixedClock clock { QDateTime(QDate(2026, 12, 15), QTime(9, 30)) };
    SalesService service { db, clock };

    // The rates are in percent, so by default cash earns 500 hundredths and card 350.
    explicit Env(double cashRate = 5, double cardRate = 3.5)
    {
        db.exec(u"INSERT INTO Setup (CashRate, CreditRate) VALUES (?, ?)"_s, { cashRate, cardRate });
        member(u"0001"_s, u"홍길동"_s, u"일반회원"_s);
    }
    // Totals are read as doubles and rounded to whole won.
    qint64 money(const QString& field) const { return qRound64(get(u"0001"_s, field).toDouble()); }
    // Points in ten-thousandths, as stored.
    qint64 points() const { return PointsFromStored(get(u"0001"_s, u"BonusJanPay"_s).toDouble()); }
    qint64 rows() const { return count(u"Inout"_s, u"0001"_s); }
    SaleDraft sale(qint64 price, qint64 qty, qint64 paid, const QString& kind = PayKind::Cash) const
    {
        SaleDraft s;
        s.gono = u"0001"_s;
        // This date is a Monday, so GWeek is "월".
        s.gdate = u"2026-12-14"_s;
        // chooseProduct followed by setPriceAndQuantity makes the total price x qty; inPay is set
        // afterwards because setPriceAndQuantity resets it to the total.
        s.chooseProduct(u"0003"_s, u"음료"_s, price);
        s.setPriceAndQuantity(price, qty);
        s.inPay = paid;
        s.payGubun = kind;
        return s;
    }
    PaymentDraft payment(qint64 amount, const QString& kind = PayKind::Cash) const
    {
        // Payments carry the same date, and the content "미수 정리" lands in SangPumName.
        return { u"0001"_s, u"2026-12-14"_s, u"미수 정리"_s, amount, kind };
    }
};

} // namespace

class TestSales : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseWhole_data();
    void parseWhole();
    void pointsAreExact();
    void sale_data();
    void sale();
    void quantityAfterPayment();
    void emptySaleRow();
    void payment_data();
    void payment();
    void saleAndPaymentDeletesRestoreTotalsExactly();
    void refusedDraftsWriteNothing_data();
    void refusedDraftsWriteNothing();
    void databaseErrorChangesNothing_data();
    void databaseErrorChangesNothing();
    void removedMemberOrRow();
};

void TestSales::parseWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("error");
    // Each row gives the input, whether a value comes back, that value, and the message; the
    // caption is always "금액".
    QTest::newRow("separators") << u"12,000"_s << true << qint64(12000) << QString();
    QTest::newRow("plain") << u" 30000 "_s << true << qint64(30000) << QString();
    QTest::newRow("empty is 0") << u""_s << true << qint64(0) << QString();
    QTest::newRow("12 digits") << u"999,999,999,999"_s << true << qint64(999999999999) << QString();
    // The input is sixteen characters but only two digits once the zeros are stripped.
    QTest::newRow("leading zeros") << u"0000000000000012"_s << true << qint64(12) << QString();
    QTest::newRow("minus") << u"-5,000"_s << true << qint64(-5000) << QString();
    QTest::newRow("text") << u"abc"_s << false << qint64(0) << u"금액을(를) 숫자로 정확히 입력하세요."_s;
    // A "." picks the fraction message; any other non-digit gets the general one.
    QTest::newRow("fraction") << u"1.5"_s << false << qint64(0)
                              << u"금액은(는) 소수 없이 정수로 입력하세요."_s;
    QTest::newRow("13 digits") << u"1234567890123"_s << false << qint64(0)
                               << u"금액은(는) 12자리까지 입력할 수 있습니다."_s;
    // Nothing is left after the sign, which fails the digit check.
    QTest::newRow("sign only") << u"-"_s << false << qint64(0) << u"금액을(를) 숫자로 정확히 입력하세요."_s;
    // Only a leading "-" is a sign; "+" counts as a non-digit.
    QTest::newRow("plus") << u"+5"_s << false << qint64(0) << u"금액을(를) 숫자로 정확히 입력하세요."_s;
}

void TestSales::parseWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    QFETCH(QString, error);
    const WholeParse p = ParseWhole(text, u"금액"_s);
    QCOMPARE(p.value.has_value(), ok);
    if (ok)
        QCOMPARE(*p.value, value);
    QCOMPARE(p.error, error);
}

void TestSales::pointsAreExact()
{
    QCOMPARE(RateHundredths(3.5), qint64(350));
    QCOMPARE(RateHundredths(0.07), qint64(7));
    QCOMPARE(RateHundredths(-1), qint64(0));
    // 12,345 won at 350 hundredths gives 4,320,750 ten-thousandths, or 432.075 points, and
    // survives the round trip through the stored double.
    QCOMPARE(PointsTenThousandths(12345, 350), qint64(4320750));
    QCOMPARE(PointsFromStored(PointsToStored(4320750)), qint64(4320750));
    // 999,999,000,000 still fits in 12 digits; 10^12 needs 13.
    QCOMPARE(WholeProduct(999999, 1000000), std::optional<qint64>(999999000000));
    QCOMPARE(WholeProduct(1000000, 1000000), std::nullopt);

    // A thousand sales at 3.55 % add up to exactly a thousand times one sale's points.
    Env env(3.55, 0);
    // Each sale earns 12,345 x 355 = 4,382,475 ten-thousandths; a thousand sales give
    // 4,382,475,000, stored as 438247.5.
    for (int i = 0; i < 1000; ++i)
        env.service.postSale(env.sale(12345, 1, 12345));
    QCOMPARE(env.points(), qint64(1000) * 12345 * 355);
    QCOMPARE(env.get(u"0001"_s, u"BonusJanPay"_s).toDouble(), 438247.5);
}

void TestSales::sale_data()
{
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("outPay");
    QTest::addColumn<qint64>("miPay");
    QTest::addColumn<qint64>("points"); // ten-thousandths
    // Cash rate 5 %, card rate 3.5 %.
    QTest::newRow("fully paid cash") << qint64(30000) << qint64(2) << qint64(60000) << PayKind::Cash
                                     << qint64(60000) << qint64(0) << qint64(3000'0000);
    // Fully paid cash earns 60,000 x 500 = 30,000,000; part paid earns on the 20,000 paid, not the
    // 60,000 total, giving 10,000,000.
    QTest::newRow("part paid cash") << qint64(30000) << qint64(2) << qint64(20000) << PayKind::Cash
                                    << qint64(60000) << qint64(40000) << qint64(1000'0000);
    // Paying with points spends the paid amount, taking 10,000 points off.
    QTest::newRow("paid with points") << qint64(10000) << qint64(1) << qint64(10000) << PayKind::Points
                                      << qint64(10000) << qint64(0) << qint64(-10000'0000);
    // 12,345 x 350 = 4,320,750, which is 432.075 points.
    QTest::newRow("card at 3.5 %") << qint64(12345) << qint64(1) << qint64(12345) << PayKind::Card
                                   << qint64(12345) << qint64(0) << qint64(432'0750);
    // Paying 15,000 on a 10,000 sale leaves a receivable of -5,000 and earns on all 15,000:
    // 7,500,000.
    QTest::newRow("paid more than the sale") << qint64(10000) << qint64(1) << qint64(15000) << PayKind::Cash
                                             << qint64(10000) << qint64(-5000) << qint64(750'0000);
}

void TestSales::sale()
{
    QFETCH(qint64, price);
    QFETCH(qint64, qty);
    QFETCH(qint64, paid);
    QFETCH(QString, kind);
    QFETCH(qint64, outPay);
    QFETCH(qint64, miPay);
    QFETCH(qint64, points);
    Env env;
    // A starting balance of 100 points, or 1,000,000 ten-thousandths, shows that the sale adds to
    // the balance rather than overwriting it.
    env.set(u"0001"_s, u"BonusJanPay"_s, 100);
    const qint64 no = env.service.postSale(env.sale(price, qty, paid, kind));

    QCOMPARE(env.money(u"OutPay"_s), outPay);
    QCOMPARE(env.money(u"MiPay"_s), miPay);
    QCOMPARE(env.points(), 100'0000 + points);
    QSqlQuery q
        = env.db.exec(u"SELECT Gjong, GDate, GMonth, GWeek, GTime, Name, SangCode, SangPumName, Danga, "
                      "su, OutPay, InPay, MiPay, Point, PayGubun FROM Inout WHERE No = ?"_s,
            { no });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"매출"_s);
    QCOMPARE(q.value(1).toString(), u"2026-12-14"_s);
    // GMonth is the first seven characters of the date.
    QCOMPARE(q.value(2).toString(), u"2026-12"_s);
    QCOMPARE(q.value(3).toString(), u"월"_s);
    // GTime comes from the fixed clock, not from the draft.
    QCOMPARE(q.value(4).toString(), u"09:30"_s);
    QCOMPARE(q.value(5).toString(), u"홍길동"_s);
    QCOMPARE(q.value(6).toString(), u"0003"_s);
    QCOMPARE(q.value(7).toString(), u"음료"_s);
    QCOMPARE(q.value(8).toLongLong(), price);
    QCOMPARE(q.value(9).toLongLong(), qty);
    QCOMPARE(q.value(10).toLongLong(), outPay);
    QCOMPARE(q.value(11).toLongLong(), paid);
    QCOMPARE(q.value(12).toLongLong(), miPay);
    QCOMPARE(PointsFromStored(q.value(13).toDouble()), points);
    QCOMPARE(q.value(14).toString(), kind);
}

void TestSales::quantityAfterPayment()
{
    // The amount paid is lowered, then the quantity changed: the sale counts as
    // fully paid again and the receivable follows (it never stays stale).
    Env env;
    SaleDraft s = env.sale(30000, 1, 30000);
    // Lowering inPay alone opens a receivable of 10,000.
    s.inPay = 20000;
    QCOMPARE(s.miPay(), qint64(10000));
    QVERIFY(s.setPriceAndQuantity(30000, 2));
    QCOMPARE(s.outPay, qint64(60000));
    QCOMPARE(s.inPay, qint64(60000));
    QCOMPARE(s.miPay(), qint64(0));
    // 999,999,999,999 x 2 has 13 digits, so the draft keeps its 60,000.
    QVERIFY(!s.setPriceAndQuantity(999999999999, 2)); // beyond 12 digits: unchanged
    QCOMPARE(s.outPay, qint64(60000));
    env.service.postSale(s);
    QCOMPARE(env.money(u"OutPay"_s), qint64(60000));
    QCOMPARE(env.money(u"MiPay"_s), qint64(0));
}

void TestSales::emptySaleRow()
{
    Env env;
    // A default draft has no product and all amounts at 0; postSale still writes a row and moves
    // nothing.
    SaleDraft s;
    s.gono = u"0001"_s;
    s.gdate = u"2026-12-15"_s;
    s.su = 1;
    env.service.postSale(s);
    QCOMPARE(env.rows(), qint64(1));
    QCOMPARE(env.money(u"OutPay"_s), qint64(0));
    QCOMPARE(env.money(u"MiPay"_s), qint64(0));
    QCOMPARE(env.points(), qint64(0));
    QCOMPARE(env.db.scalar(u"SELECT SangPumName FROM Inout"_s).toString(), QString());
}

void TestSales::payment_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("miPay");
    QTest::addColumn<qint64>("points");
    // Before: receivable 50,000, points 5,000.
    QTest::newRow("cash 40,000") << PayKind::Cash << qint64(40000) << qint64(10000) << qint64(5000);
    // A cash payment of 40,000 on 50,000 owed leaves 10,000 and, like this card payment, moves no
    // points.
    QTest::newRow("card") << PayKind::Card << qint64(10000) << qint64(40000) << qint64(5000);
    // 5,000 - 8,000 = -3,000, because paying with points is not limited by the balance.
    QTest::newRow("points beyond the balance")
        << PayKind::Points << qint64(8000) << qint64(42000) << qint64(-3000);
    // Paying 70,000 on 50,000 owed leaves a credit of -20,000.
    QTest::newRow("more than owed") << PayKind::Cash << qint64(70000) << qint64(-20000) << qint64(5000);
}

void TestSales::payment()
{
    QFETCH(QString, kind);
    QFETCH(qint64, amount);
    QFETCH(qint64, miPay);
    QFETCH(qint64, points);
    Env env;
    env.set(u"0001"_s, u"MiPay"_s, 50000);
    env.set(u"0001"_s, u"BonusJanPay"_s, 5000);
    // The old LastDate shows that postPayment overwrites it with the clock's day.
    env.set(u"0001"_s, u"LastDate"_s, u"2026-01-01"_s);
    const qint64 no = env.service.postPayment(env.payment(amount, kind));
    QCOMPARE(env.money(u"MiPay"_s), miPay);
    // The expected points are whole here, so they are multiplied by 10000 to compare in
    // ten-thousandths.
    QCOMPARE(env.points(), points * 10000);
    QCOMPARE(env.money(u"OutPay"_s), qint64(0));
    // LastDate is the clock's day, not the payment's 2026-12-14.
    QCOMPARE(env.get(u"0001"_s, u"LastDate"_s).toString(), u"2026-12-15"_s);
    QSqlQuery q = env.db.exec(
        u"SELECT Gjong, GDate, GMonth, GWeek, SangPumName, InPay, OutPay, MiPay, Point, PayGubun FROM Inout WHERE No = ?"_s,
        { no });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"입금"_s);
    QCOMPARE(q.value(1).toString(), u"2026-12-14"_s);
    // postPayment leaves GMonth out of its insert.
    QVERIFY(q.value(2).isNull());
    QCOMPARE(q.value(3).toString(), u"월"_s);
    QCOMPARE(q.value(4).toString(), u"미수 정리"_s);
    QCOMPARE(q.value(5).toLongLong(), amount);
    QCOMPARE(q.value(6).toLongLong(), 0);
    QCOMPARE(q.value(7).toLongLong(), 0);
    // The row's Point is -amount for a points payment and 0 otherwise.
    QCOMPARE(q.value(8).toLongLong(), kind == PayKind::Points ? -amount : 0);
    QCOMPARE(q.value(9).toString(), kind);
}

void TestSales::saleAndPaymentDeletesRestoreTotalsExactly()
{
    // Rates of 3.55 % and 1.25 % and a balance of 12.345 give points with four decimals, which
    // would show any drift from adding decimals.
    Env env(3.55, 1.25);
    env.set(u"0001"_s, u"OutPay"_s, 123456);
    env.set(u"0001"_s, u"MiPay"_s, 7890);
    // 12.345 is 123,450 ten-thousandths.
    env.set(u"0001"_s, u"BonusJanPay"_s, 12.345);
    QList<qint64> rows;
    rows << env.service.postSale(env.sale(12345, 3, 20000, PayKind::Cash));
    rows << env.service.postSale(env.sale(777, 7, 5439, PayKind::Card));
    rows << env.service.postSale(env.sale(5000, 1, 5000, PayKind::Points));
    rows << env.service.postPayment(env.payment(9999, PayKind::Points));
    rows << env.service.postPayment(env.payment(1234, PayKind::Cash));
    // The five rows must actually have moved the points.
    QVERIFY(env.points() != 12'3450);
    // Deleted in another order than written.
    for (int i : { 2, 0, 4, 1, 3 })
        env.service.removeRow(rows.at(i));
    // Each removal undoes exactly its own row, so in any order the totals come back to their
    // starting values.
    QCOMPARE(env.rows(), qint64(0));
    QCOMPARE(env.get(u"0001"_s, u"OutPay"_s).toDouble(), 123456.0);
    QCOMPARE(env.get(u"0001"_s, u"MiPay"_s).toDouble(), 7890.0);
    // The balance comes back to 12.345 exactly.
    QCOMPARE(env.get(u"0001"_s, u"BonusJanPay"_s).toDouble(), 12.345);

    // A row of another kind goes without touching the member.
    env.db.exec(
        u"INSERT INTO Inout (Gjong, Gono, OutPay, InPay, MiPay, Point) VALUES ('기타', '0001', 7, 7, 7, 7)"_s);
    env.service.removeRow(env.db.scalar(u"SELECT MAX(No) FROM Inout"_s).toLongLong());
    QCOMPARE(env.rows(), qint64(0));
    QCOMPARE(env.get(u"0001"_s, u"OutPay"_s).toDouble(), 123456.0);
}

void TestSales::refusedDraftsWriteNothing_data()
{
    // Kind 0 alters the sale draft and 1 the payment draft; field names the member that is
    // replaced by value.
    QTest::addColumn<int>("kind"); // 0 sale, 1 payment
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // February 30 is not a date.
    QTest::newRow("sale date") << 0 << u"gdate"_s << u"2026-02-30"_s << u"매출일을 정확히 입력하세요."_s;
    QTest::newRow("negative quantity")
        << 0 << u"su"_s << u"-1"_s
        << u"수량에 음수는 입력할 수 없습니다.\r반품은 판매 내역을 삭제해서 처리하세요."_s;
    QTest::newRow("negative paid")
        << 0 << u"inPay"_s << u"-100"_s
        << u"입금액에 음수는 입력할 수 없습니다.\r반품은 판매 내역을 삭제해서 처리하세요."_s;
    // "외상" is not one of the three pay kinds.
    QTest::newRow("pay kind") << 0 << u"payGubun"_s << u"외상"_s << u"입금구분을 선택하세요."_s;
    QTest::newRow("payment date") << 1 << u"gdate"_s << u""_s << u"입금일을 정확히 입력하세요."_s;
    QTest::newRow("zero payment") << 1 << u"amount"_s << u"0"_s << u"입금할 금액을 입력하세요."_s;
    QTest::newRow("negative payment")
        << 1 << u"amount"_s << u"-10"_s
        << u"금액에 음수는 입력할 수 없습니다.\r반품은 판매 내역을 삭제해서 처리하세요."_s;
}

void TestSales::refusedDraftsWriteNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Env env;
    SaleDraft s = env.sale(1000, 1, 1000);
    PaymentDraft p = env.payment(1000);
    // Both drafts are valid until this one field is replaced.
    if (field == u"gdate"_s)
        (kind == 0 ? s.gdate : p.gdate) = value;
    else if (field == u"su"_s)
        s.su = value.toLongLong();
    else if (field == u"inPay"_s)
        s.inPay = value.toLongLong();
    else if (field == u"payGubun"_s)
        s.payGubun = value;
    else if (field == u"amount"_s)
        p.amount = value.toLongLong();
    try {
        if (kind == 0)
            env.service.postSale(s);
        else
            env.service.postPayment(p);
        // Reaching this line means the draft was accepted, which fails the case.
        QFAIL("accepted");
    } catch (const InputError& e) {
        QCOMPARE(e.message(), message);
    }
    // No row and no receivable, because the check ran before anything was written.
    QCOMPARE(env.rows(), qint64(0));
    QCOMPARE(env.money(u"MiPay"_s), qint64(0));
}

void TestSales::databaseErrorChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("what");
    // Each operation fails once on its ledger statement (INSERT, or DELETE when removing) and once
    // on the member UPDATE, giving eight cases.
    for (const char* op : { "sale", "payment", "remove sale", "remove payment" }) {
        const QString o = QString::fromLatin1(op);
        const bool removing = o.startsWith(u"remove"_s);
        QTest::addRow("%s: ledger", op) << o << u"Inout"_s << (removing ? u"DELETE"_s : u"INSERT"_s);
        QTest::addRow("%s: member", op) << o << u"GoMast"_s << u"UPDATE"_s;
    }
}

void TestSales::databaseErrorChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, what);
    Env env;
    env.set(u"0001"_s, u"MiPay"_s, 50000);
    env.set(u"0001"_s, u"BonusJanPay"_s, 5000);
    qint64 row = 0;
    // The rows to remove are posted before any failure is set up.
    if (operation == u"remove sale"_s)
        row = env.service.postSale(env.sale(30000, 2, 20000, PayKind::Card));
    else if (operation == u"remove payment"_s)
        row = env.service.postPayment(env.payment(10000, PayKind::Points));
    // The totals, LastDate and row count are taken as text and compared before and after.
    const auto snapshot = [&env] {
        return QStringList { env.get(u"0001"_s, u"OutPay"_s).toString(),
            env.get(u"0001"_s, u"MiPay"_s).toString(), env.get(u"0001"_s, u"BonusJanPay"_s).toString(),
            env.get(u"0001"_s, u"LastDate"_s).toString(), QString::number(env.rows()) };
    };
    const QStringList before = snapshot();
    env.failOn(table, what);
    QVERIFY_THROWS_EXCEPTION(DbError, [&] {
        if (operation == u"sale"_s)
            env.service.postSale(env.sale(30000, 2, 20000));
        else if (operation == u"payment"_s)
            env.service.postPayment(env.payment(10000, PayKind::Points));
        else
            env.service.removeRow(row);
    }());
    // Whether the failure hits the ledger row or the member update, the snapshot is unchanged, so
    // nothing is left half-written.
    QCOMPARE(snapshot(), before);
}

void TestSales::removedMemberOrRow()
{
    Env env;
    // A sale of 1,000 with nothing paid leaves a receivable of 1,000.
    const qint64 row = env.service.postSale(env.sale(1000, 1, 0));
    // A missing row number throws and leaves the receivable as it was.
    QVERIFY_THROWS_EXCEPTION(DbError, env.service.removeRow(row + 100));
    QCOMPARE(env.money(u"MiPay"_s), qint64(1000));
    // With the member gone, posting fails when the name is read and removing fails at the totals
    // update.
    env.db.exec(u"DELETE FROM GoMast"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, env.service.postSale(env.sale(1000, 1, 0)));
    QVERIFY_THROWS_EXCEPTION(DbError, env.service.postPayment(env.payment(1000)));
    QVERIFY_THROWS_EXCEPTION(DbError, env.service.removeRow(row));
    // The earlier sale row is still there, because the failed removal deleted nothing.
    QCOMPARE(env.db.scalar(u"SELECT COUNT(*) FROM Inout"_s).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSales)
#include "tst_sales.moc"
