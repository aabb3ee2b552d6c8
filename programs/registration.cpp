/*
 * Records program registrations (Registry) and coupon sales (Inout3) and keeps each member's
 * GoMast totals in step with them. Every save or remove first checks and normalizes its input,
 * then hands a once-function to RunUnitOfWork. Each once-function opens a Transaction, locks the
 * member's GoMast row before the detail row, and writes the detail row. It then moves OutPay,
 * MiPay, Outcount or Jancount by the difference from the stored amounts and refreshes the period
 * or expiry fields. Any GoMast total update that matches no row throws through requireMember.
 */
#include "programs/registration.h"

#include "common/textutil.h"
#include "data/database.h"

#include <QLocale>
#include <QSqlQuery>

namespace {

// The member-number condition in the form the member-number indexes answer
// (member numbers are compared ignoring letter case).
QString byGono(const Database& db)
{
    return db.equalsIgnoringCase(QStringLiteral("Gono"));
}

qint64 won(const QVariant& v)
{
    // NULL amounts count as zero; other values are read as doubles and rounded to the nearest
    // whole number, so 1234.5 becomes 1235.
    return v.isNull() ? 0 : qRound64(v.toDouble());
}

// A date text in the stored form, or empty when it is not a date.
QString normalDate(const QString& text)
{
    // Dates are stored in one text form, so the string comparisons in periodStatus and the coupon
    // expiry logic compare like with like.
    return IsDateText(text) ? DateText(DateFromText(text)) : QString();
}

QString today(const Clock& clock)
{
    // Taken from the service's clock rather than the system time.
    return DateText(clock.today());
}

// Period and Status of a member from the registrations that have not ended.
struct Period {
    QString startDate, endDate, startTime, endTime;
};

Period currentPeriod(Database& db, const QString& gono, const QString& today)
{
    // Only registrations ending on or after today count, and MIN and MAX span the earliest start
    // to the latest end among them. When none are left the aggregates are NULL, so every field of
    // the Period comes back empty.
    QSqlQuery q = db.exec(QStringLiteral("SELECT MIN(StartDate), MAX(EndDate), MIN(StartTime), MAX(EndTime) "
                                         "FROM Registry WHERE %1 AND EndDate >= ?")
                              .arg(byGono(db)),
        { gono, today });
    Period p;
    if (Database::next(q)) {
        p.startDate = q.value(0).toString();
        p.endDate = q.value(1).toString();
        p.startTime = q.value(2).toString();
        p.endTime = q.value(3).toString();
    }
    return p;
}

// Every write that moves a member's totals changes the member's row; a
// member that is gone (deleted, or renumbered by another desk) stops it.
void requireMember(int changed)
{
    // Receives execAffected's row count; zero means no GoMast row matched the member number.
    if (changed < 1)
        throw DbError(QStringLiteral("회원 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
}

// The member's row, locked for the rest of the unit of work, taken before any
// detail row so that every unit of work locks in the same order.
void lockMember(Database& db, const QString& gono)
{
    db.lockRows(QStringLiteral("GoMast"), byGono(db), { gono });
}

// The member number a detail row belongs to (read before its lock: the
// member's row is locked first, then the detail row is read again).
QString gonoOf(Database& db, const QString& table, qint64 no)
{
    return db.scalar(QStringLiteral("SELECT Gono FROM %1 WHERE No = ?").arg(Database::quote(table)), { no })
        .toString();
}

QString periodStatus(const Period& p, const QString& today)
{
    // Today must fall between start and end inclusive. An empty end date, which currentPeriod
    // gives when no registration is current, always yields "False".
    return (p.startDate <= today && today <= p.endDate && !p.endDate.isEmpty()) ? QStringLiteral("True")
                                                                                : QStringLiteral("False");
}

} // namespace

std::optional<qint64> ParseWon(const QString& text)
{
    // Thousands commas are dropped anywhere in the text, and a blank value counts as zero. So "
    // 1,200 " gives 1200 and "" gives 0, while any other non-number yields nullopt.
    QString t = text;
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    if (t.isEmpty())
        return qint64(0);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString WonText(qint64 amount)
{
    // QLocale::c() normally omits group separators; resetting to DefaultNumberOptions turns them
    // on, so 1234567 becomes "1,234,567", which ParseWon reads back.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(amount);
}

// The period ends the day before the same day of the month, months later: a start on the 15th with
// 3 months ends on the 14th three months on.
QDate PeriodEnd(const QDate& start, int months)
{
    // QDate::addMonths keeps the day, or takes the month's last day.
    return start.addMonths(months).addDays(-1);
}

MemberSummary ReadMemberSummary(Database& db, const QString& gono)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Gubun, StartDate, EndDate, StartTime, EndTime, Status, OutPay, MiPay, "
                       "Outcount, Jancount, ExpireDate FROM GoMast WHERE %1")
            .arg(byGono(db)),
        { gono });
    MemberSummary s;
    // With no matching member, s is returned without found or any field being set, so callers must
    // check found first.
    if (!Database::next(q))
        return s;
    s.found = true;
    s.gubun = q.value(0).toString();
    s.startDate = q.value(1).toString();
    s.endDate = q.value(2).toString();
    s.startTime = q.value(3).toString();
    s.endTime = q.value(4).toString();
    s.status = q.value(5).toString();
    s.outPay = won(q.value(6));
    s.miPay = won(q.value(7));
    // Use counts go through won as well, so NULL counts read as zero.
    s.outcount = won(q.value(8));
    s.jancount = won(q.value(9));
    s.expireDate = q.value(10).toString();
    return s;
}

