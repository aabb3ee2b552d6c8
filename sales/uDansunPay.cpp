/*
 * Modal dialog that records one product sale for one member. The draft sale lives in `m_sale`:
 * choosing a product or leaving a price, quantity, total or paid box parses the boxes back into
 * it, and `showDraft` writes it out to every box. The unpaid amount is derived and never typed. OK
 * reads all four numeric boxes again into a copy of the draft and hands it to
 * `SalesService::postSale`; only a successful post stores its number in `m_savedNo` and closes the
 * dialog, so any refusal leaves it open.
 */
#include "sales/uDansunPay.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "programs/registration.h"
#include "sales/money.h"
#include "sales/priceditem.h"
#include "widgets/dateedit.h"
#include "widgets/dbgrid.h"
#include "widgets/fieldlimit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TFrmDansunPay* FrmDansunPay = nullptr;

TFrmDansunPay::TFrmDansunPay(
    TDm& dm, const QString& gono, const QString& name, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("FrmDansunPay"));
    setWindowTitle(QStringLiteral("고객 매출"));
    // The member number is kept in the draft as well as shown, so the posted sale uses the number
    // given by the caller.
    m_sale.gono = gono;

    edtGono = NewBox(this, "edtGono", true);
    edtName = NewBox(this, "edtName", true);
    edtGono->setText(gono);
    edtName->setText(name);
    dtGDate = new DateEdit(this);
    dtGDate->setObjectName(QStringLiteral("dtGDate"));
    dtGDate->setDateOrEmpty(m_clock.today());
    grdSangPum = new DbGrid(this);
    grdSangPum->setObjectName(QStringLiteral("grdSangPum"));
    grdSangPum->setDataset(
        dm.DbSangMast, { QStringLiteral("SangCode"), QStringLiteral("SangPumName"), QStringLiteral("Pay") });
    edtSangPumName = NewBox(this, "edtSangPumName");
    // Product name input is capped by the definition of the `SangPumName` column in `Inout`, where
    // the sale is written.
    LimitBoxToField(edtSangPumName, dm.DbInout->fieldDef(QStringLiteral("SangPumName")));
    edtDanga = NewBox(this, "edtDanga");
    edtSu = NewBox(this, "edtSu");
    edtOutPay = NewBox(this, "edtOutPay");
    edtInPay = NewBox(this, "edtInPay");
    cbPayGubun = new QComboBox(this);
    cbPayGubun->setObjectName(QStringLiteral("cbPayGubun"));
    cbPayGubun->addItems(PayKind::all());
    edtMiPay = NewBox(this, "edtMiPay", true);
    const OkCancelRow okCancel = NewOkCancel(this);
    btnOk = okCancel.ok;
    btnCancel = okCancel.cancel;

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("고객번호"), edtGono);
    head->addRow(QStringLiteral("고객명"), edtName);
    head->addRow(QStringLiteral("매출일"), dtGDate);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("상품명"), edtSangPumName);
    form->addRow(QStringLiteral("단  가"), edtDanga);
    form->addRow(QStringLiteral("수  량"), edtSu);
    form->addRow(QStringLiteral("합  계"), edtOutPay);
    auto* paid = new QHBoxLayout;
    paid->addWidget(edtInPay, 1);
    paid->addWidget(cbPayGubun);
    form->addRow(QStringLiteral("입금액"), paid);
    form->addRow(QStringLiteral("미수금"), edtMiPay);
    auto* left = new QVBoxLayout;
    left->addLayout(head);
    left->addWidget(new QLabel(QStringLiteral("상품을 선택한 후 엔터하세요"), this));
    left->addWidget(grdSangPum, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(form, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(okCancel.row);
    resize(640, 400);

    connect(grdSangPum, &DbGrid::enterPressed, this, &TFrmDansunPay::grdSangPumDblClick);
    // Leaving either the price or the quantity recomputes the whole draft from price × quantity.
    connect(edtDanga, &QLineEdit::editingFinished, this, &TFrmDansunPay::edtSuExit);
    connect(edtSu, &QLineEdit::editingFinished, this, &TFrmDansunPay::edtSuExit);
    // Leaving the paid amount or the total only recomputes the unpaid amount; a typed total is
    // kept, not replaced by price × quantity.
    connect(edtInPay, &QLineEdit::editingFinished, this, &TFrmDansunPay::edtInPayExit);
    connect(edtOutPay, &QLineEdit::editingFinished, this, &TFrmDansunPay::edtInPayExit);
    connect(btnOk, &QPushButton::clicked, this, &TFrmDansunPay::btnOkClick);
    // The filter removes thousands separators when a numeric box gets focus, so the raw digits are
    // edited, then `showDraft` formats them again.
    for (QLineEdit* box : { edtDanga, edtSu, edtOutPay, edtInPay })
        box->installEventFilter(this);
    // Fills the boxes from the still empty draft before any product is chosen.
    showDraft();
}

void TFrmDansunPay::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    // Focus starts on the product grid so that Enter picks the highlighted product straight away.
    grdSangPum->setFocus();
}

