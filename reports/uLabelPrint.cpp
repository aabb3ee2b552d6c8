/*
 * Label dialog over an already opened mailing list: the user picks how many label positions to
 * skip, and printing builds label rows with a progress callback and shows them through
 * ShowPreview. The dialog holds the list by reference and closes it in its destructor, so the list
 * is closed when the window goes away.
 */
#include "reports/uLabelPrint.h"

#include "reports/labels.h"
#include "reports/uAnalyze.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmLabelPrint::TFrmLabelPrint(Query& list, QWidget* parent)
    : QDialog(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("FrmLabelPrint"));
    setWindowTitle(QStringLiteral("DM 라벨 출력"));
    resize(343, 223);
    edtSkip = new QSpinBox(this);
    edtSkip->setObjectName(QStringLiteral("edtSkip"));
    edtSkip->setRange(0, 9999);
    edtSkip->setValue(0);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    btnPrint = new QPushButton(QStringLiteral("출력"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* skip = new QHBoxLayout;
    skip->addWidget(new QLabel(QStringLiteral("라벨 공란수"), this));
    skip->addWidget(edtSkip);
    skip->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(skip);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
    layout->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmLabelPrint::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmLabelPrint::~TFrmLabelPrint()
{
    m_list.close();
}

void TFrmLabelPrint::btnPrintClick()
{
    const int skip = edtSkip->value();
    // The maximum is at least 1 so the bar stays valid when nothing is skipped. With skip 0 it
    // shows 0 of 1, and with skip 5 it is full at 5 of 5.
    ProgressBar2->setMaximum(std::max(1, skip));
    ProgressBar2->setValue(skip);
    // The maximum is the row count plus one, and each progress report sets done + 1, so with 200
    // rows a report of 200 done fills the bar at 201.
    ProgressBar1->setMaximum(m_list.rowCount() + 1);
    LabelDocument doc(
        BuildLabelRows(m_list, skip, [this](int done, int) { ProgressBar1->setValue(done + 1); }));
    ShowPreview(doc, windowTitle(), this);
}

void OpenLabelPrint(QWidget* owner, Query& list)
{
    // A closed or empty list opens nothing, and in that case the list is not closed.
    if (!list.isActive() || list.rowCount() == 0)
        return;
    TFrmLabelPrint window(list, owner);
    // Centers the dialog over the owner's geometry before it is shown.
    if (owner)
        window.move(owner->geometry().center() - window.rect().center());
    window.exec();
}
