#pragma once
// "출납": new cash-book entries. "계속F8" posts the entry and starts the next
// one; "저장F9" saves it and recomputes the balances; "취 소" drops the entry
// being typed. Entries posted with "계속F8" get their balances when the
// dialog closes, whichever way it closes.

#include "sales/cashbook/accountform.h"

class QPushButton;

class TFrmAccountInPut : public AccountEntryForm {
    Q_OBJECT
public:
    TFrmAccountInPut(CashBook& book, QWidget* parent = nullptr);

    QPushButton* btnNext = nullptr; // "계속F8"
    QPushButton* btnSave = nullptr; // "저장F9"
    QPushButton* btnCancel = nullptr; // "취 소"

    void btnNextClick();
    void btnSaveClick();
    // Entries posted with "계속F8" so far.
    int postedCount() const { return m_posted; }

    void done(int result) override;

protected:
    bool amountKey(int key) override;
    void codeLeft() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool valid();
    void startNext();
    int m_posted = 0;
};
