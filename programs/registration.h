#pragma once
// Program registrations and coupon sales, and the member summary they keep in
// step (GoMast: period, hours, Status, OutPay, MiPay, Outcount, Jancount,
// ExpireDate). Every save and delete is one unit of work: the detail row and
// the member change together or not at all, and the member's money and count
// totals move by their difference (a relative update), never by writing back
// a value read earlier.

#include "programs/clock.h"

#include <QString>
#include <optional>
#include <stdexcept>

class Database;

// An amount typed in a box: blanks and "," separators are ignored, an empty
// box is 0. Whole won only; anything else (letters, decimals, a number beyond
// 64 bits) gives nothing.
std::optional<qint64> ParseWon(const QString& text);
// Amount as the boxes show it: "1,234,000".
QString WonText(qint64 amount);

// Last day of a period of `months` calendar months starting on `start`: the
// same day `months` later (the last day of that month when the day does not
// exist there) minus one day.
QDate PeriodEnd(const QDate& start, int months);

// A refusal of the input; the message is the one shown to the user.
class InputError : public std::runtime_error {
public:
    explicit InputError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct Registration {
    qint64 no = 0; // Registry.No; 0 for a new registration
    QString gono;
    QString name;
    QString gdate; // registration date
    QString programCode, programName;
    QString gubunCode, gubun;
    QString daesangCode, daesang;
    QString timeCode;
    int programTime = 0; // months
    QString weekCode, week;
    QString damdangNo, damdangName;
    QString startDate, endDate;
    QString startTime = QStringLiteral("00:00");
    QString endTime = QStringLiteral("24:00");
    qint64 outPay = 0; // charged
    qint64 inPay = 0; // paid now
    qint64 miPay = 0; // still owed
    QString payGubun = QStringLiteral("현금");
};

// The summary fields of a member (for the windows and tests).
struct MemberSummary {
    bool found = false;
    QString gubun;
    QString startDate, endDate, startTime, endTime, status;
    qint64 outPay = 0, miPay = 0;
    qint64 outcount = 0, jancount = 0;
    QString expireDate;
};
MemberSummary ReadMemberSummary(Database& db, const QString& gono);

class RegistrationService {
public:
    explicit RegistrationService(Database& db, const Clock& clock = ProgramClock());

    // The stored registration; nullopt when there is none with that number.
    std::optional<Registration> load(qint64 no) const;

    // The message for input that cannot be stored, empty when it can:
    // "기간시작일을 정확히 입력하세요", "기간만료일를 정확히 입력하세요".
    static QString check(const Registration& r);

    // Stores a new registration (no == 0) or the changes of a stored one, then
    // in the same unit of work: the member's period and hours from the
    // registrations that have not ended, Status, and OutPay / MiPay moved by
    // the difference to what the row held before (0 for a new row). Returns the
    // row's number. Throws InputError (nothing stored) or DbError (rolled back).
    qint64 save(const Registration& r);

    // Deletes a registration: the member's OutPay and MiPay lose its amounts,
    // and the period and Status follow the member's kind. One unit of work.
    void remove(qint64 no);

private:
    qint64 saveOnce(Registration r, const QString& now, const QString& gmonth);
    void removeOnce(qint64 no, const QString& now);
    Database& m_db;
    const Clock& m_clock;
};

struct CouponSale {
    qint64 no = 0; // Inout3.No; 0 for a new sale
    QString gono;
    QString name;
    QString gdate; // sale date
    QString sangPumName;
    qint64 outPay = 0;
    qint64 cnt = 0; // uses sold
    QString expireDate; // empty: no expiry
    QString payGubun = QStringLiteral("현금");
};

class CouponService {
public:
    explicit CouponService(Database& db, const Clock& clock = ProgramClock());

    std::optional<CouponSale> load(qint64 no) const;
    // "판매일을 정확히 입력하세요" for a sale date that is not a date; empty
    // when the sale can be stored.
    static QString check(const CouponSale& c);

    // New sale: OutPay and Outcount grow by the sale; the remaining uses and
    // the member's expiry follow the expiry rules (coupons that expired before
    // the sale date lose their remaining uses). Edit: OutPay, Outcount and
    // Jancount move by the differences and the expiry becomes the latest of
    // the member's sales. One unit of work; returns the row's number.
    qint64 save(const CouponSale& c);
    // OutPay, Outcount and Jancount lose the sale (Jancount may go below zero
    // when some uses were spent); expiry and Status stay.
    void remove(qint64 no);

private:
    qint64 saveOnce(CouponSale c, const QVariantList& fields);
    void removeOnce(qint64 no);
    Database& m_db;
    const Clock& m_clock;
};
