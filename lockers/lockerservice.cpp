/*
 * Implements locker rental for one side at a time over a locker table (Raca or Raca1), the member
 * table GoMast and the history table RacaUsed. Anonymous helpers turn query rows into Locker
 * values in the fixed Columns order, read a member by Gono and test whether a Gono appears on
 * either side. Each LockerService write runs inside RunUnitOfWork with a Transaction whose commit
 * is the last step, so an exception thrown before it skips the commit. Rent, take-back and change
 * re-read the locker inside that transaction before writing the locker row, the member's RacaNo
 * and a history row. Only addHistory reads the injected clock.
 */
#include "lockers/lockerservice.h"

#include "common/textutil.h"
#include "data/database.h"
#include "programs/registration.h"

#include <QLocale>
#include <QSqlQuery>
#include <set>

namespace LockerMessages {
// rent, takeBack, change and CheckRentalPeriod use these as InputError texts or return values;
// HolderMissing and NumberNotDeletable are not used in this file.
const QString AlreadyHolding = QStringLiteral("이미 다른 라카를 사용중인 회원입니다.");
const QString HolderMissing = QStringLiteral("고객을 찾을 수 없습니다.\r\n라카를 회수할까요?");
const QString NumberNotDeletable
    = QStringLiteral("선택한 회원의 라카번호는 삭제할 수 없습니다.\r\r라카정보에서 회수하세요.");
const QString LockerTaken = QStringLiteral("이미 대여중인 라카입니다.\r\r화면을 다시 확인하세요.");
const QString LockerNotRented = QStringLiteral("대여중인 라카가 아닙니다.\r\r화면을 다시 확인하세요.");
const QString LockerMissing = QStringLiteral("라카를 찾을 수 없습니다.");
const QString MemberMissing = QStringLiteral("고객을 찾을 수 없습니다.");
const QString StartDate = QStringLiteral("대여시작일을 정확히 입력하세요");
const QString EndDate = QStringLiteral("대여만료일을 정확히 입력하세요");
const QString EndBeforeStart = QStringLiteral("대여만료일이 대여시작일보다 빠릅니다.");
} // namespace LockerMessages

namespace {

// The SELECT list every locker query shares: readLocker reads it by position 0 … 8, so reordering
// it means changing those indexes too.
const QString Columns = QStringLiteral("No, RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status");

qint64 won(const QVariant& v)
{
    return v.isNull() ? 0 : qRound64(v.toDouble());
}

// Status can come back as NULL, text or a number: NULL is false, text is true only for "true" in
// any case or "1" after trimming (so " TRUE " is true and "yes" false), and a number is true when
// nonzero.
bool logical(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toLongLong() != 0;
}

// The side is not a column, so the caller passes the side of the table it queried.
Locker readLocker(const QSqlQuery& q, LockerSide side)
{
    Locker l;
    l.side = side;
    l.no = q.value(0).toLongLong();
    l.racaNo = q.value(1).toInt();
    l.gono = q.value(2).toString();
    l.name = q.value(3).toString();
    l.sDate = q.value(4).toString();
    l.eDate = q.value(5).toString();
    l.pay = won(q.value(6));
    l.prePay = won(q.value(7));
    l.rented = logical(q.value(8));
    return l;
}

QString tableOf(LockerSide side)
{
    return SideTexts(side).table;
}

LockerSide otherSide(LockerSide side)
{
    return side == LockerSide::Men ? LockerSide::Women : LockerSide::Men;
}

// found stays false when GoMast has no row for the number; sex and racaNo are stored trimmed.
struct MemberRow {
    bool found = false;
    qint64 no = 0; // the member row's key: later statements find it by its key
    QString name, sex, racaNo;
};

// Matches Gono exactly, unlike the case-insensitive locker lookups; when several member rows share
// a Gono, the one with the lowest No is used.
MemberRow readMember(Database& db, const QString& gono)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Name, Sex, RacaNo, No FROM GoMast WHERE Gono = ? ORDER BY No"), { gono });
    MemberRow m;
    if (!Database::next(q))
        return m;
    m.found = true;
    m.name = q.value(0).toString();
    m.sex = q.value(1).toString().trimmed();
    m.racaNo = q.value(2).toString().trimmed();
    m.no = q.value(3).toLongLong();
    return m;
}

