#pragma once
// Locker rental: the men's lockers (Raca) and the women's lockers (Raca1),
// one implementation for both sides, which differ only in their table, the sex
// they accept and the words of their messages.
//
// Every change is one unit of work: the locker row, the holder's RacaNo in
// GoMast and the history row in RacaUsed change together or not at all. The
// rules are checked again inside the unit of work, so a locker rented
// meanwhile (another desk, a second window) is never rented twice.
//
// Rules decided here:
// - A member's locker is found by the member's number on both sides, never by
//   the member's current Sex: a member whose Sex was changed while holding a
//   locker is still found, taken back, counted as a holder and kept when the
//   other side is cleared. Sex only decides which side a member may rent on.
// - A member holds a locker when a locker row on either side carries the
//   member's number. Renting is refused to a holder, whatever the member's
//   RacaNo says; a RacaNo naming no locker of the member is stale.
// - A rental needs a start and an end date, the end not before the start. A
//   member without a period (StartDate " ") is offered today as the start and
//   no end: the desk types the end.
// - Fee and deposit are whole won from 0 up to 12 digits.
// - A change of fee or deposit ("변경") writes a "판매" history row with the
//   differences (the history is what the daily sales report adds up); a change
//   of the period only writes none.
// - Take-back refunds the deposit that is stored on the locker, and the
//   refund row carries the stored rental period.

#include "programs/clock.h"

#include <QString>
#include <optional>
#include <vector>

class Database;

enum class LockerSide { Men, Women };

namespace Lockers {
constexpr int PerSide = 1620;
constexpr int Columns = 10;
constexpr int Rows = 27;
constexpr int CellsPerPage = Columns * Rows; // 270
constexpr int Pages = PerSide / CellsPerPage; // 6

// The locker drawn in a cell: row r, column c of page p (all from 0).
constexpr int NumberAt(int page, int row, int column)
{
    return row * Columns + column + page * CellsPerPage + 1;
}
constexpr int PageOf(int number)
{
    return (number - 1) / CellsPerPage;
}
constexpr int RowOf(int number)
{
    return ((number - 1) % CellsPerPage) / Columns;
}
constexpr int ColumnOf(int number)
{
    return (number - 1) % Columns;
}
} // namespace Lockers

// What differs between the two sides.
struct LockerSideTexts {
    QString table; // "Raca" / "Raca1"
    QString sex; // accepted Sex: "남" / "여"
    QString caption; // rental dialog: "라카" / "여성라카"
    QString noLockers; // double-click on an empty side
    QString wrongSex;
    QString clearQuestion;
};
const LockerSideTexts& SideTexts(LockerSide side);

namespace LockerMessages {
extern const QString AlreadyHolding; // "이미 다른 라카를 사용중인 회원입니다."
extern const QString HolderMissing; // take-back question
extern const QString NumberNotDeletable; // "라카 번호 삭제" refused
extern const QString LockerTaken; // rented meanwhile
extern const QString LockerNotRented;
extern const QString LockerMissing;
extern const QString MemberMissing;
extern const QString StartDate;
extern const QString EndDate;
extern const QString EndBeforeStart;
} // namespace LockerMessages

struct Locker {
    LockerSide side = LockerSide::Men;
    qint64 no = 0; // row key
    int racaNo = 0;
    QString gono, name, sDate, eDate;
    qint64 pay = 0, prePay = 0;
    bool rented = false;

    // Rented and its end date lies before today ("YYYY-MM-DD" text order). A
    // rental without a valid end date never expires.
    bool expired(const QString& today) const;
};

// An amount typed into a fee or deposit box: whole won, with or without ","
// separators, empty = 0. Letters, fractions, negative numbers and more than
// 12 digits give nothing.
std::optional<qint64> ParseLockerAmount(const QString& text);
// "30,000".
QString LockerAmountText(qint64 amount);

// The member's locker on either side (see above): a rented row wins over a
// row that only carries the number, the side of the member's Sex over the
// other side. Nothing when no locker row carries the number.
std::optional<Locker> FindMemberLocker(Database& db, const QString& gono, const QString& sex = QString());

// The rental period the dialog offers for a member: the member's period, or
// today and no end for a member without one.
struct RentalPeriod {
    QString start, end;
};
RentalPeriod DefaultRentalPeriod(const QString& startDate, const QString& endDate, const QDate& today);

// The message for a period that cannot be stored, empty when it can.
QString CheckRentalPeriod(const QString& start, const QString& end);

struct Rental {
    int racaNo = 0;
    QString gono;
    QString start, end;
    qint64 pay = 0; // fee
    qint64 prePay = 0; // deposit
};

enum class TakeBackResult { TakenBack, HolderMissing };

// "라카 번호 삭제".
enum class ClearNumberResult { Cleared, Refused };

class LockerService {
public:
    LockerService(Database& db, LockerSide side, const Clock& clock = ProgramClock());

    LockerSide side() const { return m_side; }
    const LockerSideTexts& texts() const { return SideTexts(m_side); }

    qint64 count() const;
    bool isEmpty() const { return count() == 0; }
    int highestNumber() const;
    // The lockers of page p (0 … 5) by cell: entry i is locker p × 270 + i + 1,
    // or nothing when the table has no such locker. Where an old table holds a
    // number twice, the first row is the locker (the one find() gives).
    std::vector<std::optional<Locker>> page(int p) const;
    std::optional<Locker> find(int racaNo) const;

    // "라카 생성" and the top-up of "보기-->>": adds exactly the numbers of
    // 1 … 1620 the table lacks, free, in one unit of work. Returns how many.
    int fill();
    // "초기화": deletes every locker of the side and clears RacaNo of the
    // members who held one there and of the side's members (by Sex) who hold
    // none on the other side. The history stays.
    void clear();

    // "부여". Throws InputError (nothing written) or DbError (rolled back).
    void rent(const Rental& rental);
    // "회수". Without the holder in GoMast nothing changes and HolderMissing
    // comes back, unless freeWithoutHolder: then the locker is freed with no
    // history row.
    TakeBackResult takeBack(int racaNo, bool freeWithoutHolder = false);
    // "변경": period, fee and deposit of a rented locker.
    void change(const Rental& rental);

    // "라카 번호 삭제" of the member `gono` (one side-independent rule; the
    // service of either side gives the same answer).
    ClearNumberResult clearMemberNumber(const QString& gono);

private:
    std::optional<Locker> findIn(int racaNo) const;
    // Inside a unit of work: the locker stays as read until it ends.
    void lockLocker(int racaNo) const;
    void addHistory(const QString& gubun, const Locker& l, const QString& start, const QString& end,
        qint64 pay, qint64 prePay);

    Database& m_db;
    LockerSide m_side;
    const Clock& m_clock;
};
