#pragma once
// The member window's rules without widgets: the counters, the row colours,
// the deletes and reversals that move a member's totals, and the small
// single-row changes (clothes rental, photo name). Every change that touches
// more than one row is one transaction; the member's totals move by relative
// updates inside it. Errors are thrown as DbError and nothing is changed.

#include <QDate>
#include <QString>

class Database;

// --- Counters ----------------------------------------------------------------

// Every member.
qint64 CountAllMembers(Database& db);
// "기간회원" whose period includes today.
qint64 CountPeriodMembers(Database& db, const QDate& today);
// "쿠폰회원" with uses left and an expiry date of today or later (a coupon
// member without an expiry date is not counted).
qint64 CountCouponMembers(Database& db, const QDate& today);
// Statements the two counters above have run in this process (the member
// window runs none while its counter box is cleared).
qint64 CounterQueriesRun();
// "###,0": thousands separators, "0" for none.
QString CounterText(qint64 count);

// --- Row colours of the member grid ------------------------------------------

enum class MemberRowColour { Normal, Blue, Red };
// Dates are compared as text; today as "YYYY-MM-DD".
MemberRowColour MemberRowColourFor(const QString& gubun, const QString& startDate, const QString& endDate,
    double jancount, const QString& today);

// --- Photos ------------------------------------------------------------------

// The photo file of a member: the photo folder followed by the stored file
// name. Empty when there is no name or the name would leave the folder (a
// path separator, "..", or a drive or root prefix).
QString MemberPhotoFile(const QString& imagePath, const QString& imgpath);
// The file name a member's photo is stored under: Gono + ".jpg".
QString MemberPhotoName(const QString& gono);
// Stores the photo name (empty: none) of the member row.
void SetMemberPhotoName(Database& db, qint64 memberRowId, const QString& imgpath);

// --- Deletes and reversals ---------------------------------------------------

struct MemberDeleteOutcome {
    QString gono;
    int lockersFreed = 0;
    bool photoRemoved = false;
    // The photo file existed but could not be removed after the rows were gone.
    bool photoLeft = false;
};

// Deletes the member row `memberRowId` with everything that carries its
// number, as one transaction: the locker it rents is freed (the men's lockers
// for Sex "남", the women's for any other value; a locker still carrying the
// number in the other table is freed too, so a deleted member never keeps
// one), then every row of RacaUsed, Registry, Inout, Inout3 and Visit with the
// member's number, then the member. The photo file is removed only after the
// commit. Day tickets and the cash book carry no member number and stay.
// Throws DbError (nothing changed) on failure or when the row is gone.
MemberDeleteOutcome DeleteMemberCascade(Database& db, qint64 memberRowId, const QString& imagePath);

// Deletes a Visit row and gives the visit back to its member: Incount - 1,
// and Jancount + 1 for a "쿠폰회원". One transaction.
void DeleteVisit(Database& db, qint64 visitRowId, qint64 memberRowId);

// Clothes rental ("대/반"): "대여" becomes empty, an empty value "대여"; any
// other text stays.
QString NextClothValue(const QString& cloth);

// --- Caller ID -----------------------------------------------------------------

// Mobile numbers ("01...") are looked up in HandPhone, others in Tel1.
QString MemberPhoneField(const QString& number);
struct PhoneMatch {
    bool found = false;
    QString gono;
    QString name;
};
// The member whose phone field is exactly the number (the lowest member
// number when several share it).
PhoneMatch FindMemberByPhone(Database& db, const QString& number);
