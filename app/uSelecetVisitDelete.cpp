/*
 * Builds the period dialog for the clear-data commands: a group box with two empty date boxes,
 * plus Apply and Cancel buttons. Apply hands both boxes to CheckPeriod and accepts only when it
 * returns true, while Cancel rejects at once. After acceptance a caller reads the chosen period
 * through startDateText and endDateText. The constructor publishes the dialog in the global
 * FrmSelecetVisitDelete and the destructor withdraws it.
 */
#include "app/uSelecetVisitDelete.h"

#include "app/uSelectDate.h"
#include "widgets/dateedit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSelecetVisitDelete* FrmSelecetVisitDelete = nullptr;

TFrmSelecetVisitDelete::TFrmSelecetVisitDelete(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelecetVisitDelete"));
    setWindowTitle(QStringLiteral("자료 삭제 "));

    gbPeriod = new QGroupBox(QStringLiteral("기간 선택"), this);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    StartDate = new DateEdit(gbPeriod);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    // The box is cleared rather than given a default, so the user must type both dates before
    // CheckPeriod lets the delete go ahead.
    StartDate->clear();
    EndDate = new DateEdit(gbPeriod);
    EndDate->setObjectName(QStringLiteral("EndDate"));
    EndDate->clear();
    auto* form = new QFormLayout(gbPeriod);
    form->addRow(QStringLiteral("시작일"), StartDate);
    form->addRow(QStringLiteral("종료일"), EndDate);

    btnApply = new QPushButton(QStringLiteral("적용"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Enter presses Apply, which still runs the period check.
    btnApply->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnApply, &QPushButton::clicked, this, &TFrmSelecetVisitDelete::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbPeriod);
    layout->addLayout(buttons);

    FrmSelecetVisitDelete = this;
}

TFrmSelecetVisitDelete::~TFrmSelecetVisitDelete()
{
    // The global is cleared only while it still points here, so destroying an older dialog never
    // wipes out the pointer to a newer one.
    if (FrmSelecetVisitDelete == this)
        FrmSelecetVisitDelete = nullptr;
}

QString TFrmSelecetVisitDelete::startDateText() const
{
    return StartDate->dateText();
}

QString TFrmSelecetVisitDelete::endDateText() const
{
    return EndDate->dateText();
}

// A delete over an open or reversed period would reach rows nobody meant, so
// an empty box or a start after the end is refused here and the dialog stays.
void TFrmSelecetVisitDelete::btnApplyClick()
{
    if (CheckPeriod(StartDate, EndDate))
        accept();
}
