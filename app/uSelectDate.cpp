/*
 * Holds the period check shared by the period dialogs, and the report period dialog. CheckPeriod
 * shows a warning and returns false on an empty box or on a start after the end. Each dialog calls
 * it from its confirm button and accepts only on true. TFrmSelectDate opens on the current
 * calendar month and registers itself in the global FrmSelectDate until it is destroyed.
 */
#include "app/uSelectDate.h"

#include "common/prompt.h"
#include "widgets/dateedit.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSelectDate* FrmSelectDate = nullptr;

bool CheckPeriod(const DateEdit* start, const DateEdit* end)
{
    // Emptiness is tested first so that the text comparison below only ever sees two real dates.
    if (start->isEmpty() || end->isEmpty()) {
        ShowWarning(QStringLiteral("기간을 입력하세요."));
        return false;
    }
    // The texts are "YYYY-MM-DD", so text order is date order.
    if (start->dateText() > end->dateText()) {
        ShowWarning(QStringLiteral("시작일이 종료일보다 늦습니다."));
        return false;
    }
    return true;
}

TFrmSelectDate::TFrmSelectDate(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectDate"));
    setWindowTitle(QStringLiteral("기간설정"));

    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);

    StartDate = new DateEdit(this);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    StartDate->setDateOrEmpty(first);
    EndDate = new DateEdit(this);
    EndDate->setObjectName(QStringLiteral("EndDate"));
    // The last day of the month is the first of the next month minus one day. For a February in a
    // leap year, the first of March minus one day gives the 29th.
    EndDate->setDateOrEmpty(first.addMonths(1).addDays(-1));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("시작일"), StartDate);
    form->addRow(QStringLiteral("종료일"), EndDate);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TFrmSelectDate::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    FrmSelectDate = this;
}

TFrmSelectDate::~TFrmSelectDate()
{
    // The global is cleared only if it still names this dialog, which keeps a newer dialog's
    // pointer intact.
    if (FrmSelectDate == this)
        FrmSelectDate = nullptr;
}

QString TFrmSelectDate::startDateText() const
{
    return StartDate->dateText();
}

QString TFrmSelectDate::endDateText() const
{
    return EndDate->dateText();
}

void TFrmSelectDate::btnOkClick()
{
    // On a refused period the warning has already been shown and the dialog stays open for
    // correction.
    if (CheckPeriod(StartDate, EndDate))
        accept();
}
