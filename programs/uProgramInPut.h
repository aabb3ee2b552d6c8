/*
 * Declares the entry dialog for one program of the catalog, built on EntryDialog. Each lookup has
 * a code box and a name box that the shared PickList fills. The data module is held by reference
 * to reach the base-list datasets.
 */
#pragma once
// "프로그램 [등록/수정]": one program of the catalog.

#include "widgets/entrydialog.h"

class PickList;
class QLabel;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmProgramInPut : public EntryDialog {
    Q_OBJECT
public:
    explicit TFrmProgramInPut(TDm& dm, QWidget* parent = nullptr);

    QLineEdit* edtProgramCode = nullptr;
    QLineEdit* edtProgramName = nullptr;
    QLineEdit* edtGubunCode = nullptr;
    QLineEdit* edtGubun = nullptr;
    QLineEdit* edtDaesangCode = nullptr;
    QLineEdit* edtDaesang = nullptr;
    QLineEdit* edtTimeCode = nullptr;
    QLineEdit* edtProgramTime = nullptr;
    QLineEdit* edtWeekCode = nullptr;
    QLineEdit* edtWeek = nullptr;
    QLineEdit* edtPay = nullptr;
    PickList* lstPick = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openPick(QLineEdit* codeBox);
    void pick(Dataset* set);

    // Held by reference, so the data module must outlive the dialog.
    TDm& m_dm;
};

extern TFrmProgramInPut* FrmProgramInPut;