bool TFrmDansunPay::eventFilter(QObject* watched, QEvent* event)
{
    DropSeparatorsOnFocus(watched, event);
    return EntryDialog::eventFilter(watched, event);
}

void TFrmDansunPay::showDraft()
{
    edtSangPumName->setText(m_sale.sangPumName);
    edtDanga->setText(WholeText(m_sale.danga));
    edtSu->setText(WholeText(m_sale.su));
    edtOutPay->setText(WholeText(m_sale.outPay));
    edtInPay->setText(WholeText(m_sale.inPay));
    edtMiPay->setText(WholeText(m_sale.miPay()));
    // A payment kind missing from the list gives -1, which falls back to the first entry.
    cbPayGubun->setCurrentIndex(std::max(0, cbPayGubun->findText(m_sale.payGubun)));
}

// Returns the box as a whole number; on failure it warns, moves focus back to the box and returns
// no value, leaving the typed text in place for correction.
std::optional<qint64> TFrmDansunPay::read(QLineEdit* box, const QString& caption)
{
    const WholeParse p = ParseWhole(box->text(), caption);
    if (!p.value) {
        ShowWarning(p.error);
        box->setFocus();
    }
    return p.value;
}

void TFrmDansunPay::grdSangPumDblClick()
{
    Dataset* products = m_dm.DbSangMast;
    // Without a product row there is nothing to copy, and the draft stays as it is.
    if (!products || products->isEmpty())
        return;
    // The price is rounded to a whole amount; the tests show that choosing presets the paid amount
    // to one unit's price, e.g. 30,000.
    m_sale.chooseProduct(products->asString(QStringLiteral("SangCode")),
        products->asString(QStringLiteral("SangPumName")),
        std::llround(products->asFloat(QStringLiteral("Pay"))));
    showDraft();
    edtSu->setFocus();
    edtSu->selectAll();
}

void TFrmDansunPay::edtSuExit()
{
    // The price is checked before the quantity, so only the first bad box is reported.
    const auto price = read(edtDanga, QStringLiteral("단가"));
    if (!price)
        return;
    const auto qty = read(edtSu, QStringLiteral("수량"));
    if (!qty)
        return;
    // Refused when the product no longer fits in twelve digits; the tests show a success
    // presetting the paid amount to the new total, e.g. 2 × 30,000 gives 60,000 total and paid.
    if (!m_sale.setPriceAndQuantity(*price, *qty)) {
        ShowWarning(QStringLiteral("합계는 12자리까지 입력할 수 있습니다."));
        edtSu->setFocus();
        return;
    }
    showDraft();
}

void TFrmDansunPay::edtInPayExit()
{
    const auto total = read(edtOutPay, QStringLiteral("합계"));
    if (!total)
        return;
    const auto paid = read(edtInPay, QStringLiteral("입금액"));
    if (!paid)
        return;
    // Example: total 60,000 and paid 20,000 show 40,000 unpaid.
    m_sale.outPay = *total;
    m_sale.inPay = *paid;
    edtMiPay->setText(WholeText(m_sale.miPay()));
}

void TFrmDansunPay::btnOkClick()
{
    // Works on a copy so that a refused post leaves the draft as it was.
    SaleDraft s = m_sale;
    const std::pair<QLineEdit*, QString> boxes[]
        = { { edtDanga, QStringLiteral("단가") }, { edtSu, QStringLiteral("수량") },
              { edtOutPay, QStringLiteral("합계") }, { edtInPay, QStringLiteral("입금액") } };
    qint64 values[4] = {};
    // Stops at the first box that does not parse; `read` has already warned and focused it.
    for (int i = 0; i < 4; ++i) {
        const auto v = read(boxes[i].first, boxes[i].second);
        if (!v)
            return;
        values[i] = *v;
    }
    s.danga = values[0];
    s.su = values[1];
    s.outPay = values[2];
    s.inPay = values[3];
    s.sangPumName = edtSangPumName->text();
    s.payGubun = cbPayGubun->currentText();
    s.gdate = dtGDate->dateText();
    try {
        // `InputError` is shown as a warning and `DbError` as an error; in both cases `m_savedNo`
        // is not set and the dialog stays open.
        m_savedNo = SalesService(m_dm.database(), m_clock).postSale(s);
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    accept();
}
