#pragma once
// The user entry dialog: name, level and password of the current UserList row
// (edited, or appended by the user list window).

#include "widgets/entrydialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmUserInput : public EntryDialog {
    Q_OBJECT
public:
    explicit TFrmUserInput(QWidget* parent = nullptr);
    ~TFrmUserInput() override;

    void setNameEnabled(bool enabled);
    void setLevelEnabled(bool enabled);

    QLineEdit* edName = nullptr;
    QComboBox* cbLevel = nullptr;
    QLineEdit* edPassword1 = nullptr;
    QLineEdit* edPassword2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The name is required and belongs to one user only (letter case
    // ignored); a user without a stored password must be given one.
    void btnOkClick();
    void btnCancelClick();

private:
    bool nameTaken(const QString& name) const;
};

extern TFrmUserInput* FrmUserInput;
