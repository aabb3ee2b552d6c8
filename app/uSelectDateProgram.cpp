/*
 * Builds the period-and-program dialog. It has two date boxes that open on the first and last day
 * of the current month, a grid bound to Dm->DbProgram that shows program code and name, and OK and
 * Cancel buttons. Both the OK button and Enter in the grid lead to btnOkClick, which accepts only
 * when CheckPeriod passes; Cancel rejects without a check. The global FrmSelectDateProgram points
 * at the dialog from the end of construction until its destructor runs.
 */
#include "app/uSelectDateProgram.h"

#include "app/uSelectDate.h"
#include "widgets/dateedit.h"
#include "widgets/dbgrid.h"
#include "data/dm.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSelectDateProgram* FrmSelectDateProgram = nullptr;

TFrmSelectDateProgram::TFrmSelectDateProgram(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectDateProgram"));
    setWindowTitle(QStringLiteral("기간설정"));
    resize(420, 360);

    const QDate today = QDate::currentDate();
    // Day 1 of the current month. Adding one month and subtracting one day gives that month's last
    // day: the 30th in a 30-day month, the 28th or 29th in February.
    const QDate first(today.year(), today.month(), 1);
    StartDate = new DateEdit(this);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    StartDate->setDateOrEmpty(first);
    EndDate = new DateEdit(this);
    EndDate->setObjectName(QStringLiteral("EndDate"));
    EndDate->setDateOrEmpty(first.addMonths(1).addDays(-1));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("시작일"), StartDate);
    form->addRow(QStringLiteral("종료일"), EndDate);

    ProgramGrid = new DbGrid(this);
    ProgramGrid->setObjectName(QStringLiteral("ProgramGrid"));
    // Without the data module or its program dataset the grid stays unbound, but the dialog is
    // still built and usable for the period.
    if (Dm && Dm->DbProgram) {
        ProgramGrid->setDataset(Dm->DbProgram, {QStringLiteral("ProgramCode"), QStringLiteral("ProgramName")});
        ProgramGrid->fitColumns();
    }

    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TFrmSelectDateProgram::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a grid row goes through the same period check as the OK button.
    connect(ProgramGrid, &DbGrid::enterPressed, this, &TFrmSelectDateProgram::btnOkClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ProgramGrid, 1);
    layout->addLayout(buttons);

    FrmSelectDateProgram = this;
}

TFrmSelectDateProgram::~TFrmSelectDateProgram()
{
    // Clears the global only if it still names this dialog, so a newer dialog that took it over is
    // not cut off.
    if (FrmSelectDateProgram == this)
        FrmSelectDateProgram = nullptr;
}

QString TFrmSelectDateProgram::startDateText() const
{
    return StartDate->dateText();
}

QString TFrmSelectDateProgram::endDateText() const
{
    return EndDate->dateText();
}

void TFrmSelectDateProgram::btnOkClick()
{
    // On a failed check the dialog stays open; CheckPeriod has already shown the warning.
    if (CheckPeriod(StartDate, EndDate))
        accept();
}
