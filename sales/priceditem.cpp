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
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->text().contains(QLatin1Char(',')))
        box->setText(box->text().remove(QLatin1Char(',')));
}

PricedItemInput::PricedItemInput(Dataset* dataset, const PricedItemFields& fields, QWidget* parent)
    : EntryDialog(parent)
    , m_fields(fields)
{
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtCode = edit("edtCode");
    edtCode->setReadOnly(true);
    edtCode->setFocusPolicy(Qt::NoFocus);
    edtName = edit("edtName");
    edtPay = edit("edtPay");
    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &PricedItemInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(fields.codeCaption, edtCode);
    form->addRow(fields.nameCaption, edtName);
    form->addRow(fields.priceCaption, edtPay);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setDataset(dataset);
    bindField(edtCode, fields.codeField);
    bindField(edtName, fields.nameField);
    edtPay->installEventFilter(this);
}

void PricedItemInput::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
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
    if (pay.value && *pay.value < 0)
        error = QStringLiteral("금액에 음수는 입력할 수 없습니다.");
    if (!error.isEmpty()) {
        ShowWarning(error);
        edtPay->setFocus();
        return;
    }
    try {
        writeFields();
        dataset()->setValue(m_fields.priceField, *pay.value);
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    postAndAccept();
}
