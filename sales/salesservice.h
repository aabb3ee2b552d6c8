#pragma once
// Product sales, receivable payments and the reversal of a ledger row.
//
// Each sale or payment is one row of the member's sales ledger (Inout) and
// moves three running totals of the member (GoMast): OutPay (total sales),
// MiPay (open receivable) and BonusJanPay (points). Writing the row and moving
// the totals is one unit of work; the totals move by relative updates inside
// it, never by writing back values read earlier, so two desks selling to the
// same member at once both count.
//
// Windows keep a draft (SaleDraft, PaymentDraft) and nothing is written until
// the desk confirms; cancelling or a crash before that leaves no trace.
//
// Returns: there are none. Quantities, prices and amounts are never negative;
// a wrong sale or payment is taken back by deleting its ledger row, which
// undoes exactly what it added. The amount paid may exceed the sale, and a
// payment may exceed the open receivable: the member then has a credit (a
// negative receivable). Paying with points ("적립금") is not limited by the
// points balance.

#include "programs/clock.h"

#include <QString>
#include <QStringList>

#include <optional>

class Database;

namespace PayKind {
inline const QString Cash = QStringLiteral("현금");
inline const QString Card = QStringLiteral("신용카드");
inline const QString Points = QStringLiteral("적립금");
QStringList all();
}

// A sale as the window holds it until "적용".
struct SaleDraft {
    QString gono;
    QString gdate; // sale date "YYYY-MM-DD"
    QString sangCode;
    QString sangPumName;
    qint64 danga = 0; // unit price
    qint64 su = 1; // quantity
    qint64 outPay = 0; // total
    qint64 inPay = 0; // paid at once
    QString payGubun = PayKind::Cash;

    // The open part of the sale: always total - paid.
    qint64 miPay() const { return outPay - inPay; }
    // A product chosen from the list: its price once, fully paid in cash.
    void chooseProduct(const QString& code, const QString& name, qint64 price);
    // A new unit price or quantity: the total is price x quantity, and the sale
    // counts as fully paid again. False (nothing changed) when the total would
    // not fit 12 digits.
    bool setPriceAndQuantity(qint64 price, qint64 quantity);
};

// A receivable payment as the dialog holds it until "적용".
struct PaymentDraft {
    QString gono;
    QString gdate; // payment date
    QString content; // "내용"
    qint64 amount = 0;
    QString payGubun = PayKind::Cash;
};

// The point rates of the setup row, in hundredths of a percent.
struct PointRates {
    qint64 cash = 0;
    qint64 card = 0;
};
PointRates ReadPointRates(Database& db);

// Points a sale earns (or spends, negative) in ten-thousandths of a point:
// cash and card earn their rate of the amount paid, "적립금" spends the amount.
qint64 SalePoints(qint64 inPay, const QString& payGubun, const PointRates& rates);

class SalesService {
public:
    explicit SalesService(Database& db, const Clock& clock = ProgramClock());

    // The message for a draft that cannot be stored; empty when it can.
    static QString check(const SaleDraft& sale);
    static QString check(const PaymentDraft& payment);

    // Writes the "매출" row and moves the member's OutPay, MiPay and points.
    // Returns the row's number. Throws InputError (nothing written) or DbError
    // (rolled back: nothing written).
    qint64 postSale(const SaleDraft& sale);
    // Writes the "입금" row: MiPay - amount, the points - amount when paid with
    // points, LastDate = today. Returns the row's number.
    qint64 postPayment(const PaymentDraft& payment);
    // Deletes a ledger row after taking back what it added to the member's
    // totals ("매출": OutPay, MiPay, points; "입금": MiPay + InPay, points -
    // Point; any other kind: nothing). One unit of work; DbError when the row
    // or its member is gone (nothing changed).
    void removeRow(qint64 inoutNo);

private:
    Database& m_db;
    const Clock& m_clock;
};
