#pragma once
// The check-in decision of a period member and of a coupon member, the visit
// row and the member's visit totals. The decision and the writes happen in one
// unit of work: an admitted check-in adds the Visit row and moves Incount (and
// for a coupon Jancount) by a relative update, or, on a database error,
// changes nothing at all.
//
// Decisions on points the rules leave open:
// - Days left count calendar dates: EndDate minus today's date, whatever the
//   time of the visit (0 on the last day, 7 a week before it).
// - "Visited today" means the member has a Visit row dated today. Looking only
//   at the row with the highest date would let a member whose rows were dated
//   ahead (a wrong computer clock) in again and again.
// - A rented locker whose end date is empty (or no date) has no end: it is
//   not reported as expired.
// - The member's locker is looked up by the member's number on both sides
//   (lockers/lockerservice.h), so a member whose Sex was changed while
//   holding a locker is still warned.

#include "programs/clock.h"

#include <QString>

class Database;

// The voice prompts, one file each in the program folder's "sound".
enum class VisitSound { OK, NO1, NO2, NO3, NO4, NO5, NO6 };
// "sound/OK.wav", "sound/NO1.wav", ...
QString VisitSoundFile(VisitSound sound);

struct CheckInResult {
    bool memberFound = false;
    bool admitted = false;
    int row = 0; // the deciding row of the decision table, 1-based
    QString line1, line2, line3;
    bool line2Red = false;
    bool line3Red = false;
    VisitSound sound = VisitSound::OK;
    bool clothRental = false; // Cloth "대여": shown at the right of the third line
    qint64 jancount = 0; // coupon members: remaining uses after the check-in
    qint64 visitNo = 0; // Visit.No of the row written, 0 when none
};

class CheckInService {
public:
    explicit CheckInService(Database& db, const Clock& clock = ProgramClock());

    // A period member ("기간회원"): period, repeat visit, hours and weekday.
    // Throws DbError when the visit cannot be written (nothing is changed).
    CheckInResult checkInPeriodMember(const QString& gono);
    // A coupon member ("쿠폰회원"): remaining uses and expiry, repeat visit.
    CheckInResult checkInCouponMember(const QString& gono);

private:
    Database& m_db;
    const Clock& m_clock;
};