// Counts rows on both sides whatever their Status, comparing Gono case-insensitively. The blank
// check is needed because every free locker has Gono '', so a blank number would otherwise count
// as holding hundreds of lockers.
bool holdsLocker(Database& db, const QString& gono)
{
    if (gono.trimmed().isEmpty())
        return false;
    return db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE UPPER(Gono) = UPPER(?)) + "
                                    "(SELECT COUNT(*) FROM %2 WHERE UPPER(Gono) = UPPER(?))")
                         .arg(Database::quote(tableOf(LockerSide::Men)),
                             Database::quote(tableOf(LockerSide::Women))),
                 { gono, gono })
               .toLongLong()
        > 0;
}

} // namespace

// The two sets are built once on first call; the initializer order follows LockerSideTexts: table,
// sex, caption, noLockers, wrongSex, clearQuestion.
const LockerSideTexts& SideTexts(LockerSide side)
{
    static const LockerSideTexts men {
        QStringLiteral("Raca"),
        QStringLiteral("남"),
        QStringLiteral("라카"),
        QStringLiteral("남성 라카가 생성되지 않았습니다.\r\r남성 라카를 생성하세요"),
        QStringLiteral("남성 회원이 아닙니다.\r\r회원의 성별을 확인 하세요"),
        QStringLiteral("남성 라카의 모든 자료가 삭제됩니다.\r\r삭제 할까요?"),
    };
    static const LockerSideTexts women {
        QStringLiteral("Raca1"),
        QStringLiteral("여"),
        QStringLiteral("여성라카"),
        QStringLiteral("여성 라카가 생성되지 않았습니다.\r\r여성 라카를 생성하세요"),
        QStringLiteral("여성 회원이 아닙니다.\r\r회원의 성별을 확인 하세요"),
        QStringLiteral("여성 라카의 모든 자료가 삭제됩니다.\r\r삭제 할까요?"),
    };
    return side == LockerSide::Men ? men : women;
}

// eDate is normalized before the text comparison, so today must be in the same "YYYY-MM-DD" form:
// with eDate 2024-07-11, today 2024-07-11 is not expired and 2024-07-12 is.
bool Locker::expired(const QString& today) const
{
    return rented && IsDateText(eDate) && DateText(DateFromText(eDate)) < today;
}

// Commas are removed wherever they stand ("1,2,3" gives 123), and the 12-character limit applies
// after that, so "999,999,999,999" passes. Only ASCII digits are accepted, which also rejects
// signs, decimal points and full-width digits; 12 digits always fit in qint64.
std::optional<qint64> ParseLockerAmount(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return qint64(0);
    if (t.size() > 12)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toLongLong();
}

QString LockerAmountText(qint64 amount)
{
    return WonText(amount);
}

// The member's own side is the women's only when sex equals the women's Sex text; any other value,
// empty included, searches the men's side first. The first rented row returns at once; otherwise
// the first unrented row seen is kept, so an unrented own-side row yields to a rented row on the
// other side.
std::optional<Locker> FindMemberLocker(Database& db, const QString& gono, const QString& sex)
{
    if (gono.trimmed().isEmpty())
        return std::nullopt;
    const LockerSide own
        = sex.trimmed() == SideTexts(LockerSide::Women).sex ? LockerSide::Women : LockerSide::Men;
    std::optional<Locker> best;
    for (LockerSide s : { own, otherSide(own) }) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE UPPER(Gono) = UPPER(?) ORDER BY No")
                                  .arg(Columns, Database::quote(tableOf(s))),
            { gono });
        while (Database::next(q)) {
            const Locker l = readLocker(q, s);
            if (l.rented)
                return l;
            if (!best)
                best = l;
        }
    }
    return best;
}

