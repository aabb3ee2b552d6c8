/*
 * A print dialog with a period preset from the caller's dates and a choice of three reports: cash
 * book, per-account totals and per-account ledger. Printing checks both dates, maps the checked
 * radio button to an AccountReportKind and a title, builds the document with AccountReport and
 * hands it to ShowPreview. A DbError is shown and keeps the dialog open; otherwise the dialog
 * closes with accept.
 */
#include "sales/cashbook/uAccountPrint.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "reports/uAnalyze.h"
#include "widgets/dateedit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmAccountPrint::TFrmAccountPrint(CashBook& book, const QString& from, const QString& to, QWidget* parent)
    : QDialog(parent)
    , m_book(book)
{
    setObjectName(QStringLiteral("FrmAccountPrint"));
    setWindowTitle(QStringLiteral("인쇄"));
    dtStart = new DateEdit(this);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setDateText(from);
    dtEnd = new DateEdit(this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    dtEnd->setDateText(to);
    auto* period = new QGroupBox(QStringLiteral("[기간 설정]"), this);
    auto* pl = new QHBoxLayout(period);
    pl->addWidget(dtStart);
    pl->addWidget(dtEnd);
    auto* choice = new QGroupBox(QStringLiteral("[출력물 선택]"), this);
    auto* cl = new QVBoxLayout(choice);
    rbCashBook = new QRadioButton(QStringLiteral("현금 출납부"), choice);
    rbSums = new QRadioButton(QStringLiteral("계정별 합계"), choice);
    rbLedger = new QRadioButton(QStringLiteral("계정별 원장"), choice);
    // The cash-book report starts checked, and it is also the fallback when neither of the other
    // two is checked.
    rbCashBook->setChecked(true);
    for (QRadioButton* r : { rbCashBook, rbSums, rbLedger })
        cl->addWidget(r);
    btnPrint = new QPushButton(QStringLiteral("출력"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(choice);
    layout->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmAccountPrint::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAccountPrint::btnPrintClick()
{
    const QString from = dtStart->dateText();
    const QString to = dtEnd->dateText();
    // Only the form of each date is checked here; a reversed period is not rejected as it is in
    // period deletion.
    if (!IsDateText(from) || !IsDateText(to)) {
        ShowWarning(QStringLiteral("기간을 설정하세요..."));
        return;
    }
    const AccountReportKind kind = rbSums->isChecked() ? AccountReportKind::AccountSums
        : rbLedger->isChecked()                        ? AccountReportKind::Ledger
                                                       : AccountReportKind::CashBook;
    // The title follows the chosen kind, in the same order as the radio buttons.
    const QString title = kind == AccountReportKind::CashBook ? QStringLiteral("현금출납부")
        : kind == AccountReportKind::AccountSums              ? QStringLiteral("계정별 합계")
                                                              : QStringLiteral("계정별 원장");
    try {
        auto doc = AccountReport(kind, m_book, from, to);
        ShowPreview(*doc, title, this);
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Reached only after the document was built and handed to the preview without a DbError.
    accept();
}
