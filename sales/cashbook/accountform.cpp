/*
 * Entry form for a cash-book line (date, account code with its name, text, income and expense
 * amounts) shown beside a table of the book's accounts loaded once at construction. Typing a code
 * moves the table selection to the nearest account, and Enter in the table or a double click
 * copies that account's code and name into the form. eventFilter walks focus from date to code,
 * table, text and then an amount box: income for an account marked "수입", expense otherwise.
 * Widgets are placed only by layoutWith, and entry and showEntry convert between the form and
 * AccountEntry.
 */
#include "sales/cashbook/accountform.h"

#include "data/schema.h"
#include "widgets/dateedit.h"
#include "widgets/fieldlimit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

// Keeps the digits and a minus only when it comes before any digit. So "-1,234" gives -1234,
// "12-3" gives 123, and text with no digits, or only "-", gives 0, as does a number beyond the
// qint64 range.
qint64 AmountOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() || (c == QLatin1Char('-') && digits.isEmpty()))
            digits += c;
    return digits.toLongLong();
}

QString AmountText(qint64 amount)
{
    // The English locale groups with commas, so 1234567 becomes "1,234,567", matching what
    // AmountOf reads back.
    return QLocale(QLocale::English).toString(amount);
}

AccountEntryForm::AccountEntryForm(CashBook& book, QWidget* parent)
    : QDialog(parent)
    , m_book(book)
{
    dtDate = new DateEdit(this);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->installEventFilter(this);
        return e;
    };
    edtCode = edit("edtCode");
    edtName = edit("edtName");
    edtName->setReadOnly(true);
    edtText = edit("edtText");
    edtInPay = edit("edtInPay");
    edtOutPay = edit("edtOutPay");
    // The code and text boxes are limited by the Account table's field definitions.
    const TableDef* account = Schema::table(QStringLiteral("Account"));
    LimitBoxToField(edtCode, account->field(QStringLiteral("GaejungCode")));
    LimitBoxToField(edtText, account->field(QStringLiteral("InOutText")));
    for (QLineEdit* e : { edtInPay, edtOutPay }) {
        // Accepts an optional leading minus followed by up to 18 digits or commas.
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,18}")), e));
        e->setAlignment(Qt::AlignRight);
    }
    dtDate->installEventFilter(this);

    lstAccounts = new QTableWidget(this);
    lstAccounts->setObjectName(QStringLiteral("lstAccounts"));
    lstAccounts->setColumnCount(3);
    lstAccounts->setHorizontalHeaderLabels(
        { QStringLiteral("계정코드"), QStringLiteral("계정명"), QStringLiteral("구분") });
    lstAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    lstAccounts->verticalHeader()->hide();
    lstAccounts->installEventFilter(this);
    // This copy is never refreshed, and its indexes must match the table rows, which takeAccount
    // and amountBox rely on.
    m_accounts = book.Accounts();
    lstAccounts->setRowCount(int(m_accounts.size()));
    for (int r = 0; r < int(m_accounts.size()); ++r) {
        lstAccounts->setItem(r, 0, new QTableWidgetItem(m_accounts[r].code));
        lstAccounts->setItem(r, 1, new QTableWidgetItem(m_accounts[r].name));
        lstAccounts->setItem(r, 2, new QTableWidgetItem(m_accounts[r].inOrOut));
    }
    if (!m_accounts.empty())
        lstAccounts->setCurrentCell(0, 0);
    connect(edtCode, &QLineEdit::textEdited, this, &AccountEntryForm::codeEdited);
    connect(lstAccounts, &QTableWidget::cellDoubleClicked, this, [this] {
        takeAccount();
        edtText->setFocus();
    });
}

void AccountEntryForm::layoutWith(QLayout* buttons)
{
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("월  일"), dtDate);
    form->addRow(QStringLiteral("계정코드"), edtCode);
    form->addRow(QStringLiteral("계정명"), edtName);
    form->addRow(QStringLiteral("내    용"), edtText);
    form->addRow(QStringLiteral("수입금액"), edtInPay);
    form->addRow(QStringLiteral("지출금액"), edtOutPay);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(lstAccounts, 1);
}

// Non-numeric text selects the first row. Otherwise the number is zero-padded to four digits and
// compared as a string, so typing "12" searches for "0012". The nearest match is found only when
// Accounts() lists codes in ascending order.
void AccountEntryForm::codeEdited(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        if (!m_accounts.empty())
            lstAccounts->setCurrentCell(0, 0);
        return;
    }
    const QString code = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    // The nearest code: the first at or after the typed one, else the last.
    int row = int(m_accounts.size()) - 1;
    for (int r = 0; r < int(m_accounts.size()); ++r)
        if (m_accounts[r].code >= code) {
            row = r;
            break;
        }
    // row is -1 only when there are no accounts, in which case the selection is left alone.
    if (row >= 0)
        lstAccounts->setCurrentCell(row, 0);
}

void AccountEntryForm::takeAccount()
{
    // With no selected row the form is left unchanged.
    const int row = lstAccounts->currentRow();
    if (row < 0 || row >= int(m_accounts.size()))
        return;
    SetBoxText(edtCode, m_accounts[row].code);
    edtName->setText(m_accounts[row].name);
}

QLineEdit* AccountEntryForm::amountBox() const
{
    const int row = lstAccounts->currentRow();
    // Only an account whose type is exactly "수입" takes the income box; no selection or any other
    // type gives the expense box.
    if (row >= 0 && row < int(m_accounts.size()) && m_accounts[row].inOrOut == QStringLiteral("수입"))
        return edtInPay;
    return edtOutPay;
}

AccountEntry AccountEntryForm::entry() const
{
    AccountEntry e;
    e.date = dtDate->dateText();
    e.code = edtCode->text().trimmed();
    e.name = edtName->text();
    e.text = edtText->text();
    // Amounts are parsed by AmountOf, so commas are ignored and an empty box reads as 0.
    e.inPay = AmountOf(edtInPay->text());
    e.outPay = AmountOf(edtOutPay->text());
    return e;
}

void AccountEntryForm::showEntry(const AccountEntry& e)
{
    dtDate->setDateText(e.date);
    SetBoxText(edtCode, e.code);
    edtName->setText(e.name);
    SetBoxText(edtText, e.text);
    edtInPay->setText(AmountText(e.inPay));
    edtOutPay->setText(AmountText(e.outPay));
    // Reselecting the table row nearest the shown code makes amountBox follow the displayed entry.
    codeEdited(e.code);
}

bool AccountEntryForm::amountKey(int key)
{
    Q_UNUSED(key);
    return false;
}

bool AccountEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the focus change go ahead after codeLeft runs.
    if (event->type() == QEvent::FocusOut && watched == edtCode) {
        codeLeft();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (amountKey(key))
        return true;
    // Enter in the table takes the selected account and moves on to the text, the same as a double
    // click.
    if (watched == lstAccounts && enter) {
        takeAccount();
        edtText->setFocus();
        return true;
    }
    if (watched == edtCode && enter) {
        lstAccounts->setFocus();
        return true;
    }
    // The target amount box depends on the table's current row, so the income or expense box is
    // chosen by the account's type.
    if (watched == edtText && (enter || key == Qt::Key_Down)) {
        amountBox()->setFocus();
        return true;
    }
    if (watched == edtText && key == Qt::Key_Up) {
        edtCode->setFocus();
        return true;
    }
    if (watched == dtDate && (enter || key == Qt::Key_Down)) {
        edtCode->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
