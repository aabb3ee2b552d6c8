#pragma once
// The entry dialog of the priced catalogs (products, day-ticket kinds): the
// code read-only, the name and the price of the row the catalog window put in
// edit or insert state. The price takes a whole number of won with or without
// ",", loses its separators when entered, and is refused with a message (the
// dialog stays open, nothing is written) when it is not a whole, non-negative
// number of at most 12 digits.

#include "widgets/entrydialog.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;

// Boxes and buttons of the sales and day-ticket dialogs. A read-only box takes
// no focus (Enter and the arrows pass it by).
QLineEdit* NewBox(QWidget* parent, const char* objectName, bool readOnly = false);
// "적용" (btnOk) and "취소" (btnCancel, rejects the dialog) at the right of a row.
struct OkCancelRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
OkCancelRow NewOkCancel(QDialog* dialog);

struct PricedItemFields {
    QString codeField, nameField, priceField;
    QString codeCaption, nameCaption, priceCaption;
};

class PricedItemInput : public EntryDialog {
    Q_OBJECT
public:
    PricedItemInput(Dataset* dataset, const PricedItemFields& fields, QWidget* parent = nullptr);

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtPay = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PricedItemFields m_fields;
};

// Catalog windows' helper: removes a thousands separator when a box is entered.
void DropSeparatorsOnFocus(QObject* watched, QEvent* event);
