/*
 * Declares the coupon sale dialog. It copies the CouponSale it is given, holds the data module and
 * clock by reference, and records the number under which the sale was saved.
 */
#pragma once
// "쿠폰 판매": one coupon sale of a member.

#include "programs/registration.h"

#include "widgets/entrydialog.h"

class DateEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmRegistry2 : public EntryDialog {
    Q_OBJECT
public:
    TFrmRegistry2(
        TDm& dm, const CouponSale& sale, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

    QLineEdit* edtGono = nullptr;
    QLineEdit* edtName = nullptr;
    DateEdit* dtGDate = nullptr;
    QLineEdit* edtSangPumName = nullptr;
    QLineEdit* edtOutPay = nullptr;
    QLineEdit* edtCnt = nullptr;
    DateEdit* dtExpireDate = nullptr;
    QComboBox* cbPayGubun = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // 0 until btnOkClick saves; after that, the number the coupon service returned.
    qint64 savedNo() const { return m_savedNo; }
    void btnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDm& m_dm;
    const Clock& m_clock;
    CouponSale m_sale;
    qint64 m_savedNo = 0;
};

extern TFrmRegistry2* FrmRegistry2;
