/*
 * Member-window operations that run SQL directly on GoMast and on the tables keyed by the member
 * number Gono. The counters return scalar counts, and the two date-based ones also add to a
 * process-wide tally. Row colour, photo file naming, the clothes toggle and phone field choice are
 * computed without the database. The member delete and the visit reversal read the member through
 * readMember and run their statements in a Transaction inside RunUnitOfWork. requireOneRow turns a
 * vanished row into DbError before the commit is reached.
 */
#include "members/customerservice.h"

#include "common/appstate.h"
#include "common/textutil.h"
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>

namespace {

const QString PeriodMember = QStringLiteral("기간회원");
const QString CouponMember = QStringLiteral("쿠폰회원");
const QString GeneralMember = QStringLiteral("일반회원");
const QString Rented = QStringLiteral("대여");

struct MemberRow {
    QString gono;
    QString name;
    QString sex;
    QString gubun;
    QString imgpath;
};

// Throws when No matches no row, so a caller's transaction never reaches its commit.
MemberRow readMember(Database& db, qint64 memberRowId)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Gono, Name, Sex, Gubun, imgpath FROM GoMast WHERE No = ?"), { memberRowId });
    if (!q.next())
        throw DbError(QStringLiteral("회원 자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
    return { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
        q.value(4).toString() };
}

// Checks statements keyed by No. A count of 0 means the row is gone, and the throw leaves the
// enclosing transaction uncommitted.
void requireOneRow(int affected)
{
    if (affected != 1)
        throw DbError(QStringLiteral("자료가 없습니다. 다른 곳에서 삭제되었을 수 있습니다."));
}

// Raised only by CountPeriodMembers and CountCouponMembers, never by CountAllMembers.
qint64 counterQueries = 0;

} // namespace

qint64 CounterQueriesRun()
{
    return counterQueries;
}

qint64 CountAllMembers(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM GoMast")).toLongLong();
}

qint64 CountPeriodMembers(Database& db, const QDate& today)
{
    // The same "YYYY-MM-DD" text bounds both ends, so a period ending today still counts.
    const QString t = DateText(today);
    ++counterQueries;
    return db
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM GoMast WHERE Gubun = ? AND StartDate <= ? AND EndDate >= ?"),
            { PeriodMember, t, t })
        .toLongLong();
}

qint64 CountCouponMembers(Database& db, const QDate& today)
{
    ++counterQueries;
    return db
        .scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM GoMast WHERE Gubun = ? AND Jancount > 0 AND ExpireDate >= ?"),
            { CouponMember, DateText(today) })
        .toLongLong();
}

QString CounterText(qint64 count)
{
    // The C locale with default options keeps group separators: 1234567 gives "1,234,567" and 0
    // gives "0".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(count);
}

MemberRowColour MemberRowColourFor(const QString& gubun, const QString& startDate, const QString& endDate,
    double jancount, const QString& today)
{
    // Checked in order. Example with today "2024-02-01": a period member whose endDate is
    // "2024-01-31" is Red, and a coupon member with jancount 0 is Red. Any unknown gubun is
    // Normal.
    if (gubun == GeneralMember)
        return MemberRowColour::Blue;
    if (gubun == PeriodMember)
        return (startDate <= today && endDate >= today) ? MemberRowColour::Normal : MemberRowColour::Red;
    if (gubun == CouponMember)
        return jancount > 0 ? MemberRowColour::Normal : MemberRowColour::Red;
    return MemberRowColour::Normal;
}

QString MemberPhotoFile(const QString& imagePath, const QString& imgpath)
{
    // The name is trimmed before the colon check and before it is joined to the folder.
    const QString name = imgpath.trimmed();
    // A drive prefix, as the Windows program may have stored, leads out as well.
    if (name.contains(u':'))
        return QString();
    return PhotoPath(imagePath, name);
}

QString MemberPhotoName(const QString& gono)
{
    return gono.trimmed() + QStringLiteral(".jpg");
}

void SetMemberPhotoName(Database& db, qint64 memberRowId, const QString& imgpath)
{
    // An empty name is written as a non-null empty string, never as a null QString.
    requireOneRow(db.execAffected(QStringLiteral("UPDATE GoMast SET imgpath = ? WHERE No = ?"),
        { imgpath.isEmpty() ? QStringLiteral("") : imgpath, memberRowId }));
}

