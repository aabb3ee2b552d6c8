#pragma once
// "미수금 입금": a payment of the current member's receivable, kept as a draft
// until "적용"; "취소" writes nothing.

#include "programs/clock.h"
#include "widgets/entrydialog.h"

class DateEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmInpay : public EntryDialog {
    Q_OBJECT
public:
    TFrmInpay(TDm& dm, const QString& gono, const QString& name, const Clock& clock = ProgramClock(),
        QWidget* parent = nullptr);

    QLineEdit* edtGono = nullptr; // "회원번호"
    QLineEdit* edtName = nullptr; // "회원성명"
    DateEdit* dtGDate = nullptr; // "입금일"
    QLineEdit* edtContent = nullptr; // "내용"
    QLineEdit* edtInPay = nullptr; // "금액"
    QComboBox* cbPayGubun = nullptr; // "입금구분"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();
    qint64 savedNo() const { return m_savedNo; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDm& m_dm;
    const Clock& m_clock;
    QString m_gono;
    qint64 m_savedNo = 0;
};

extern TFrmInpay* FrmInpay;
