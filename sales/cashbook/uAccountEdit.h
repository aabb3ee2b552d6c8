#pragma once
// "출납 수정": changes one cash-book entry and recomputes the balances.

#include "sales/cashbook/accountform.h"

class QProgressBar;
class QPushButton;

class TFrmAccountEdit : public AccountEntryForm {
    Q_OBJECT
public:
    TFrmAccountEdit(CashBook& book, const AccountEntry& entry, QWidget* parent = nullptr);

    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnSave = nullptr; // "저장"
    QPushButton* btnCancel = nullptr; // "취 소"

    void btnSaveClick();

private:
    qint64 m_num;
};
