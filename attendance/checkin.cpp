/*
 * Decides whether a period member or a coupon member may check in, and on admission writes the
 * Visit row and raises the member's totals in GoMast. Each public method runs inside RunUnitOfWork
 * with a Transaction. readMember locks and reads the member row, then the rule checks run in a
 * fixed order. Each refusal returns a numbered row, a sound and message lines; only the admitted
 * path writes and then commits. Every helper builds its GoMast, Visit and Registry conditions from
 * byGono, so a member number matches however its letters are cased.
 */
#include "attendance/checkin.h"

#include "common/textutil.h"
#include "data/database.h"
#include "lockers/lockerservice.h"

#include <QSqlQuery>

namespace {

// The member-number condition in the form the member-number indexes answer
// (member numbers are compared ignoring letter case).
QString byGono(const Database& db)
{
    return db.equalsIgnoringCase(QStringLiteral("Gono"));
}

// Appended to the member's name on the first result line in every outcome once the member is
// found.
const QString kMember = QStringLiteral(" 회원님");

qint64 count(const QVariant& v)
{
    return v.isNull() ? 0 : qRound64(v.toDouble());
}

// A flag column may come back as text or as a number. Text is true only for "true" in any letter
// case or "1", so "yes" or "2" are false. A number is true when non-zero, and NULL is false.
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

// The GoMast columns the two check-ins decide on. All are text except the remaining coupon count.
struct Member {
    QString gono, name, startDate, endDate, startTime, endTime, expireDate, racaNo, sex, cloth;
    qint64 jancount = 0;
};

// Inside the check-in's unit of work: the member row stays as read until it
// ends, so two desks checking in one member take turns.
bool readMember(Database& db, const QString& gono, Member& m)
{
    // The lock is requested before the SELECT, so the values read below are taken under it.
    db.lockRows(QStringLiteral("GoMast"), byGono(db), { gono });
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Gono, Name, StartDate, EndDate, StartTime, EndTime, ExpireDate, RacaNo, "
                       "Sex, Cloth, Jancount FROM GoMast WHERE %1")
            .arg(byGono(db)),
        { gono });
    // No row means an unknown member number. The caller then returns its default result with
    // memberFound false.
    if (!q.next())
        return false;
    m.gono = q.value(0).toString();
    m.name = q.value(1).toString();
    m.startDate = q.value(2).toString();
    m.endDate = q.value(3).toString();
    m.startTime = q.value(4).toString();
    m.endTime = q.value(5).toString();
    m.expireDate = q.value(6).toString();
    // Trimmed so that a column holding only blanks counts as no locker number at the
    // racaNo.isEmpty() checks.
    m.racaNo = q.value(7).toString().trimmed();
    // Sex and Cloth are trimmed so padded stored values still compare equal, as Cloth must with
    // "대여".
    m.sex = q.value(8).toString().trimmed();
    m.cloth = q.value(9).toString().trimmed();
    // NULL remaining uses read as 0, which the coupon check treats as used up.
    m.jancount = count(q.value(10));
    return true;
}

// "일일중복방문 허용": more than one visit a day allowed.
bool repeatVisitsAllowed(Database& db)
{
    // Only the Setup row with the lowest No decides. With no Setup row at all, repeat visits are
    // not allowed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT PrinterUse FROM Setup ORDER BY No"));
    return q.next() && logical(q.value(0));
}

bool visitedToday(Database& db, const QString& gono, const QString& today)
{
    // With repeat visits allowed, the Visit table is not queried and the member never counts as
    // visited.
    if (repeatVisitsAllowed(db))
        return false;
    // Counts rows dated exactly today. A row dated yesterday, or one dated ahead of today, does
    // not block the check-in.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Visit WHERE %1 AND InDate = ?").arg(byGono(db)),
                 { gono, today })
               .toLongLong()
        > 0;
}

// A time box left blank (or showing only its mask) holds no limit.
bool blankTime(const QString& t)
{
    // For example, " : " loses its colon, leaving a blank that trims to empty, so it holds no
    // limit. "09:00" becomes "0900" and is a limit.
    QString s = t;
    s.remove(QLatin1Char(':'));
    return s.trimmed().isEmpty();
}