// Valid dates come back normalized; an invalid start becomes today and an invalid end becomes
// empty, e.g. (" ", " ") on 2024-06-12 gives 2024-06-12 and "".
RentalPeriod DefaultRentalPeriod(const QString& startDate, const QString& endDate, const QDate& today)
{
    RentalPeriod p;
    p.start = IsDateText(startDate) ? DateText(DateFromText(startDate)) : DateText(today);
    p.end = IsDateText(endDate) ? DateText(DateFromText(endDate)) : QString();
    return p;
}

// The checks run in this order, so a period with both dates invalid reports the start; an end
// equal to the start is accepted.
QString CheckRentalPeriod(const QString& start, const QString& end)
{
    if (!IsDateText(start))
        return LockerMessages::StartDate;
    if (!IsDateText(end))
        return LockerMessages::EndDate;
    if (DateFromText(end) < DateFromText(start))
        return LockerMessages::EndBeforeStart;
    return {};
}

LockerService::LockerService(Database& db, LockerSide side, const Clock& clock)
    : m_db(db)
    , m_side(side)
    , m_clock(clock)
{
}

// Counts every row of the side, free or rented.
qint64 LockerService::count() const
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Database::quote(texts().table)))
        .toLongLong();
}

int LockerService::highestNumber() const
{
    return m_db.scalar(QStringLiteral("SELECT MAX(RacaNo) FROM %1").arg(Database::quote(texts().table)))
        .toInt();
}

// Page p covers numbers p × 270 + 1 through p × 270 + 270, e.g. page 1 is 271 … 540 and locker 300
// lands in cell 29. The BETWEEN keeps every index in 0 … 269; ordering by RacaNo, No and filling a
// cell only once keeps the lowest-No row, the same row findIn returns.
std::vector<std::optional<Locker>> LockerService::page(int p) const
{
    std::vector<std::optional<Locker>> cells(Lockers::CellsPerPage);
    const int first = p * Lockers::CellsPerPage + 1;
    QSqlQuery q
        = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE RacaNo BETWEEN ? AND ? ORDER BY RacaNo, No")
                        .arg(Columns, Database::quote(texts().table)),
            { first, first + Lockers::CellsPerPage - 1 });
    while (Database::next(q)) {
        const Locker l = readLocker(q, m_side);
        auto& cell = cells[size_t(l.racaNo - first)];
        if (!cell)
            cell = l;
    }
    return cells;
}

// The row with the lowest No is the locker when a number occurs twice.
std::optional<Locker> LockerService::findIn(int racaNo) const
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE RacaNo = ? ORDER BY No")
                                .arg(Columns, Database::quote(texts().table)),
        { racaNo });
    if (!Database::next(q))
        return std::nullopt;
    return readLocker(q, m_side);
}

void LockerService::lockLocker(int racaNo) const
{
    m_db.lockRows(texts().table, QStringLiteral("RacaNo = ?"), { racaNo });
}

std::optional<Locker> LockerService::find(int racaNo) const
{
    return findIn(racaNo);
}

// Only numbers 1 … PerSide count as present; rows outside that range are neither removed nor
// counted. Each missing number gets a free row with empty texts, zero amounts and Status false,
// through one prepared statement. For example, a table holding 1 … 1000 gets 620 new rows.
int LockerService::fill()
{
    return RunUnitOfWork(m_db, [&]() -> int {
        Transaction tx(m_db);
        std::set<int> present;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT DISTINCT RacaNo FROM %1 WHERE RacaNo BETWEEN 1 AND ?")
                                    .arg(Database::quote(texts().table)),
            { Lockers::PerSide });
        while (Database::next(q))
            present.insert(q.value(0).toInt());
        Statement insert(m_db,
            QStringLiteral("INSERT INTO %1 (RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status) "
                           "VALUES (?, '', '', '', '', 0, 0, ?)")
                .arg(Database::quote(texts().table)));
        int added = 0;
        for (int n = 1; n <= Lockers::PerSide; ++n) {
            if (present.count(n))
                continue;
            insert.exec({ n, false });
            ++added;
        }
        tx.commit();
        return added;
    });
}

