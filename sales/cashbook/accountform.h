#pragma once
// What the cash book's entry dialog ("출납") and edit dialog ("출납 수정")
// share: the boxes of one entry beside the chart of accounts, the code box
// that moves the list to the nearest code, and the keys that move between
// the boxes.

#include "sales/cashbook/cashbook.h"

#include <QDialog>

class DateEdit;
class QLineEdit;
class QTableWidget;

class AccountEntryForm : public QDialog {
    Q_OBJECT
public:
    AccountEntryForm(CashBook& book, QWidget* parent);

    DateEdit* dtDate = nullptr; // "월  일"
    QLineEdit* edtCode = nullptr; // "계정코드"
    QLineEdit* edtName = nullptr; // "계정명"
    QLineEdit* edtText = nullptr; // "내    용" / "입출금내용"
    QLineEdit* edtInPay = nullptr; // "수입금액"
    QLineEdit* edtOutPay = nullptr; // "지출금액"
    QTableWidget* lstAccounts = nullptr;

    // The entry in the boxes (amounts without separators, empty = 0).
    AccountEntry entry() const;
    void showEntry(const AccountEntry& e);
    // Copies the list's current account into the boxes.
    void takeAccount();
    // The amount box the current account's kind asks for.
    QLineEdit* amountBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter/Down in an amount box; F8 and F9 in the entry dialog.
    virtual bool amountKey(int key);
    virtual void codeLeft() { }
    void layoutWith(QLayout* buttons);
    CashBook& m_book;

private:
    void codeEdited(const QString& text);
    std::vector<AccountCode> m_accounts;
};

// Whole won typed with or without separators; empty is 0.
qint64 AmountOf(const QString& text);
QString AmountText(qint64 amount);
