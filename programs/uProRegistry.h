/*
 * Declares the dialog that edits one Registration of a member, for a new registration or a stored
 * one. It keeps its own copy of the registration, the data module and clock it works with, and the
 * number of the saved record. The widgets are public members, so other code can reach each box and
 * button directly.
 */
#pragma once
// "프로그램 등록" / "등록 내용 수정": one program registration of a member.

#include "programs/registration.h"

#include "widgets/entrydialog.h"

class DateEdit;
class PickList;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmProRegistry : public EntryDialog {
    Q_OBJECT
public:
    // `registration` is a new one (no == 0) with its defaults, or a stored one.
    TFrmProRegistry(TDm& dm, const Registration& registration, const Clock& clock = ProgramClock(),
        QWidget* parent = nullptr);

    QLineEdit* edtGono = nullptr;
    QLineEdit* edtName = nullptr;
    DateEdit* dtGDate = nullptr;
    QLineEdit* edtProgramName = nullptr;
    QLineEdit* edtDamdangName = nullptr;
    DateEdit* dtStartDate = nullptr;
    DateEdit* dtEndDate = nullptr;
    QLineEdit* edtStartTime = nullptr;
    QLineEdit* edtEndTime = nullptr;
    QLineEdit* edtOutpay = nullptr;
    QComboBox* cbPayGubun = nullptr;
    QLineEdit* edtInPay = nullptr;
    QLineEdit* edtMiPay = nullptr;
    PickList* lstPick = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    const Registration& registration() const { return m_reg; }
    // Starts at 0 and keeps that value until m_savedNo is assigned.
    qint64 savedNo() const { return m_savedNo; }

    void btnOkClick();
    void setEndFromStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void picked(Dataset* set);

    TDm& m_dm;
    // Held by reference, so the Clock passed to the constructor must outlive the dialog.
    const Clock& m_clock;
    // A copy, so later changes to the caller's Registration do not reach the dialog.
    Registration m_reg;
    qint64 m_savedNo = 0;
};

extern TFrmProRegistry* FrmProRegistry;
