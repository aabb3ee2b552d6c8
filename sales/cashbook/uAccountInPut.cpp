/*
 * Enters new cash-book entries with AccountEntryForm's fields. btnNextClick writes each entry with
 * Post, which leaves its balance unset, and counts it in m_posted. btnSaveClick writes with Save
 * and its own recompute, then clears the count. done() recomputes once whenever the count is
 * nonzero, so accept, reject and Escape all leave posted entries balanced. F8 and F9 act like the
 * two buttons. Return, Enter or Down in an amount field move focus to the continue button.
 */
#include "sales/cashbook/uAccountInPut.h"

#include "common/prompt.h"
#include "sales/cashbook/recomputeprogress.h"
#include "widgets/dateedit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TFrmAccountInPut::TFrmAccountInPut(CashBook& book, QWidget* parent)
    : AccountEntryForm(book, parent)
{
    setObjectName(QStringLiteral("FrmAccountInPut"));
    setWindowTitle(QStringLiteral("출납"));
    btnNext = new QPushButton(QStringLiteral("계속F8"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnSave = new QPushButton(QStringLiteral("저장F9"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("취 소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { btnNext, btnSave, btnCancel }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layoutWith(buttons);
    connect(btnNext, &QPushButton::clicked, this, &TFrmAccountInPut::btnNextClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmAccountInPut::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The date is set once and startNext leaves it alone, so a run of entries keeps the same date.
    dtDate->setDateOrEmpty(QDate::currentDate());
    startNext();
}

void TFrmAccountInPut::startNext()
{
    edtCode->clear();
    edtName->clear();
    edtText->clear();
    edtInPay->clear();
    edtOutPay->clear();
    edtCode->setFocus();
}

// Each time the code field is left, both amounts reset to 0 after takeAccount, so changing the
// code also clears amounts typed earlier.
void TFrmAccountInPut::codeLeft()
{
    takeAccount();
    edtInPay->setText(QStringLiteral("0"));
    edtOutPay->setText(QStringLiteral("0"));
}

bool TFrmAccountInPut::valid()
{
    if (dtDate->isEmpty()) {
        ShowWarning(QStringLiteral("날짜를 입력하세요."));
        dtDate->setFocus();
        return false;
    }
    return true;
}

void TFrmAccountInPut::btnNextClick()
{
    if (!valid())
        return;
    try {
        m_book.Post(entry());
        // The count rises only after Post succeeds, so a failed post alone causes no recompute on
        // close.
        ++m_posted;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    startNext();
}

void TFrmAccountInPut::btnSaveClick()
{
    if (!valid())
        return;
    try {
        RecomputeProgress bar(this);
        m_book.Save(entry(), bar.callback());
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Cleared before accept, because Save has already recomputed and done() should not run a
    // second recompute.
    m_posted = 0;
    accept();
}

void TFrmAccountInPut::done(int result)
{
    // Entries posted with "계속F8" are balanced whichever way the dialog closes.
    if (m_posted > 0) {
        try {
            RecomputeProgress bar(this);
            m_book.Recompute(bar.callback());
        } catch (const DbError& e) {
            ShowError(e.message());
        }
        // Cleared even after a failed recompute, so the dialog closes without trying again.
        m_posted = 0;
    }
    AccountEntryForm::done(result);
}

bool TFrmAccountInPut::amountKey(int key)
{
    QWidget* focus = focusWidget();
    // Keys in any other widget fall through to the base form's handling.
    if (focus != edtInPay && focus != edtOutPay)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Finishing an amount leads to "계속F8", not to save, so the next entry follows with one
        // key.
        btnNext->setFocus();
        return true;
    case Qt::Key_Up:
        edtText->setFocus();
        return true;
    default:
        return false;
    }
}

void TFrmAccountInPut::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F8) {
        btnNextClick();
        return;
    }
    if (event->key() == Qt::Key_F9) {
        btnSaveClick();
        return;
    }
    AccountEntryForm::keyPressEvent(event);
}
