#pragma once
// "기간 자료 삭제": deletes a period of the cash book, keeping every other
// balance with one carry-forward row.

#include "sales/cashbook/cashbook.h"

#include <QDialog>

class DateEdit;
class QPushButton;

class TFrmAcDelete : public QDialog {
    Q_OBJECT
public:
    TFrmAcDelete(CashBook& book, QWidget* parent = nullptr);

    DateEdit* dtFrom = nullptr; // "에서"
    DateEdit* dtTo = nullptr; // "까지"
    QPushButton* btnDelete = nullptr; // "삭  제"
    QPushButton* btnCancel = nullptr; // "취  소"

    void btnDeleteClick();

private:
    CashBook& m_book;
};
