/*
 * The cash book window: a period chosen with two date fields is listed in a seven-column grid with
 * running balances, and the period's totals appear below it. Requery reloads m_rows from
 * CashBook::List; the grid mirrors m_rows row by row, so the handlers index m_rows by grid row.
 * Each button or key either opens a child dialog or calls the book, then relists while keeping the
 * selected entry if it is still shown. Changing the end date relists at once; a changed start date
 * takes effect only through the search button or a later relist.
 */
#include "sales/cashbook/uAccount.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "reports/uAnalyze.h"
#include "sales/cashbook/recomputeprogress.h"
#include "sales/cashbook/uAcDelete.h"
#include "sales/cashbook/uAccountEdit.h"
#include "sales/cashbook/uAccountInPut.h"
#include "sales/cashbook/uAccountPrint.h"
#include "sales/cashbook/uGaejung.h"
#include "widgets/dateedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Used for both the grid headers and the saved report's column captions, so the two keep the same
// column order.
const char* const Captions[] = { "월일", "코드", "계정명", "출납 내용", "수입 금액", "지출 금액", "잔 액" };

} // namespace

TFrmAccount::TFrmAccount(TDm& dm, QWidget* parent, const QDate& today)
    : QDialog(parent)
    , m_dm(dm)
    , m_book(dm.database())
{
    setObjectName(QStringLiteral("FrmAccount"));
    setWindowTitle(QStringLiteral("금전출납부"));
    resize(900, 600);
    // WeekOf gives the Monday-to-Sunday week that holds today, which becomes the opening period.
    const auto week = WeekOf(today);
    dtStart = new DateEdit(this);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setDateOrEmpty(week.first);
    dtEnd = new DateEdit(this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    dtEnd->setDateOrEmpty(week.second);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, no button becomes the dialog's default, so Return reaches
        // keyPressEvent and opens the edit dialog.
        b->setAutoDefault(false);
        return b;
    };
    btnInsert = button("btnInsert", "추가");
    btnEdit = button("btnEdit", "수정");
    btnDelete = button("btnDelete", "삭제");
    btnTerm = button("btnTerm", "검색");
    btnGaejung = button("btnGaejung", "계정");
    btnReFresh = button("btnReFresh", "고침");
    btnPrint = button("btnPrint", "출력");
    btnAcDelete = button("btnAcDelete", "삭제");
    btnAcDelete->setToolTip(QStringLiteral("기간 자료 삭제"));
    FlatSpeedButton1 = button("FlatSpeedButton1", "저장");
    btnQuit = button("btnQuit", "닫기");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("기간"), this));
    top->addWidget(dtStart);
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(dtEnd);
    for (QPushButton* b : { btnTerm, btnInsert, btnEdit, btnDelete, btnGaejung, btnReFresh, btnPrint,
             btnAcDelete, FlatSpeedButton1, btnQuit })
        top->addWidget(b);
    top->addStretch();

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(7);
    QStringList heads;
    for (const char* c : Captions)
        heads << QString::fromUtf8(c);
    Grid->setHorizontalHeaderLabels(heads);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    // Column 3, the entry text, takes whatever width is left over.
    Grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    auto amount = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    edtInSum = amount("edtInSum");
    edtOutSum = amount("edtOutSum");
    edtDiff = amount("edtDiff");
    auto* totals = new QGroupBox(QStringLiteral("기간 입출금 합계"), this);
    auto* tl = new QHBoxLayout(totals);
    tl->addWidget(new QLabel(QStringLiteral("수입"), totals));
    tl->addWidget(edtInSum);
    tl->addWidget(new QLabel(QStringLiteral("지출"), totals));
    tl->addWidget(edtOutSum);
    tl->addWidget(new QLabel(QStringLiteral("차액"), totals));
    tl->addWidget(edtDiff);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addWidget(totals);

    connect(btnInsert, &QPushButton::clicked, this, &TFrmAccount::btnInsertClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFrmAccount::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmAccount::btnDeleteClick);
    connect(btnTerm, &QPushButton::clicked, this, &TFrmAccount::Requery);
    connect(btnGaejung, &QPushButton::clicked, this, &TFrmAccount::btnGaejungClick);
    connect(btnReFresh, &QPushButton::clicked, this, &TFrmAccount::btnReFreshClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmAccount::btnPrintClick);
    connect(btnAcDelete, &QPushButton::clicked, this, &TFrmAccount::btnAcDeleteClick);
    connect(FlatSpeedButton1, &QPushButton::clicked, this, &TFrmAccount::FlatSpeedButton1Click);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    // Only the end date is connected, so picking a start date alone does not relist.
    connect(dtEnd, &QDateEdit::dateChanged, this, [this] { Requery(); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TFrmAccount::btnEditClick);
    Requery();
}

