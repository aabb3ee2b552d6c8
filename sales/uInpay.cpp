/*
 * Builds the receivable payment window for one member and posts the payment on "적용". The member
 * number and name are filled in at construction, and the date starts at the given clock's today.
 * The content box is capped by DbInout's SangPumName field definition, the amount starts at "0",
 * and the payment kinds come from PayKind::all(). btnOkClick parses the amount as a whole number
 * and builds a PaymentDraft. It posts the draft through SalesService and keeps the returned number
 * for savedNo().
 */
#include "sales/uInpay.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "programs/registration.h"
#include "sales/money.h"
#include "sales/priceditem.h"
#include "sales/salesservice.h"
#include "widgets/dateedit.h"
#include "widgets/fieldlimit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmInpay* FrmInpay = nullptr;

TFrmInpay::TFrmInpay(TDm& dm, const QString& gono, const QString& name, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
    , m_gono(gono)
{
    setObjectName(QStringLiteral("FrmInpay"));
    setWindowTitle(QStringLiteral("미수금 입금"));
    edtGono = NewBox(this, "edtGono", true);
    edtName = NewBox(this, "edtName", true);
    edtGono->setText(gono);
    edtName->setText(name);
    dtGDate = new DateEdit(this);
    dtGDate->setObjectName(QStringLiteral("dtGDate"));
    // Today comes from the Clock passed in, not from the system, so the starting date follows
    // whatever clock the caller supplies.
    dtGDate->setDateOrEmpty(clock.today());
    edtContent = NewBox(this, "edtContent");
    LimitBoxToField(edtContent, dm.DbInout->fieldDef(QStringLiteral("SangPumName")));
    edtInPay = NewBox(this, "edtInPay");
    // Starting at "0" means an untouched amount box still parses as a whole number.
    edtInPay->setText(QStringLiteral("0"));
    edtInPay->installEventFilter(this);
    cbPayGubun = new QComboBox(this);
    cbPayGubun->setObjectName(QStringLiteral("cbPayGubun"));
    cbPayGubun->addItems(PayKind::all());
    const OkCancelRow okCancel = NewOkCancel(this);
    btnOk = okCancel.ok;
    btnCancel = okCancel.cancel;
    connect(btnOk, &QPushButton::clicked, this, &TFrmInpay::btnOkClick);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("회원번호"), edtGono);
    form->addRow(QStringLiteral("회원성명"), edtName);
    form->addRow(QStringLiteral("입금일"), dtGDate);
    form->addRow(QStringLiteral("내용"), edtContent);
    form->addRow(QStringLiteral("금액"), edtInPay);
    form->addRow(QStringLiteral("입금구분"), cbPayGubun);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel.row);
}

void TFrmInpay::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    // Runs after the base showEvent, so focus lands on "내용" rather than the first box.
    edtContent->setFocus();
}

bool TFrmInpay::eventFilter(QObject* watched, QEvent* event)
{
    // Every watched event goes through DropSeparatorsOnFocus first. The result is always the base
    // filter's, so this step never consumes an event.
    DropSeparatorsOnFocus(watched, event);
    return EntryDialog::eventFilter(watched, event);
}

void TFrmInpay::btnOkClick()
{
    const WholeParse amount = ParseWhole(edtInPay->text(), QStringLiteral("금액"));
    // ParseWhole yields either a value or an error text naming "금액"; no value means refusal, and
    // focus returns to the box to be corrected.
    if (!amount.value) {
        ShowWarning(amount.error);
        edtInPay->setFocus();
        return;
    }
    // The member number is the one given at construction (m_gono), not whatever edtGono shows.
    PaymentDraft p { m_gono, dtGDate->dateText(), edtContent->text(), *amount.value,
        cbPayGubun->currentText() };
    try {
        m_savedNo = SalesService(m_dm.database(), m_clock).postPayment(p);
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Reached only after postPayment returns.
    accept();
}