// GoMast is updated before the DELETE because its subquery finds holders through this side's
// table. Cleared are members whose Gono appears here in any row, plus members of this side's Sex
// who appear on no row of the other side. A member of this Sex holding an other-side locker keeps
// RacaNo. RacaUsed is not touched.
void LockerService::clear()
{
    RunUnitOfWork(m_db, [&] {
        const QString own = Database::quote(texts().table);
        const QString other = Database::quote(tableOf(otherSide(m_side)));
        Transaction tx(m_db);
        m_db.exec(QStringLiteral(
                      "UPDATE GoMast SET RacaNo = '' WHERE "
                      "UPPER(Gono) IN (SELECT UPPER(Gono) FROM %1 WHERE Gono <> '') "
                      "OR (Sex = ? AND UPPER(Gono) NOT IN (SELECT UPPER(Gono) FROM %2 WHERE Gono <> ''))")
                      .arg(own, other),
            { texts().sex });
        m_db.exec(QStringLiteral("DELETE FROM %1").arg(own));
        tx.commit();
    });
}

// The date, month and time fields come from the clock, e.g. 2024-06-12 10:30 gives "2024-06-12",
// "2024-06" and "10:30". The method neither opens nor commits a transaction, so callers run it
// inside their own.
void LockerService::addHistory(const QString& gubun, const Locker& l, const QString& start,
    const QString& end, qint64 pay, qint64 prePay)
{
    const QDateTime now = m_clock.now();
    m_db.exec(QStringLiteral("INSERT INTO RacaUsed (Gubun, GDate, GMonth, Gtime, RacaNo, Gono, Name, sDate, "
                             "eDate, Pay, prePay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { gubun, DateText(now.date()), now.date().toString(QStringLiteral("yyyy-MM")),
            now.time().toString(QStringLiteral("hh:mm")), l.racaNo, l.gono, l.name, start, end, pay,
            prePay });
}

// The period is checked and normalized before the transaction. The checks run in this order:
// locker exists, locker free, member found, member's Sex, member holds no locker. Each failure
// throws before any write.
void LockerService::rent(const Rental& r)
{
    RunUnitOfWork(m_db, [&] {
        if (const QString m = CheckRentalPeriod(r.start, r.end); !m.isEmpty())
            throw InputError(m);
        const QString start = DateText(DateFromText(r.start));
        const QString end = DateText(DateFromText(r.end));

        Transaction tx(m_db);
        std::optional<Locker> l = findIn(r.racaNo);
        if (!l)
            throw InputError(LockerMessages::LockerMissing);
        if (l->rented)
            throw InputError(LockerMessages::LockerTaken);
        // One locker per member: two desks renting to one member take turns.
        m_db.lockRows(QStringLiteral("GoMast"), m_db.equalsIgnoringCase(QStringLiteral("Gono")), { r.gono });
        const MemberRow m = readMember(m_db, r.gono);
        if (!m.found)
            throw InputError(LockerMessages::MemberMissing);
        if (m.sex != texts().sex)
            throw InputError(texts().wrongSex);
        if (holdsLocker(m_db, r.gono))
            throw InputError(LockerMessages::AlreadyHolding);

        l->gono = r.gono;
        l->name = m.name;
        l->sDate = start;
        l->eDate = end;
        l->pay = r.pay;
        l->prePay = r.prePay;
        // Taken only while still free: of two desks renting this locker at once, one gets it.
        const int changed = m_db.execAffected(
            QStringLiteral(
                "UPDATE %1 SET Gono = ?, Name = ?, sDate = ?, eDate = ?, Pay = ?, prePay = ?, Status = ? "
                "WHERE No = ? AND COALESCE(Status, ?) = ?")
                .arg(Database::quote(texts().table)),
            { l->gono, l->name, start, end, r.pay, r.prePay, true, l->no, false, false });
        // Zero rows changed means the locker was rented or removed after it was read; the re-read
        // decides which message to give.
        if (changed != 1)
            throw InputError(findIn(r.racaNo) ? LockerMessages::LockerTaken : LockerMessages::LockerMissing);
        // The number is written as plain decimal text, e.g. 12 as "12", on the member row found by
        // its key.
        m_db.exec(QStringLiteral("UPDATE GoMast SET RacaNo = ? WHERE No = ?"),
            { QString::number(l->racaNo), m.no });
        addHistory(QStringLiteral("판매"), *l, start, end, r.pay, r.prePay);
        tx.commit();
    });
}

