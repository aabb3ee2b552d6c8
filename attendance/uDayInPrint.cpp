/*
 * Confirms one day-ticket sale. The fields start from the draft, and leaving the persons box
 * recomputes the total. btnOkClick parses all three numbers, stores the sale through TicketService
 * and keeps the stored values in m_ticket for the caller to print. A failed parse or store leaves
 * the dialog open.
 */
#include "attendance/uDayInPrint.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "programs/registration.h"
#include "sales/money.h"
#include "sales/priceditem.h"
#include "widgets/fieldlimit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmDayInPrint* FrmDayInPrint = nullptr;

TFrmDayInPrint::TFrmDayInPrint(TDm& dm, const TicketDraft& ticket, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
    , m_ticket(ticket)
{
    setObjectName(QStringLiteral("FrmDayInPrint"));
    setWindowTitle(QStringLiteral("입장권 출력"));
    edtSangPumName = NewBox(this, "edtSangPumName");
    // The name box can't take more than the Inout2 column holds.
    LimitBoxToField(edtSangPumName, dm.DbInout2->fieldDef(QStringLiteral("SangPumName")));
    edtDanga = NewBox(this, "edtDanga");
    edtSu = NewBox(this, "edtSu");
    edtOutPay = NewBox(this, "edtOutPay");
    const OkCancelRow okCancel = NewOkCancel(this);
    btnOk = okCancel.ok;
    btnCancel = okCancel.cancel;
    connect(btnOk, &QPushButton::clicked, this, &TFrmDayInPrint::btnOkClick);
    connect(edtSu, &QLineEdit::editingFinished, this, &TFrmDayInPrint::edtSuExit);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("프로그램명"), edtSangPumName);
    form->addRow(QStringLiteral("금    액"), edtDanga);
    form->addRow(QStringLiteral("인 원 수"), edtSu);
    form->addRow(QStringLiteral("합계금액"), edtOutPay);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel.row);

    edtSangPumName->setText(m_ticket.sangPumName);
    edtDanga->setText(WholeText(m_ticket.danga));
    edtSu->setText(WholeText(m_ticket.su));
    edtOutPay->setText(WholeText(m_ticket.outPay));
    // The number boxes pass their events through eventFilter to DropSeparatorsOnFocus.
    for (QLineEdit* box : { edtDanga, edtSu, edtOutPay })
        box->installEventFilter(this);
}

void TFrmDayInPrint::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    edtSu->setFocus();
    // Selected so that typing a count replaces the current one.
    edtSu->selectAll();
}

bool TFrmDayInPrint::eventFilter(QObject* watched, QEvent* event)
{
    DropSeparatorsOnFocus(watched, event);
    return EntryDialog::eventFilter(watched, event);
}

void TFrmDayInPrint::edtSuExit()
{
    if (edtSu->text().trimmed().isEmpty())
        edtSu->setText(QStringLiteral("1"));
    const WholeParse price = ParseWhole(edtDanga->text(), QStringLiteral("금액"));
    const WholeParse persons = ParseWhole(edtSu->text(), QStringLiteral("인원수"));
    // Picks the failing parse, persons first. If persons parsed, price is checked; when both
    // parsed, bad holds a value and the code goes on.
    const WholeParse& bad = persons.value ? price : persons;
    if (!bad.value) {
        ShowWarning(bad.error);
        return;
    }
    // Price 5000 and 3 persons give 15000; on overflow the total box keeps its old text.
    if (!m_ticket.setPersons(*price.value, *persons.value)) {
        ShowWarning(QStringLiteral("합계금액은 12자리까지 입력할 수 있습니다."));
        return;
    }
    edtOutPay->setText(WholeText(m_ticket.outPay));
}

void TFrmDayInPrint::btnOkClick()
{
    // Works on a copy so that m_ticket changes only after the sale is stored.
    TicketDraft t = m_ticket;
    if (edtSu->text().trimmed().isEmpty())
        edtSu->setText(QStringLiteral("1"));
    const std::pair<QLineEdit*, QString> boxes[] = { { edtDanga, QStringLiteral("금액") },
        { edtSu, QStringLiteral("인원수") }, { edtOutPay, QStringLiteral("합계금액") } };
    qint64 values[3] = {};
    // The first box that doesn't parse gets the warning and the focus, and nothing is stored.
    for (int i = 0; i < 3; ++i) {
        const WholeParse p = ParseWhole(boxes[i].first->text(), boxes[i].second);
        if (!p.value) {
            ShowWarning(p.error);
            boxes[i].first->setFocus();
            return;
        }
        values[i] = *p.value;
    }
    t.sangPumName = edtSangPumName->text();
    t.danga = values[0];
    t.su = values[1];
    // The total is taken as typed, not recomputed from price and persons.
    t.outPay = values[2];
    try {
        // post throws InputError or DbError; either way nothing is stored and the dialog stays
        // open.
        m_savedNo = TicketService(m_dm.database(), m_clock).post(t);
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    m_ticket = t;
    accept();
}
