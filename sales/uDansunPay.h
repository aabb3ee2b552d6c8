#pragma once
// "고객 매출": a product sale to the current member. The window keeps the sale
// as a draft until "적용"; "취소" or closing the window writes nothing.
//
// Choosing a product (Enter or a double-click in the list) fills the sale with
// its price, fully paid in cash. Leaving the unit price or the quantity makes
// the total price x quantity and the amount paid the total again; leaving the
// amount paid or the total shows the receivable, which is always total -
// amount paid (a read-only box). Amount boxes lose their "," when entered; a
// box that is not a whole number is refused with a message and keeps its text.

#include "programs/clock.h"
#include "sales/salesservice.h"
#include "widgets/entrydialog.h"

class DateEdit;
class DbGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmDansunPay : public EntryDialog {
    Q_OBJECT
public:
    TFrmDansunPay(TDm& dm, const QString& gono, const QString& name, const Clock& clock = ProgramClock(),
        QWidget* parent = nullptr);

    QLineEdit* edtGono = nullptr;
    QLineEdit* edtName = nullptr;
    DateEdit* dtGDate = nullptr; // "매출일"
    DbGrid* grdSangPum = nullptr; // the products
    QLineEdit* edtSangPumName = nullptr;
    QLineEdit* edtDanga = nullptr;
    QLineEdit* edtSu = nullptr;
    QLineEdit* edtOutPay = nullptr; // "합  계"
    QLineEdit* edtInPay = nullptr; // "입금액"
    QComboBox* cbPayGubun = nullptr;
    QLineEdit* edtMiPay = nullptr; // "미수금"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void grdSangPumDblClick();
    void edtSuExit(); // the unit price or the quantity was left
    void edtInPayExit(); // the amount paid or the total was left
    void btnOkClick();

    qint64 savedNo() const { return m_savedNo; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<qint64> read(QLineEdit* box, const QString& caption);
    void showDraft();

    TDm& m_dm;
    const Clock& m_clock;
    SaleDraft m_sale;
    qint64 m_savedNo = 0;
};

extern TFrmDansunPay* FrmDansunPay;
