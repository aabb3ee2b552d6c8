#pragma once
// "계정": the chart of accounts of the cash book, and its entry dialog
// "계정 [등록/수정]".

#include "widgets/catalogwindow.h"
#include "widgets/entrydialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmGaejungInput : public EntryDialog {
    Q_OBJECT
public:
    explicit TFrmGaejungInput(TDm& dm, QWidget* parent = nullptr);

    QLineEdit* edtCode = nullptr; // "계정코드", read-only
    QLineEdit* edtName = nullptr; // "계정내용"
    QComboBox* cbInorOut = nullptr; // "계정구분"
    QPushButton* btnOk = nullptr; // "확인"
    QPushButton* btnCancel = nullptr;
};

class TFrmGaejung : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmGaejung(TDm& dm, QWidget* parent = nullptr);

protected:
    void prepareNewRow() override;
    QDialog* createEntryDialog(bool adding) override;

private:
    TDm& m_dm;
};

void OpenGaejung(QWidget* owner);