// --- Registrations -----------------------------------------------------------

RegistrationService::RegistrationService(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
}

std::optional<Registration> RegistrationService::load(qint64 no) const
{
    QSqlQuery q = m_db.exec(
        QStringLiteral(
            "SELECT No, Gono, Name, GDate, ProgramCode, ProgramName, GubunCode, Gubun, DaesangCode, "
            "Daesang, TimeCode, ProgramTime, WeekCode, Week, DamdangNo, DamdangName, StartDate, EndDate, "
            "StartTime, EndTime, Outpay, InPay, MiPay, PayGubun FROM Registry WHERE No = ?"),
        { no });
    if (!Database::next(q))
        return std::nullopt;
    Registration r;
    // Values are read in the SELECT's column order through a running index, so the column list and
    // the assignments below must stay in step.
    int i = 0;
    r.no = q.value(i++).toLongLong();
    r.gono = q.value(i++).toString();
    r.name = q.value(i++).toString();
    r.gdate = q.value(i++).toString();
    r.programCode = q.value(i++).toString();
    r.programName = q.value(i++).toString();
    r.gubunCode = q.value(i++).toString();
    r.gubun = q.value(i++).toString();
    r.daesangCode = q.value(i++).toString();
    r.daesang = q.value(i++).toString();
    r.timeCode = q.value(i++).toString();
    r.programTime = q.value(i++).toInt();
    r.weekCode = q.value(i++).toString();
    r.week = q.value(i++).toString();
    r.damdangNo = q.value(i++).toString();
    r.damdangName = q.value(i++).toString();
    r.startDate = q.value(i++).toString();
    r.endDate = q.value(i++).toString();
    r.startTime = q.value(i++).toString();
    r.endTime = q.value(i++).toString();
    r.outPay = won(q.value(i++));
    r.inPay = won(q.value(i++));
    r.miPay = won(q.value(i++));
    r.payGubun = q.value(i++).toString();
    return r;
}

QString RegistrationService::check(const Registration& r)
{
    // Returns the first failing message, start date before end date; an empty result means the
    // registration may be saved.
    if (!IsDateText(r.startDate))
        return QStringLiteral("기간시작일을 정확히 입력하세요");
    if (!IsDateText(r.endDate))
        return QStringLiteral("기간만료일를 정확히 입력하세요");
    return {};
}

