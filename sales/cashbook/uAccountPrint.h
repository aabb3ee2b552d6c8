#pragma once
// "인쇄": the period and the choice of the cash book's three reports.

#include "sales/cashbook/accountreports.h"

#include <QDialog>
#include <functional>

class DateEdit;
class QPushButton;
class QRadioButton;

class TFrmAccountPrint : public QDialog {
    Q_OBJECT
public:
    TFrmAccountPrint(CashBook& book, const QString& from, const QString& to, QWidget* parent = nullptr);

    DateEdit* dtStart = nullptr;
    DateEdit* dtEnd = nullptr;
    QRadioButton* rbCashBook = nullptr; // "현금 출납부"
    QRadioButton* rbSums = nullptr; // "계정별 합계"
    QRadioButton* rbLedger = nullptr; // "계정별 원장"
    QPushButton* btnPrint = nullptr; // "출력"
    QPushButton* btnCancel = nullptr; // "취소"

    void btnPrintClick();

private:
    CashBook& m_book;
};