// The locker is locked before it is read. A blank Gono skips the member lookup and counts as a
// missing holder. Returning HolderMissing happens before any write. A refund row is written only
// when the holder is found and the deposit is positive, with fee 0, the negated deposit and the
// stored period. The locker row is then reset to free.
TakeBackResult LockerService::takeBack(int racaNo, bool freeWithoutHolder)
{
    return RunUnitOfWork(m_db, [&]() -> TakeBackResult {
        Transaction tx(m_db);
        lockLocker(racaNo);
        const std::optional<Locker> l = findIn(racaNo);
        if (!l)
            throw InputError(LockerMessages::LockerMissing);
        if (!l->rented)
            throw InputError(LockerMessages::LockerNotRented);
        const MemberRow holder = l->gono.trimmed().isEmpty() ? MemberRow() : readMember(m_db, l->gono);
        if (!holder.found && !freeWithoutHolder)
            return TakeBackResult::HolderMissing;
        if (holder.found) {
            m_db.exec(QStringLiteral("UPDATE GoMast SET RacaNo = '' WHERE No = ?"), { holder.no });
            if (l->prePay > 0)
                addHistory(QStringLiteral("환불"), *l, l->sDate, l->eDate, 0, -l->prePay);
        }
        m_db.exec(
            QStringLiteral("UPDATE %1 SET Gono = '', Name = '', sDate = '', eDate = '', Pay = 0, prePay = 0, "
                           "Status = ? WHERE No = ?")
                .arg(Database::quote(texts().table)),
            { false, l->no });
        tx.commit();
        return TakeBackResult::TakenBack;
    });
}

// Gono and name stay unchanged. The history gets the differences from the stored amounts, e.g.
// stored fee 30,000 and deposit 50,000 changed to 25,000 and 70,000 give -5,000 and +20,000. When
// both differences are zero, no history row is written, even if the period changed.
void LockerService::change(const Rental& r)
{
    RunUnitOfWork(m_db, [&] {
        if (const QString m = CheckRentalPeriod(r.start, r.end); !m.isEmpty())
            throw InputError(m);
        const QString start = DateText(DateFromText(r.start));
        const QString end = DateText(DateFromText(r.end));

        Transaction tx(m_db);
        // The history records the difference from the amounts read here.
        lockLocker(r.racaNo);
        std::optional<Locker> l = findIn(r.racaNo);
        if (!l)
            throw InputError(LockerMessages::LockerMissing);
        if (!l->rented)
            throw InputError(LockerMessages::LockerNotRented);
        const qint64 payDiff = r.pay - l->pay;
        const qint64 prePayDiff = r.prePay - l->prePay;
        m_db.exec(QStringLiteral("UPDATE %1 SET sDate = ?, eDate = ?, Pay = ?, prePay = ? WHERE No = ?")
                      .arg(Database::quote(texts().table)),
            { start, end, r.pay, r.prePay, l->no });
        if (payDiff != 0 || prePayDiff != 0)
            addHistory(QStringLiteral("판매"), *l, start, end, payDiff, prePayDiff);
        tx.commit();
    });
}

// Refused when the member is missing, the RacaNo is already empty, or any locker row on either
// side carries the number. Otherwise only the member's RacaNo is emptied, so the answer does not
// depend on m_side.
ClearNumberResult LockerService::clearMemberNumber(const QString& gono)
{
    return RunUnitOfWork(m_db, [&]() -> ClearNumberResult {
        Transaction tx(m_db);
        const MemberRow m = readMember(m_db, gono);
        if (!m.found || m.racaNo.isEmpty() || holdsLocker(m_db, gono))
            return ClearNumberResult::Refused;
        m_db.exec(QStringLiteral("UPDATE GoMast SET RacaNo = '' WHERE No = ?"), { m.no });
        tx.commit();
        return ClearNumberResult::Cleared;
    });
}
