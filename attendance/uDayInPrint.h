#pragma once
// "입장권 출력": the confirmation of one day-ticket sale, kept as a draft until
// "적용" (which stores the sale); "취소" stores nothing. The focus starts on
// the number of persons; leaving it makes an empty box 1 and the total the
// price x persons. Changing the price alone leaves the total, which may also
// be typed.

#include "attendance/ticketsale.h"
#include "widgets/entrydialog.h"

class QLineEdit;
class QPushButton;
class TDm;

class TFrmDayInPrint : public EntryDialog {
    Q_OBJECT
public:
    TFrmDayInPrint(
        TDm& dm, const TicketDraft& ticket, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

    QLineEdit* edtSangPumName = nullptr; // "프로그램명"
    QLineEdit* edtDanga = nullptr; // "금    액"
    QLineEdit* edtSu = nullptr; // "인 원 수"
    QLineEdit* edtOutPay = nullptr; // "합계금액"
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void edtSuExit();
    void btnOkClick();

    const TicketDraft& ticket() const { return m_ticket; }
    qint64 savedNo() const { return m_savedNo; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDm& m_dm;
    const Clock& m_clock;
    TicketDraft m_ticket;
    qint64 m_savedNo = 0;
};

extern TFrmDayInPrint* FrmDayInPrint;