qint64 writeVisit(Database& db, const Member& m, const QDateTime& now)
{
    const QDate day = now.date();
    // The row records one visit with the day's date, its yyyy-MM month, the time to the second and
    // the weekday name. A check-in at 07:05:09 stores InTime "07:05:09".
    const qint64 insertedKey = db.insertReturningKey(QStringLiteral("Visit"),
        QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate, InMonth, InTime, InWeek) "
                       "VALUES (?, ?, 1, ?, ?, ?, ?)"),
        { m.gono, m.name, DateText(day), day.toString(QStringLiteral("yyyy-MM")),
            now.time().toString(QStringLiteral("hh:mm:ss")), WeekdayName(day) });
    // The key is handed back as CheckInResult::visitNo.
    return insertedKey;
}

} // namespace

QString VisitSoundFile(VisitSound sound)
{
    // The entries follow the order of VisitSound, so the enum's value indexes its name: NO3, value
    // 3, gives "sound/NO3.wav".
    static const char* const names[] = { "OK", "NO1", "NO2", "NO3", "NO4", "NO5", "NO6" };
    return QStringLiteral("sound/%1.wav").arg(QLatin1String(names[static_cast<int>(sound)]));
}

CheckInService::CheckInService(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
}

CheckInResult CheckInService::checkInPeriodMember(const QString& gono)
{
    // Everything from the clock read to tx.commit() runs in this unit of work. Commit is reached
    // only on the admitted path after both writes, so every refusal returns having written
    // nothing.
    return RunUnitOfWork(m_db, [&]() -> CheckInResult {
        const QDateTime now = m_clock.now();
        const QDate day = now.date();
        const QString today = DateText(day);
        CheckInResult r;

        Transaction tx(m_db);
        Member m;
        // The member was not found: the default result is returned, with memberFound and admitted
        // false and row 0.
        if (!readMember(m_db, gono, m))
            return r;
        r.memberFound = true;
        r.clothRental = m.cloth == QStringLiteral("대여");

        const QDate start = DateFromText(m.startDate);
        const QDate end = DateFromText(m.endDate);
        // Both dates must parse, and today must lie between them inclusive. A member whose EndDate
        // was yesterday is refused at row 1.
        const bool inPeriod = IsDateText(m.startDate) && IsDateText(m.endDate) && start <= day && day <= end;
        auto refuse = [&](int row, const QString& reason, VisitSound sound) {
            r.row = row;
            r.line1 = m.name + kMember;
            r.line2 = reason;
            r.line2Red = true;
            r.sound = sound;
            return r;
        };
        // The checks run in the order of their row numbers 1 to 4, so the first failing check
        // decides the message.
        if (!inPeriod)
            return refuse(1, QStringLiteral("이용할 수 없는 기간입니다."), VisitSound::NO3);
        if (visitedToday(m_db, m.gono, today))
            return refuse(2, QStringLiteral("오늘은 이용하셨습니다. "), VisitSound::NO2);
        // The bounds and now are compared as "hh:mm" text, which orders correctly for zero-padded
        // times. At 18:00:59 now is "18:00", still within 09:00-18:00; 18:01 is past it.
        const QString hhmm = now.time().toString(QStringLiteral("hh:mm"));
        // A blank start or end time removes the hour check, so an empty end time admits even at
        // 23:30.
        const bool inHours = blankTime(m.startTime) || blankTime(m.endTime)
            || (m.startTime.trimmed() <= hhmm && hhmm <= m.endTime.trimmed());
        if (!inHours)
            return refuse(3, QStringLiteral("이용할 수 없는 시간입니다. "), VisitSound::NO4);
        // Needs a Registry row of this member whose own period covers today and whose Week text
        // contains today's weekday name. A registration that begins later gives no row and refusal
        // 4.
        const bool dayAllowed
            = m_db.scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM Registry WHERE %1 AND StartDate <= ? AND EndDate >= ? AND %2")
                              .arg(byGono(m_db), m_db.containsCondition(QStringLiteral("Week"))),
                      { m.gono, today, today, Database::containsPattern(WeekdayName(day)) })
                  .toLongLong()
            > 0;
        if (!dayAllowed)
            return refuse(4, QStringLiteral("이용하실 수 없는 요일입니다."), VisitSound::NO5);

        r.row = 5;
        r.admitted = true;
        // Counts whole calendar days to the period's end. The last day gives 0, and 6 still shows
        // the countdown; 7 or more shows the welcome line.
        const qint64 daysLeft = day.daysTo(end);
        r.line1 = daysLeft < 7
            ? m.name + kMember + QLatin1Char(' ') + QString::number(daysLeft) + QStringLiteral("일 남았습니다.")
            : m.name + kMember + QStringLiteral(" 환영합니다.");
        r.line3 = QStringLiteral("기간 만료일 : ") + m.endDate;
        r.sound = VisitSound::OK;
        if (!m.racaNo.isEmpty()) {
            r.line2 = QStringLiteral("라카 번호  : ") + m.racaNo;
            const std::optional<Locker> l = FindMemberLocker(m_db, m.gono, m.sex);
            if (l && l->expired(today)) {
                r.sound = VisitSound::NO6;
                r.line3 = QStringLiteral("라카 기간 만료 [") + l->eDate + QLatin1Char(']');
                r.line3Red = true;
            }
        }
        // Both writes come before tx.commit(), so a DbError from either leaves the lambda before
        // the commit runs.
        r.visitNo = writeVisit(m_db, m, now);
        // Incount is raised relative to its stored value, with NULL taken as 0, rather than
        // written back from a value read earlier.
        m_db.exec(QStringLiteral("UPDATE GoMast SET Incount = COALESCE(Incount, 0) + 1, LastDate = ? WHERE %1")
                      .arg(byGono(m_db)),
            { today, m.gono });
        tx.commit();
        return r;
    });
}

