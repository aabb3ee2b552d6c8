/*
 * Declares the trainer entry dialog: its boxes and buttons are public members made by the
 * constructor, which also wires its four handlers to their signals.
 */
#pragma once
// "트레이너 [추가/수정]": one trainer.

#include "widgets/entrydialog.h"

class DateEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmDamdangInput : public EntryDialog {
    Q_OBJECT
public:
    explicit TFrmDamdangInput(TDm& dm, QWidget* parent = nullptr);

    QLineEdit* edtDamdangName = nullptr;
    QLineEdit* edtJuno = nullptr;
    DateEdit* dtBirthDay = nullptr;
    QComboBox* cbEm = nullptr;
    QLineEdit* edtYBirthDay = nullptr;
    QLineEdit* edtTel1 = nullptr;
    QLineEdit* edtTel2 = nullptr;
    QLineEdit* edtTel3 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void edtJunoChange(const QString& text);
    void edtJunoExit();
    void cbEmChange();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFrmDamdangInput* FrmDamdangInput;