qint64 RegistrationService::save(const Registration& input)
{
    if (const QString message = check(input); !message.isEmpty())
        throw InputError(message);
    Registration r = input;
    r.startDate = normalDate(r.startDate);
    r.endDate = normalDate(r.endDate);
    // The registration date is normalized only when it parses; otherwise it is kept as typed.
    if (!normalDate(r.gdate).isEmpty())
        r.gdate = normalDate(r.gdate);
    // Today and the registration month are taken before RunUnitOfWork, so saveOnce works only from
    // its arguments and the database.
    const QString now = today(m_clock);
    const QString gmonth = r.gdate.left(7);

    return RunUnitOfWork(m_db, [&] { return saveOnce(r, now, gmonth); });
}

qint64 RegistrationService::saveOnce(Registration r, const QString& now, const QString& gmonth)
{
    Transaction tx(m_db);
    // The opening amounts stay zero for a new row, so the GoMast totals below move by its full
    // OutPay and MiPay.
    qint64 openingOut = 0;
    qint64 openingMi = 0;
    qint64 no = r.no;
    // A new row locks the member named in the input. An edit locks the member read from the stored
    // row, so the lock lands on the member the row already belongs to.
    lockMember(m_db, no == 0 ? r.gono : gonoOf(m_db, QStringLiteral("Registry"), no));
    // These are the fields shared by INSERT and UPDATE, in the column order both statements name.
    // The INSERT puts Gono and Name in front, and the UPDATE appends No.
    const QVariantList fields { r.gdate, gmonth, r.programCode, r.programName, r.gubunCode, r.gubun,
        r.daesangCode, r.daesang, r.timeCode, r.programTime, r.weekCode, r.week, r.damdangNo, r.damdangName,
        r.startDate, r.endDate, r.startTime, r.endTime, r.outPay, r.inPay, r.miPay, r.payGubun };
    if (no == 0) {
        QVariantList params { r.gono, r.name };
        params += fields;
        const qint64 insertedKey = m_db.insertReturningKey(QStringLiteral("Registry"),
            QStringLiteral(
                "INSERT INTO Registry (Gono, Name, GDate, GMonth, ProgramCode, ProgramName, GubunCode, "
                "Gubun, DaesangCode, Daesang, TimeCode, ProgramTime, WeekCode, Week, DamdangNo, "
                "DamdangName, StartDate, EndDate, StartTime, EndTime, Outpay, InPay, MiPay, PayGubun) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
        // The new row's key becomes the number save returns.
        no = insertedKey;
    } else {
        // The amounts the totals move from are read under the row's lock: an
        // edit on another desk waits until this one is in the totals.
        m_db.lockRows(QStringLiteral("Registry"), QStringLiteral("No = ?"), { no });
        QSqlQuery old
            = m_db.exec(QStringLiteral("SELECT Outpay, MiPay, Gono FROM Registry WHERE No = ?"), { no });
        if (!Database::next(old))
            throw DbError(QStringLiteral("등록 자료를 찾을 수 없습니다."));
        openingOut = won(old.value(0));
        openingMi = won(old.value(1));
        // Gono is not in the UPDATE, so the row stays with its stored member and the totals below
        // go to that member, whatever the input said.
        r.gono = old.value(2).toString();
        QVariantList params = fields;
        params << no;
        m_db.exec(
            QStringLiteral("UPDATE Registry SET GDate = ?, GMonth = ?, ProgramCode = ?, ProgramName = ?, "
                           "GubunCode = ?, Gubun = ?, DaesangCode = ?, Daesang = ?, TimeCode = ?, "
                           "ProgramTime = ?, WeekCode = ?, Week = ?, DamdangNo = ?, DamdangName = ?, "
                           "StartDate = ?, EndDate = ?, StartTime = ?, EndTime = ?, Outpay = ?, InPay = ?, "
                           "MiPay = ?, PayGubun = ? WHERE No = ?"),
            params);
    }

    // The period is recomputed after the write, so the saved registration's own dates count when
    // it has not ended.
    const Period p = currentPeriod(m_db, r.gono, now);
    // Totals move by the difference: editing OutPay from 50000 to 70000 adds 20000, and a new row
    // adds its whole amount. The period fields and Status are overwritten from currentPeriod
    // rather than adjusted.
    requireMember(m_db.execAffected(
        QStringLiteral(
            "UPDATE GoMast SET StartDate = ?, EndDate = ?, StartTime = ?, EndTime = ?, Status = ?, "
            "OutPay = COALESCE(OutPay, 0) + ?, MiPay = COALESCE(MiPay, 0) + ? WHERE %1")
            .arg(byGono(m_db)),
        { p.startDate, p.endDate, p.startTime, p.endTime, periodStatus(p, now), r.outPay - openingOut,
            r.miPay - openingMi, r.gono }));
    tx.commit();
    return no;
}

void RegistrationService::remove(qint64 no)
{
    // Today is fixed before RunUnitOfWork, as in save.
    const QString now = today(m_clock);
    RunUnitOfWork(m_db, [&] { removeOnce(no, now); });
}

void RegistrationService::removeOnce(qint64 no, const QString& now)
{
    Transaction tx(m_db);
    // Same lock order as saveOnce: the member's row first, then the registration.
    lockMember(m_db, gonoOf(m_db, QStringLiteral("Registry"), no));
    m_db.lockRows(QStringLiteral("Registry"), QStringLiteral("No = ?"), { no });
    QSqlQuery row
        = m_db.exec(QStringLiteral("SELECT Gono, Outpay, MiPay FROM Registry WHERE No = ?"), { no });
    // A row that is already gone returns before commit and before any total is touched.
    if (!Database::next(row))
        return;
    const QString gono = row.value(0).toString();
    const qint64 out = won(row.value(1));
    const qint64 mi = won(row.value(2));
    // The row's amounts are read and subtracted while it is still locked, before the DELETE
    // removes it.
    requireMember(m_db.execAffected(
        QStringLiteral("UPDATE GoMast SET OutPay = COALESCE(OutPay, 0) - ?, MiPay = COALESCE(MiPay, 0) - ? "
                       "WHERE %1")
            .arg(byGono(m_db)),
        { out, mi, gono }));
    m_db.exec(QStringLiteral("DELETE FROM Registry WHERE No = ?"), { no });

    // The member's Gubun, read after the delete, decides how Status is rebuilt; any other Gubun
    // leaves Status as it was.
    const MemberSummary member = ReadMemberSummary(m_db, gono);
    // For 일반회원 the status is set to the fixed value Anyall.
    if (member.gubun == QStringLiteral("일반회원")) {
        m_db.exec(QStringLiteral("UPDATE GoMast SET Status = ? WHERE %1").arg(byGono(m_db)),
            { QStringLiteral("Anyall"), gono });
    } else if (member.gubun == QStringLiteral("기간회원")) {
        // For 기간회원 the period and status come from the registrations still left. With none
        // current, both dates become empty and Status becomes False.
        const Period p = currentPeriod(m_db, gono, now);
        m_db.exec(QStringLiteral("UPDATE GoMast SET StartDate = ?, EndDate = ?, Status = ? WHERE %1")
                      .arg(byGono(m_db)),
            { p.startDate, p.endDate, periodStatus(p, now), gono });
    } else if (member.gubun == QStringLiteral("쿠폰회원")) {
        // For 쿠폰회원 the status is True only while uses remain, meaning Jancount is above zero.
        m_db.exec(
            QStringLiteral("UPDATE GoMast SET Status = CASE WHEN COALESCE(Jancount, 0) > 0 THEN ? ELSE ? END "
                           "WHERE %1")
                .arg(byGono(m_db)),
            { QStringLiteral("True"), QStringLiteral("False"), gono });
    }
    tx.commit();
}

// --- Coupon sales ------------------------------------------------------------

CouponService::CouponService(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
}

std::optional<CouponSale> CouponService::load(qint64 no) const
{
    QSqlQuery q
        = m_db.exec(QStringLiteral("SELECT No, Gono, Name, GDate, SangPumName, OutPay, Cnt, ExpireDate, "
                                   "PayGubun FROM Inout3 WHERE No = ?"),
            { no });
    if (!Database::next(q))
        return std::nullopt;
    CouponSale c;
    c.no = q.value(0).toLongLong();
    c.gono = q.value(1).toString();
    c.name = q.value(2).toString();
    c.gdate = q.value(3).toString();
    c.sangPumName = q.value(4).toString();
    c.outPay = won(q.value(5));
    // The coupon count goes through won, so a NULL Cnt reads as zero.
    c.cnt = won(q.value(6));
    c.expireDate = q.value(7).toString();
    c.payGubun = q.value(8).toString();
    return c;
}

QString CouponService::check(const CouponSale& c)
{
    // The sale date is required; the expiry may be blank but must parse when given.
    if (!IsDateText(c.gdate))
        return QStringLiteral("판매일을 정확히 입력하세요");
    if (!c.expireDate.trimmed().isEmpty() && !IsDateText(c.expireDate))
        return QStringLiteral("만료일을 정확히 입력하세요");
    return {};
}

qint64 CouponService::save(const CouponSale& input)
{
    if (const QString message = check(input); !message.isEmpty())
        throw InputError(message);
    CouponSale c = input;
    // The parsed sale day gives both the stored date text and GWeek through WeekdayName.
    const QDate saleDay = DateFromText(c.gdate);
    c.gdate = DateText(saleDay);
    c.expireDate = normalDate(c.expireDate);
    // GTime is the clock's current time as hh:mm, taken at save time, not a time entered with the
    // sale.
    const QString gtime = m_clock.now().time().toString(QStringLiteral("hh:mm"));
    // Fields shared by INSERT and UPDATE, in the column order both statements name; the INSERT
    // prefixes Gono and Name, the UPDATE appends No.
    const QVariantList fields { c.gdate, c.gdate.left(7), WeekdayName(saleDay), gtime, c.sangPumName,
        c.outPay, c.cnt, c.expireDate, c.payGubun };

    return RunUnitOfWork(m_db, [&] { return saveOnce(c, fields); });
}

qint64 CouponService::saveOnce(CouponSale c, const QVariantList& fields)
{
    Transaction tx(m_db);
    qint64 no = c.no;
    // The expiry decides how the uses move: the member's row stays as read
    // until the end.
    lockMember(m_db, no == 0 ? c.gono : gonoOf(m_db, QStringLiteral("Inout3"), no));
    if (no == 0) {
        QVariantList params { c.gono, c.name };
        params += fields;
        const qint64 insertedKey = m_db.insertReturningKey(QStringLiteral("Inout3"),
            QStringLiteral("INSERT INTO Inout3 (Gono, Name, GDate, GMonth, GWeek, GTime, "
                           "SangPumName, OutPay, Cnt, ExpireDate, PayGubun) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
        no = insertedKey;

        // Read before GoMast changes, so the branch below compares against the expiry of the
        // coupons already held.
        const QString oldExpiry = normalDate(ReadMemberSummary(m_db, c.gono).expireDate);
        requireMember(m_db.execAffected(QStringLiteral("UPDATE GoMast SET OutPay = COALESCE(OutPay, 0) + ?, "
                                                       "Outcount = COALESCE(Outcount, 0) + ? WHERE %1")
                                            .arg(byGono(m_db)),
            { c.outPay, c.cnt, c.gono }));
        // With both expiries known, Jancount restarts at this sale's count when the old coupons
        // expired before the sale day, and otherwise the count is added. Example: Jancount 3 with
        // an expired old batch and Cnt 10 gives 10; an unexpired batch gives 13. ExpireDate only
        // ever moves later.
        if (!c.expireDate.isEmpty() && !oldExpiry.isEmpty()) {
            if (oldExpiry < c.gdate) // the old coupons expired before this sale: their uses are gone
                m_db.exec(QStringLiteral("UPDATE GoMast SET Jancount = ? WHERE %1").arg(byGono(m_db)),
                    { c.cnt, c.gono });
            else
                m_db.exec(QStringLiteral("UPDATE GoMast SET Jancount = COALESCE(Jancount, 0) + ? WHERE %1")
                              .arg(byGono(m_db)),
                    { c.cnt, c.gono });
            if (oldExpiry < c.expireDate)
                m_db.exec(QStringLiteral("UPDATE GoMast SET ExpireDate = ? WHERE %1").arg(byGono(m_db)),
                    { c.expireDate, c.gono });
        } else {
            // With either expiry blank, the uses are simply added, and a given expiry replaces the
            // member's expiry outright.
            m_db.exec(QStringLiteral("UPDATE GoMast SET Jancount = COALESCE(Jancount, 0) + ? WHERE %1")
                          .arg(byGono(m_db)),
                { c.cnt, c.gono });
            if (!c.expireDate.isEmpty())
                m_db.exec(QStringLiteral("UPDATE GoMast SET ExpireDate = ? WHERE %1").arg(byGono(m_db)),
                    { c.expireDate, c.gono });
        }
    } else {
        m_db.lockRows(QStringLiteral("Inout3"), QStringLiteral("No = ?"), { no });
        QSqlQuery old
            = m_db.exec(QStringLiteral("SELECT OutPay, Cnt, Gono FROM Inout3 WHERE No = ?"), { no });
        if (!Database::next(old))
            throw DbError(QStringLiteral("쿠폰 판매 자료를 찾을 수 없습니다."));
        const qint64 oldPay = won(old.value(0));
        const qint64 oldCnt = won(old.value(1));
        c.gono = old.value(2).toString();
        QVariantList params = fields;
        params << no;
        m_db.exec(
            QStringLiteral("UPDATE Inout3 SET GDate = ?, GMonth = ?, GWeek = ?, GTime = ?, SangPumName = ?, "
                           "OutPay = ?, Cnt = ?, ExpireDate = ?, PayGubun = ? WHERE No = ?"),
            params);
        // The member's expiry becomes the latest ExpireDate among their sales. It is read after
        // this row's update, so the edited expiry counts.
        const QString latest
            = m_db.scalar(QStringLiteral("SELECT MAX(ExpireDate) FROM Inout3 WHERE %1").arg(byGono(m_db)),
                      { c.gono })
                  .toString();
        // Outcount and Jancount both move by the change in Cnt, so lowering a sale from 10 to 6
        // takes 4 from each. OutPay moves by the change in price.
        requireMember(m_db.execAffected(
            QStringLiteral("UPDATE GoMast SET OutPay = COALESCE(OutPay, 0) + ?, "
                           "Outcount = COALESCE(Outcount, 0) + ?, Jancount = COALESCE(Jancount, 0) + ?, "
                           "ExpireDate = ? WHERE %1")
                .arg(byGono(m_db)),
            { c.outPay - oldPay, c.cnt - oldCnt, c.cnt - oldCnt, normalDate(latest), c.gono }));
    }
    tx.commit();
    return no;
}

void CouponService::remove(qint64 no)
{
    RunUnitOfWork(m_db, [&] { removeOnce(no); });
}

void CouponService::removeOnce(qint64 no)
{
    Transaction tx(m_db);
    // Same lock order as saveOnce: the member's row first, then the sale.
    lockMember(m_db, gonoOf(m_db, QStringLiteral("Inout3"), no));
    m_db.lockRows(QStringLiteral("Inout3"), QStringLiteral("No = ?"), { no });
    QSqlQuery row = m_db.exec(QStringLiteral("SELECT Gono, OutPay, Cnt FROM Inout3 WHERE No = ?"), { no });
    // A sale that is already gone returns before commit and before any total is touched.
    if (!Database::next(row))
        return;
    const QString gono = row.value(0).toString();
    const qint64 pay = won(row.value(1));
    const qint64 cnt = won(row.value(2));
    // The sale's price and count come off OutPay, Outcount and Jancount before the DELETE;
    // ExpireDate is left as it stood.
    requireMember(m_db.execAffected(
        QStringLiteral(
            "UPDATE GoMast SET OutPay = COALESCE(OutPay, 0) - ?, Outcount = COALESCE(Outcount, 0) - ?, "
            "Jancount = COALESCE(Jancount, 0) - ? WHERE %1")
            .arg(byGono(m_db)),
        { pay, cnt, cnt, gono }));
    m_db.exec(QStringLiteral("DELETE FROM Inout3 WHERE No = ?"), { no });
    tx.commit();
}
