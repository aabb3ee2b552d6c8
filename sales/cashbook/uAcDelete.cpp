/*
 * Lets the user pick a period and deletes the cash book's entries in it. The two date fields start
 * empty. The delete button first checks both dates and their order, then asks for confirmation
 * with No as the default. It then calls CashBook::DeletePeriod with today's date and a progress
 * bar's callback. A DbError is shown and leaves the dialog open; a completed deletion closes it
 * with accept.
 */
#include "sales/cashbook/uAcDelete.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "sales/cashbook/recomputeprogress.h"
#include "widgets/dateedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmAcDelete::TFrmAcDelete(CashBook& book, QWidget* parent)
    : QDialog(parent)
    , m_book(book)
{
    setObjectName(QStringLiteral("FrmAcDelete"));
    setWindowTitle(QStringLiteral("기간 자료 삭제"));
    dtFrom = new DateEdit(this);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtTo = new DateEdit(this);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    // The user chooses the period to delete; nothing is preset.
    dtFrom->clear();
    dtTo->clear();
    btnDelete = new QPushButton(QStringLiteral("삭  제"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnCancel = new QPushButton(QStringLiteral("취  소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("에서"), dtFrom);
    form->addRow(QStringLiteral("까지"), dtTo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmAcDelete::btnDeleteClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAcDelete::btnDeleteClick()
{
    const QString from = dtFrom->dateText();
    const QString to = dtTo->dateText();
    // A reversed period is rejected here, before the confirmation is ever asked.
    if (!IsDateText(from) || !IsDateText(to) || from > to) {
        ShowWarning(QStringLiteral("기간을 정확히 선택하세요"));
        return;
    }
    if (!AskYesNoDefaultNo(QStringLiteral("선택한 기간의 자료를 삭제합니다.\r\r삭제 할까요?.")))
        return;
    try {
        RecomputeProgress bar(this);
        // Today's date goes in so that a period ending after today gets its carry-forward row
        // dated today, as periodDeletionAheadOfToday expects; the bar lives only for this call.
        m_book.DeletePeriod(from, to, QDate::currentDate(), bar.callback());
    } catch (const DbError& e) {
        ShowError(e.message());
        // After a failure the dialog stays open with the same dates, so the user can retry or
        // cancel.
        return;
    }
    accept();
}