qint64 TFrmAccount::currentNum() const
{
    const int row = Grid->currentRow();
    // Returns 0 when no row is selected or the grid is out of step with m_rows; btnDeleteClick
    // treats 0 as no entry.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].num : 0;
}

void TFrmAccount::Requery()
{
    // The selection is read before m_rows is replaced, so the same entry can be found again in the
    // new list.
    const qint64 keep = currentNum();
    try {
        m_rows = m_book.List(dtStart->dateText(), dtEnd->dateText());
    } catch (const DbError& e) {
        ShowError(e.message());
        // After a failed query the grid is emptied instead of showing rows from the old period.
        m_rows.clear();
    }
    Grid->setRowCount(int(m_rows.size()));
    qint64 in = 0, out = 0;
    // The first row is the fallback, so a deleted or out-of-period entry leaves the cursor on row
    // 0; an empty list selects nothing.
    int currentRow = m_rows.empty() ? -1 : 0;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const AccountEntry& e = m_rows[r];
        const QString texts[] = { e.date, e.code, e.name, e.text, AmountText(e.inPay), AmountText(e.outPay),
            AmountText(e.balance) };
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Columns 4 to 6 hold amounts and are right-aligned.
            if (c >= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, c, item);
        }
        in += e.inPay;
        out += e.outPay;
        if (e.num == keep)
            currentRow = r;
    }
    if (currentRow >= 0)
        Grid->setCurrentCell(currentRow, 0);
    edtInSum->setText(AmountText(in));
    edtOutSum->setText(AmountText(out));
    edtDiff->setText(AmountText(in - out));
}

void TFrmAccount::btnInsertClick()
{
    TFrmAccountInPut dialog(m_book, this);
    dialog.exec();
    // The grid is relisted even after a cancel, because entries posted with "계속F8" are stored and
    // balanced when the dialog closes.
    Requery();
}

void TFrmAccount::btnEditClick()
{
    const int row = Grid->currentRow();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    TFrmAccountEdit dialog(m_book, m_rows[row], this);
    dialog.exec();
    Requery();
}

void TFrmAccount::btnDeleteClick()
{
    const qint64 num = currentNum();
    if (num == 0)
        return;
    if (!AskYesNoDefaultNo(QStringLiteral("출납내용을 삭제합니다.\r\r정말로 삭제 할까요?"), MsgKind::Warning))
        return;
    try {
        RecomputeProgress bar(this);
        // Remove moves the later balances while the bar shows progress. The grid is relisted
        // whether or not a DbError occurred.
        m_book.Remove(num, bar.callback());
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    Requery();
}

void TFrmAccount::btnGaejungClick()
{
    TFrmGaejung window(m_dm, this);
    window.exec();
    Requery();
}

void TFrmAccount::btnReFreshClick()
{
    try {
        RecomputeProgress bar(this);
        // The bar's callback decides whether the recompute runs to the end. The result is not
        // checked, so a stopped run simply relists the book as it stands.
        m_book.Recompute(bar.callback());
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    Requery();
}

void TFrmAccount::btnPrintClick()
{
    // The print dialog starts from the listed period; it only reads, so no relist follows.
    TFrmAccountPrint dialog(m_book, dtStart->dateText(), dtEnd->dateText(), this);
    dialog.exec();
}

void TFrmAccount::btnAcDeleteClick()
{
    TFrmAcDelete dialog(m_book, this);
    dialog.exec();
    Requery();
}

// Exports exactly the rows in m_rows. The amount columns (c >= 4) are flagged and given the number
// format shown, in the grid's column order.
ReportTable TFrmAccount::listedTable() const
{
    ReportTable t;
    const char* fields[]
        = { "GDate", "GaejungCode", "GaejungName", "InOutText", "Inpay", "Outpay", "Janpay" };
    for (int c = 0; c < 7; ++c)
        t.columns.push_back({ QString::fromLatin1(fields[c]), QString::fromUtf8(Captions[c]), c >= 4,
            QStringLiteral(",0;-,0") });
    for (const AccountEntry& e : m_rows)
        t.rows.push_back({ e.date, e.code, e.name, e.text, e.inPay, e.outPay, e.balance });
    return t;
}

void TFrmAccount::FlatSpeedButton1Click()
{
    SaveReportTable(this, listedTable(), windowTitle());
}

// Insert, Return or Enter, and Delete act like the add, edit and delete buttons; all other keys
// keep QDialog's handling.
void TFrmAccount::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        btnInsertClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnEditClick();
        return;
    case Qt::Key_Delete:
        btnDeleteClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void OpenAccount(QWidget* owner)
{
    // With no data module, no window opens.
    if (!Dm)
        return;
    TFrmAccount window(*Dm, owner);
    window.exec();
}
