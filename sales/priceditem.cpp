/*
 * Builds the boxes and button row shared by the sales dialogs, and the entry dialog of the priced
 * catalogs. PricedItemInput binds the code and name boxes to the fields named in PricedItemFields
 * but handles the price itself. showEvent fills the price box from the stored price, the event
 * filter strips its separators on entry, and btnOkClick parses the box and writes the value after
 * the bound fields, before posting.
 */
#include "sales/priceditem.h"

#include "common/prompt.h"
#include "sales/money.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

void DropSeparatorsOnFocus(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn)
        return;
    // setText runs only when a comma is present, so a box without one is left untouched.
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->text().contains(QLatin1Char(',')))
        box->setText(box->text().remove(QLatin1Char(',')));
}

QLineEdit* NewBox(QWidget* parent, const char* objectName, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(objectName));
    if (readOnly) {
        e->setReadOnly(true);
        // NoFocus, on top of read-only, keeps Tab and the focus moves off the box.
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

OkCancelRow NewOkCancel(QDialog* dialog)
{
    OkCancelRow r;
    r.ok = new QPushButton(QStringLiteral("적용"), dialog);
    r.ok->setObjectName(QStringLiteral("btnOk"));
    r.cancel = new QPushButton(QStringLiteral("취소"), dialog);
    r.cancel->setObjectName(QStringLiteral("btnCancel"));
    r.ok->setAutoDefault(false);
    r.cancel->setAutoDefault(false);
    // Only Cancel is wired here; connecting OK is left to the caller.
    QObject::connect(r.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    r.row = new QHBoxLayout;
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    return r;
}

PricedItemInput::PricedItemInput(Dataset* dataset, const PricedItemFields& fields, QWidget* parent)
    : EntryDialog(parent)
    , m_fields(fields)
{
    edtCode = NewBox(this, "edtCode", true);
    edtName = NewBox(this, "edtName");
    edtPay = NewBox(this, "edtPay");
    const OkCancelRow buttons = NewOkCancel(this);
    btnOk = buttons.ok;
    btnCancel = buttons.cancel;
    connect(btnOk, &QPushButton::clicked, this, &PricedItemInput::btnOkClick);

    auto* form = new QFormLayout;
    form->addRow(fields.codeCaption, edtCode);
    form->addRow(fields.nameCaption, edtName);
    form->addRow(fields.priceCaption, edtPay);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    setDataset(dataset);
    bindField(edtCode, fields.codeField);
    bindField(edtName, fields.nameField);
    // The price box is not bound; the filter is installed so that eventFilter sees its focus
    // events.
    edtPay->installEventFilter(this);
}

void PricedItemInput::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    // The box is filled only while it is empty, so text already in it on a later show is kept; a
    // stored 12000.0 shows as "12,000".
    if (Dataset* set = dataset(); set && edtPay->text().isEmpty())
        edtPay->setText(WholeText(std::llround(set->asFloat(m_fields.priceField))));
    edtName->setFocus();
}

bool PricedItemInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPay)
        DropSeparatorsOnFocus(watched, event);
    return EntryDialog::eventFilter(watched, event);
}

void PricedItemInput::btnOkClick()
{
    const WholeParse pay
        = ParseWhole(edtPay->text(), m_fields.priceCaption.simplified().remove(QLatin1Char(' ')));
    QString error = pay.error;
    // ParseWhole accepts a leading "-", so negative prices are refused here.
    if (pay.value && *pay.value < 0)
        error = QStringLiteral("금액에 음수는 입력할 수 없습니다.");
    if (!error.isEmpty()) {
        ShowWarning(error);
        edtPay->setFocus();
        return;
    }
    try {
        writeFields();
        // The value is present whenever the error is empty, because ParseWhole returns either a
        // value or a message.
        dataset()->setValue(m_fields.priceField, *pay.value);
    } catch (const DbError& e) {
        // A failed write shows the database message and leaves the dialog open.
        ShowError(e.message());
        return;
    }
    postAndAccept();
}