CheckInResult CheckInService::checkInCouponMember(const QString& gono)
{
    // Same frame as the period check-in: refusals return before any write, and the commit follows
    // both writes.
    return RunUnitOfWork(m_db, [&]() -> CheckInResult {
        const QDateTime now = m_clock.now();
        const QString today = DateText(now.date());
        CheckInResult r;

        Transaction tx(m_db);
        Member m;
        if (!readMember(m_db, gono, m))
            return r;
        r.memberFound = true;
        r.clothRental = m.cloth == QStringLiteral("대여");
        // Set before any remaining() call, since that line reads r.jancount at the moment it is
        // called.
        r.jancount = m.jancount;
        r.line1 = m.name + kMember;

        // A member is usable with at least one use left and, when ExpireDate is a date, with that
        // date's text not before today's. ExpireDate equal to today still admits. An ExpireDate
        // that is no date sets no limit.
        const bool usable
            = m.jancount > 0 && (!IsDateText(m.expireDate) || DateText(DateFromText(m.expireDate)) >= today);
        // Formats from r.jancount when called, so each path sets the count it wants shown before
        // calling.
        auto remaining = [&] {
            r.line3 = QStringLiteral("잔여횟수는 ") + QString::number(r.jancount) + QStringLiteral(" 회 입니다.");
        };
        if (!usable) {
            r.row = 1;
            r.line2 = QStringLiteral("이용 하실 수 없습니다.");
            r.line2Red = true;
            r.sound = VisitSound::NO1;
            remaining();
            return r;
        }
        if (visitedToday(m_db, m.gono, today)) {
            r.row = 2;
            r.line2 = QStringLiteral("오늘은 이미 이용하셨습니다.");
            r.line2Red = true;
            r.sound = VisitSound::NO2;
            remaining();
            return r;
        }

        // The use is taken only while one is left: of two desks checking in the
        // last use at once, one gets it.
        const int taken = m_db.execAffected(
            QStringLiteral(
                "UPDATE GoMast SET Incount = COALESCE(Incount, 0) + 1, Jancount = COALESCE(Jancount, 0) - 1, "
                "LastDate = ? WHERE %1 AND Jancount > 0")
                .arg(byGono(m_db)),
            { today, m.gono });
        // No row matched: no use was left in GoMast at update time. The count shown is re-read
        // from GoMast instead of the value in m.
        if (taken < 1) {
            r.row = 1;
            r.line2 = QStringLiteral("이용 하실 수 없습니다.");
            r.line2Red = true;
            r.sound = VisitSound::NO1;
            r.jancount = count(
                m_db.scalar(QStringLiteral("SELECT Jancount FROM GoMast WHERE %1").arg(byGono(m_db)), { m.gono }));
            remaining();
            return r;
        }
        r.row = 3;
        r.admitted = true;
        r.sound = VisitSound::OK;
        r.visitNo = writeVisit(m_db, m, now);
        r.jancount = m.jancount - 1;
        r.line1 = m.name + kMember + QStringLiteral(" 환영합니다.");
        if (!m.racaNo.isEmpty()) {
            const std::optional<Locker> l = FindMemberLocker(m_db, m.gono, m.sex);
            if (l && l->rented) {
                if (l->expired(today)) {
                    r.sound = VisitSound::NO6;
                    r.line2 = QStringLiteral("라카 기간 만료 [") + l->eDate + QLatin1Char(']');
                    r.line2Red = true;
                } else {
                    r.line2 = QStringLiteral("라카 번호 : ") + m.racaNo;
                }
            }
        }
        remaining();
        tx.commit();
        return r;
    });
}
