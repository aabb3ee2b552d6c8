/*
 * Edits one stored entry using AccountEntryForm's fields, with a progress bar and save and cancel
 * buttons added. The dialog keeps only the entry's number. Save reads the form back through
 * entry(), restores that number and calls CashBook::Update. A false result means the number is
 * gone; it is shown as a warning, but the dialog still closes. A DbError keeps the dialog open.
 */
#include "sales/cashbook/uAccountEdit.h"

#include "common/prompt.h"
#include "widgets/dateedit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrmAccountEdit::TFrmAccountEdit(CashBook& book, const AccountEntry& entry, QWidget* parent)
    : AccountEntryForm(book, parent)
    , m_num(entry.num)
{
    setObjectName(QStringLiteral("FrmAccountEdit"));
    setWindowTitle(QStringLiteral("출납 수정"));
    // The account code stays editable, so an entry can be moved to another account.
    edtCode->setReadOnly(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    btnSave = new QPushButton(QStringLiteral("저장"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("취 소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QVBoxLayout;
    bottom->addWidget(ProgressBar);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { btnSave, btnCancel }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    bottom->addLayout(buttons);
    layoutWith(bottom);
    connect(btnSave, &QPushButton::clicked, this, &TFrmAccountEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    showEntry(entry);
}

void TFrmAccountEdit::btnSaveClick()
{
    if (dtDate->isEmpty()) {
        ShowWarning(QStringLiteral("날짜를 입력하세요."));
        return;
    }
    AccountEntry e = entry();
    e.num = m_num;
    try {
        const bool found = m_book.Update(e, [this](qint64 done, qint64 total) {
            // Totals and counts are clamped to INT_MAX because QProgressBar takes int values.
            ProgressBar->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            ProgressBar->setValue(int(std::min<qint64>(done, INT_MAX)));
            // Repaints the bar but skips user input, so a click cannot start a second save during
            // the update; returning true never stops it.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
        if (!found)
            ShowWarning(QStringLiteral("수정할 자료가 없습니다."));
    } catch (const DbError& err) {
        ShowError(err.message());
        return;
    }
    accept();
}