MemberDeleteOutcome DeleteMemberCascade(Database& db, qint64 memberRowId, const QString& imagePath)
{
    MemberDeleteOutcome out;
    QString photo;
    RunUnitOfWork(db, [&] {
        // Resetting here means that if RunUnitOfWork runs the lambda again, nothing from the
        // earlier pass remains in the outcome. photo is likewise reassigned on every pass.
        out = MemberDeleteOutcome();
        Transaction tx(db);
        const MemberRow m = readMember(db, memberRowId);
        out.gono = m.gono;
        photo = MemberPhotoFile(imagePath, m.imgpath);

        // The locker table follows the member's sex; the other table is
        // searched as well so that no locker stays held by a deleted number.
        const QString first
            = m.sex == QStringLiteral("남") ? QStringLiteral("Raca") : QStringLiteral("Raca1");
        const QString second
            = first == QLatin1String("Raca") ? QStringLiteral("Raca1") : QStringLiteral("Raca");
        // An empty number skips every other table. Otherwise WHERE Gono = '' would match free
        // lockers and any row without a number. Only the GoMast row is deleted.
        if (!m.gono.isEmpty()) {
            for (const QString& table : { first, second }) {
                // lockersFreed adds up the lockers cleared in both tables. A cleared locker gets
                // empty number, name and dates, zero pays and a false Status.
                out.lockersFreed += db.execAffected(
                    QStringLiteral(
                        "UPDATE %1 SET Gono = ?, Name = ?, sDate = ?, eDate = ?, Pay = 0, prePay = 0, "
                        "Status = ? WHERE Gono = ?")
                        .arg(table),
                    { QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), false,
                        m.gono });
            }
            // exec is used rather than execAffected, so a member with no rows in these tables is
            // not an error.
            for (const char* table : { "RacaUsed", "Registry", "Inout", "Inout3", "Visit" })
                db.exec(
                    QStringLiteral("DELETE FROM %1 WHERE Gono = ?").arg(QLatin1String(table)), { m.gono });
        }
        // The member row goes last. If another desk deleted it first, the throw here discards all
        // the deletes above.
        requireOneRow(db.execAffected(QStringLiteral("DELETE FROM GoMast WHERE No = ?"), { memberRowId }));
        tx.commit();
    });
    // The file is touched only after RunUnitOfWork returns, so a rolled-back delete never loses
    // the photo. A failed removal is reported as photoLeft, not thrown.
    if (!photo.isEmpty() && QFile::exists(photo)) {
        if (QFile::remove(photo))
            out.photoRemoved = true;
        else
            out.photoLeft = true;
    }
    return out;
}

void DeleteVisit(Database& db, qint64 visitRowId, qint64 memberRowId)
{
    RunUnitOfWork(db, [&] {
        Transaction tx(db);
        const MemberRow m = readMember(db, memberRowId);
        requireOneRow(db.execAffected(QStringLiteral("DELETE FROM Visit WHERE No = ?"), { visitRowId }));
        // Example: a coupon member with Incount 5 and Jancount 2 becomes 4 and 3. Other members
        // keep Jancount, with a null turned into 0 by COALESCE.
        const int couponBack = m.gubun == CouponMember ? 1 : 0;
        // The relative update needs no earlier read of the totals, so changes made by other desks
        // in the meantime are kept.
        requireOneRow(db.execAffected(QStringLiteral("UPDATE GoMast SET Incount = COALESCE(Incount, 0) - 1, "
                                                     "Jancount = COALESCE(Jancount, 0) + ? WHERE No = ?"),
            { couponBack, memberRowId }));
        tx.commit();
    });
}

QString NextClothValue(const QString& cloth)
{
    // "대여" and empty alternate with each other; any other text stays as it is.
    if (cloth == Rented)
        return QString();
    if (cloth.isEmpty())
        return Rented;
    return cloth;
}

QString MemberPhoneField(const QString& number)
{
    // Example: "01012345678" is looked up in HandPhone, and "0212345678" in Tel1.
    return number.startsWith(QLatin1String("01")) ? QStringLiteral("HandPhone") : QStringLiteral("Tel1");
}

PhoneMatch FindMemberByPhone(Database& db, const QString& number)
{
    PhoneMatch m;
    // An empty number returns not found without running a query.
    if (number.isEmpty())
        return m;
    // Only one of MemberPhoneField's two constant names goes into the SQL text; the number itself
    // is bound.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Gono, Name FROM GoMast WHERE %1 = ? ORDER BY Gono LIMIT 1")
                              .arg(MemberPhoneField(number)),
        { number });
    if (q.next()) {
        m.found = true;
        m.gono = q.value(0).toString();
        m.name = q.value(1).toString();
    }
    return m;
}
