#pragma once
// Business information: the single row of the User table (business name,
// registration number, address...). The business name titles the main window.

#include "widgets/entrydialog.h"

class QLineEdit;
class QPushButton;

class TFrmUser : public EntryDialog {
    Q_OBJECT
public:
    // Puts the User row into edit state, or appends one when the table is empty.
    explicit TFrmUser(QWidget* parent = nullptr);
    ~TFrmUser() override;

    QLineEdit* edSangho = nullptr;
    QLineEdit* edSaNo = nullptr;
    QLineEdit* edUptae = nullptr;
    QLineEdit* edJongmok = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edTel = nullptr;
    QLineEdit* edFax = nullptr;
    QLineEdit* edPost = nullptr;
    QLineEdit* edJuso1 = nullptr;
    QLineEdit* edJuso2 = nullptr;
    QPushButton* btnApply = nullptr;

    void btnApplyClick();
};

extern TFrmUser* FrmUser;
