/*
 * Builds the modal report window: a table over the data module's shared analyze query, a toolbar,
 * and two lists showing the conditions and the sort in force. It also provides free functions for
 * export, preview and opening the window. Every user change (a range from the condition dialog,
 * clearing conditions, a sort) updates ReportFilters or m_request and then rebuilds the result
 * through OpenReport, which keeps the header layout and current cell across the reopen. The column
 * layout is read from the INI file once, after the first successful open, and written back in done
 * while the query is still active. Mailing commands open a separate list in DmQuery and pass it to
 * a replaceable window, while save and print go through the replaceable ReportOutput callbacks.
 */
#include "reports/uAnalyze.h"

#include "common/appconfig.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/datasetmodel.h"
#include "data/displayformat.h"
#include "members/uGoInput.h"
#include "reports/exportwriters.h"
#include "reports/printlayer.h"
#include "reports/uFillter.h"
#include "reports/uLabelPrint.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Only the label window has a default, so the SMS and e-mail entries stay empty until assigned,
// and the constructor disables their commands while they are empty.
MailingWindows& ReportMailingWindows()
{
    // The function-local static is built once on first call, so assignments made through the
    // returned reference apply to every report window opened later.
    static MailingWindows windows { {}, {}, &OpenLabelPrint };
    return windows;
}

AnalyzeOutput& ReportOutput()
{
    // Both callbacks start empty, which makes SaveReportTable and ShowPreview fall back to the
    // file dialog and PreviewDocument.
    static AnalyzeOutput output;
    return output;
}

namespace {

// Decides for which report codes the mailing submenu is enabled: 101 through 105 and 108, so 104
// gives true and 106 gives false.
bool hasMemberMailing(int code)
{
    return (code >= 101 && code <= 105) || code == 108;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Turning autoDefault off keeps Return, pressed while a button has focus in this dialog, from
    // treating that button as the dialog's default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_statement is dereferenced without a check (refreshGrid, context menu), so the request code
// must be one FindReportStatement knows; OpenAnalyze checks that before constructing.
TFrmAnalyze::TFrmAnalyze(TDm& dm, const ReportRequest& request, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_query(*dm.QrAnalyze)
    , m_request(request)
    , m_statement(FindReportStatement(request.code))
{
    setObjectName(QStringLiteral("FrmAnalyze"));
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Whatever the caller's request held, the window starts unsorted and unfiltered. The sort is
    // set later by mnuSortClick, and conditions are taken from ReportFilters at each OpenReport.
    m_request.sortField.clear();
    m_request.conditions.clear();

    btnMessage = button(this, "btnMessage", QStringLiteral("메세지"));
    btnSave = button(this, "btnSave", QStringLiteral("저장"));
    btnPrint = button(this, "btnPrint", QStringLiteral("출력"));
    btnQuit = button(this, "btnQuit", QStringLiteral("닫기"));
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : { btnMessage, btnSave, btnPrint, btnQuit })
        bar->addWidget(b);
    bar->addSpacing(20);
    bar->addWidget(new QLabel(QStringLiteral("자료수:"), this));
    bar->addWidget(lblCount);
    bar->addSpacing(20);
    bar->addWidget(new QLabel(QStringLiteral("기  간 :"), this));
    bar->addWidget(lblPeriod);
    bar->addStretch();

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The model reads m_query, which is the data module's QrAnalyze, so whatever OpenReport loads
    // there is what the grid shows.
    m_model = new QueryModel(&m_query, this);
    Grid->setModel(m_model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setSectionsMovable(true);
    // A custom context menu lets the handler below enable the filter and sort items for the
    // current state just before popping up.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    lstFilter = new QListWidget(this);
    lstFilter->setObjectName(QStringLiteral("lstFilter"));
    lstSort = new QListWidget(this);
    lstSort->setObjectName(QStringLiteral("lstSort"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lstFilter, 1);
    bottom->addWidget(lstSort, 1);
    lstFilter->setMaximumHeight(90);
    lstSort->setMaximumHeight(90);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);

    PopupMenu = new QMenu(this);
    mnuFilter = PopupMenu->addAction(QStringLiteral("조건지정"), this, &TFrmAnalyze::mnuFilterClick);
    mnuClearFilter
        = PopupMenu->addAction(QStringLiteral("조건 해제"), this, &TFrmAnalyze::mnuClearFilterClick);
    mnuSort = PopupMenu->addMenu(QStringLiteral("자료정렬"));
    // Both sort directions share mnuSortClick, with the direction passed as the argument.
    mnuAsc = mnuSort->addAction(QStringLiteral("오름차순"), this, [this] { mnuSortClick(false); });
    mnuDesc = mnuSort->addAction(QStringLiteral("내림차순"), this, [this] { mnuSortClick(true); });
    PopupMenu->addSeparator();
    mnuHide = PopupMenu->addAction(QStringLiteral("선택필드 숨기기"), this, &TFrmAnalyze::mnuHideClick);
    mnuShowAll = PopupMenu->addAction(QStringLiteral("숨긴필드 보이기"), this, &TFrmAnalyze::mnuShowAllClick);
    PopupMenu->addSeparator();
    mnuMessage = PopupMenu->addMenu(QStringLiteral("메세지 발송"));
    mnuSms = mnuMessage->addAction(QStringLiteral("슈어엠 문자 보내기"), this, &TFrmAnalyze::btnMessageClick);
    mnuCroshot = mnuMessage->addAction(QStringLiteral("크로샷 메세지 보내기"));
    mnuEmail = mnuMessage->addAction(QStringLiteral("이메일 발송"), this, &TFrmAnalyze::mnuEmailClick);
    mnuLabel = mnuMessage->addAction(QStringLiteral("우편라벨 인쇄"), this, &TFrmAnalyze::mnuLabelClick);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The filter, clear and sort items need both an open result and a filterable statement.
        // Hide, show-all and the message submenu keep the state set in the constructor.
        const bool open = m_query.isActive();
        mnuFilter->setEnabled(open && m_statement->filterable);
        mnuClearFilter->setEnabled(open && m_statement->filterable);
        mnuSort->setEnabled(open && m_statement->filterable);
        PopupMenu->popup(Grid->viewport()->mapToGlobal(pos));
    });

    // The grid's key presses pass through eventFilter first, which lets Ctrl+Enter be caught
    // before the view moves the cursor.
    Grid->installEventFilter(this);
    connect(btnMessage, &QPushButton::clicked, this, &TFrmAnalyze::btnMessageClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmAnalyze::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmAnalyze::btnPrintClick);
    // Closing goes through reject and therefore through done, so the column layout is saved and
    // the shared query closed.
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);

    // What the mailing commands may do for this report.
    const int code = m_request.code;
    // The "메세지" button is also enabled for report 205 even though the submenu is not, and it runs
    // the SMS window via btnMessageClick.
    btnMessage->setEnabled(hasMemberMailing(code) || code == 205);
    mnuMessage->setEnabled(hasMemberMailing(code));
    const MailingWindows& mailing = ReportMailingWindows();
    // Each mailing command is enabled only when its window callback is set at the time this window
    // is built.
    mnuSms->setEnabled(static_cast<bool>(mailing.sms));
    mnuCroshot->setEnabled(false);
    mnuEmail->setEnabled(static_cast<bool>(mailing.email));
    mnuLabel->setEnabled(static_cast<bool>(mailing.labels));

    // The first open happens before exec, so a refused or failing request shows its message and
    // the window still opens, with an empty grid.
    OpenReport();
}

TFrmAnalyze::~TFrmAnalyze() = default;

QString TFrmAnalyze::layoutSection() const
{
    // The INI section is "A" plus the window title, so each report caption keeps its own layout,
    // and two reports with the same caption share one.
    return QStringLiteral("A") + windowTitle();
}

void TFrmAnalyze::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setWindowState(windowState() | Qt::WindowMaximized);
    lblPeriod->setText(m_request.startDate + QStringLiteral(" ~ ") + m_request.endDate);
}

// The header state is written only when a result is open and the INI file already exists, so this
// never creates the file. The query is closed here because QrAnalyze is shared with other windows.
void TFrmAnalyze::done(int result)
{
    if (m_query.isActive()) {
        if (QFile::exists(IniPath()))
            IniFile::writeString(IniPath(), layoutSection(), QStringLiteral("Layout"),
                QString::fromLatin1(Grid->horizontalHeader()->saveState().toBase64()));
        m_query.close();
    }
    QDialog::done(result);
}

void TFrmAnalyze::OpenReport()
{
    // Conditions go into a copy, so m_request keeps only the sort set by mnuSortClick while each
    // open gets the current ReportFilters.
    ReportRequest r = m_request;
    r.conditions = ReportFilters.Conditions();
    // Reloading the model resets the header, so its state is captured first. It is restored only
    // when a result was open before and after, which leaves the very first open to the INI layout
    // loaded in refreshGrid.
    const QByteArray state = Grid->horizontalHeader()->saveState();
    const bool wasOpen = m_query.isActive();
    const QModelIndex current = Grid->currentIndex();
    // Both error kinds are shown and swallowed, and the grid is refreshed regardless, showing
    // whatever state the query was left in.
    try {
        ::OpenReport(m_dm.database(), m_query, r);
    } catch (const ReportError& e) {
        ShowWarning(e.message());
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    if (wasOpen && m_query.isActive())
        Grid->horizontalHeader()->restoreState(state);
    refreshGrid();
    // The current cell comes back with its row clamped to the new last row. For example, a cursor
    // on row 40 with a condition leaving 25 rows ends on row 24.
    if (current.isValid() && m_query.rowCount() > 0)
        Grid->setCurrentIndex(
            m_model->index(std::min(current.row(), m_query.rowCount() - 1), current.column()));
}

void TFrmAnalyze::refreshGrid()
{
    QStringList captions;
    const QStringList fields = m_query.columnNames();
    for (const QString& f : fields)
        captions << ReportColumnCaption(*m_statement, f);
    m_model->setCaptions(captions);
    // The flag is set before reading, so a missing file or empty entry also counts as loaded and
    // later refreshes never reapply the saved layout over the user's changes.
    if (!m_layoutLoaded && m_query.isActive()) {
        m_layoutLoaded = true;
        if (QFile::exists(IniPath())) {
            const QString saved = IniFile::readString(IniPath(), layoutSection(), QStringLiteral("Layout"));
            if (!saved.isEmpty())
                Grid->horizontalHeader()->restoreState(QByteArray::fromBase64(saved.toLatin1()));
        }
    }
    // Statement-hidden columns are hidden after any layout restore, so a saved header state cannot
    // bring them back.
    for (int c = 0; c < fields.size(); ++c)
        if (ReportColumnHidden(*m_statement, fields[c]))
            Grid->setColumnHidden(c, true);
    // The count is shown with thousands separators, so 12345 rows read "12,345".
    lblCount->setText(FormatNumber(m_query.rowCount(), QStringLiteral("###,##0")));
}

// Shows one line per condition, "name  :  label", in ReportFilters order.
void TFrmAnalyze::rewriteFilterList()
{
    lstFilter->clear();
    for (int i = 0; i < ReportFilters.Count(); ++i)
        lstFilter->addItem(
            ReportFilters.Item(i).Name + QStringLiteral("  :  ") + ReportFilters.Item(i).FilterLabel);
}

// Opens the range dialog for the current column, prefilled with the current cell's display text.
// The lambda converts both ends with ConditionValue, skips the second when the first fails, and
// returns the error that keeps the dialog open.
void TFrmAnalyze::mnuFilterClick()
{
    const QModelIndex current = Grid->currentIndex();
    if (!m_query.isActive() || !m_statement->filterable || current.column() < 0)
        return;
    // A column past the name list gives an empty field name through value().
    const QString field = m_query.columnNames().value(current.column());
    const QString caption = ReportColumnCaption(*m_statement, field);
    QVariant from, to;
    QString fromText, toText;
    // The lambda captures from and to by reference, which is valid because exec runs the dialog to
    // completion inside this call.
    TFrmFillter dialog(
        caption, m_query.displayText(current.row(), current.column()),
        [&](const QString& a, const QString& b) {
            QString error;
            from = ConditionValue(*m_statement, field, a, &error);
            if (error.isEmpty())
                to = ConditionValue(*m_statement, field, b, &error);
            fromText = a.trimmed();
            toText = b.trimmed();
            return error;
        },
        this);
    if (dialog.exec() == QDialog::Accepted) {
        // Removing by caption before adding keeps at most one condition per column, so filtering a
        // column again replaces its range.
        ReportFilters.Remove(caption);
        ReportFilters.Add({ caption, field, from, to, FilterLabelOf(fromText, toText) });
    }
    // The list is rewritten and the report reopened even when the dialog was cancelled.
    rewriteFilterList();
    OpenReport();
}

bool TFrmAnalyze::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers must equal Ctrl exactly, so Ctrl+Shift+Enter passes through. Returning true
        // consumes the key so the view does not act on it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::ControlModifier && m_request.code == 101) {
            GridCtrlEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmAnalyze::GridCtrlEnter()
{
    const QModelIndex current = Grid->currentIndex();
    const int column = m_query.columnIndex(QStringLiteral("Gono"));
    // Nothing happens without a current cell, without a Gono column in this result, or without
    // DbGomast in the data module.
    if (!current.isValid() || column < 0 || !m_dm.DbGomast)
        return;
    const QString gono = m_query.value(current.row(), column).toString();
    try {
        // EditCurrentMember is given no member number, so positioning DbGomast here is what
        // chooses the member; a number not found ends without opening the editor.
        if (!m_dm.DbGomast->locate(QStringLiteral("Gono"), { gono }))
            return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    EditCurrentMember(this);
    // Reopening shows the edit. The Gono column index taken before still applies because the
    // statement is unchanged, and the search then follows the member to its new row.
    OpenReport();
    // Back on the member's row, wherever the change put it.
    for (int r = 0; r < m_query.rowCount(); ++r)
        if (m_query.value(r, column).toString() == gono) {
            Grid->setCurrentIndex(m_model->index(r, std::max(0, current.column())));
            break;
        }
}

// Only the conditions are cleared; the sort in m_request stays.
void TFrmAnalyze::mnuClearFilterClick()
{
    ReportFilters.Clear();
    rewriteFilterList();
    OpenReport();
}

// One sort field at a time: a new choice replaces the field, the direction and the single line in
// lstSort.
void TFrmAnalyze::mnuSortClick(bool descending)
{
    const QModelIndex current = Grid->currentIndex();
    if (!m_query.isActive() || !m_statement->filterable || current.column() < 0)
        return;
    const QString field = m_query.columnNames().value(current.column());
    lstSort->clear();
    lstSort->addItem((descending ? QStringLiteral("내림차순 정렬 : ") : QStringLiteral("오름차순 정렬 : "))
        + ReportColumnCaption(*m_statement, field));
    m_request.sortField = field;
    m_request.descending = descending;
    OpenReport();
}

// Hiding is only in the view, but it lives on through header state saved before each reopen and
// written to the INI file in done.
void TFrmAnalyze::mnuHideClick()
{
    const int column = Grid->currentIndex().column();
    if (column >= 0)
        Grid->setColumnHidden(column, true);
}

// Unhides every column except those the statement marks hidden.
void TFrmAnalyze::mnuShowAllClick()
{
    const QStringList fields = m_query.columnNames();
    for (int c = 0; c < fields.size(); ++c)
        Grid->setColumnHidden(c, ReportColumnHidden(*m_statement, fields[c]));
}

// An empty callback shows a notice instead. Otherwise the mailing list is built in DmQuery from
// the same request plus the current conditions, and a refused or empty list ends silently without
// opening the window.
void TFrmAnalyze::runMailing(const std::function<void(QWidget*, Query&)>& window)
{
    if (!window) {
        ShowInfo(QStringLiteral("메세지 발송 기능이 아직 설치되어 있지 않습니다."));
        return;
    }
    ReportRequest r = m_request;
    r.conditions = ReportFilters.Conditions();
    try {
        if (!OpenMailingList(m_dm.database(), *m_dm.DmQuery, r) || m_dm.DmQuery->rowCount() == 0)
            return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    window(this, *m_dm.DmQuery);
}

void TFrmAnalyze::btnMessageClick()
{
    runMailing(ReportMailingWindows().sms);
}

void TFrmAnalyze::mnuEmailClick()
{
    runMailing(ReportMailingWindows().email);
}

void TFrmAnalyze::mnuLabelClick()
{
    runMailing(ReportMailingWindows().labels);
}

// Walks visual positions so the output follows the user's column order and skips hidden sections.
// For example, columns A, B, C with C dragged first and B hidden give C, A. Rows hold raw values
// and their formats, not display text.
ReportTable TFrmAnalyze::visibleTable() const
{
    ReportTable t;
    if (!m_query.isActive())
        return t;
    const QHeaderView* header = Grid->horizontalHeader();
    std::vector<int> source;
    const QStringList fields = m_query.columnNames();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        // logicalIndex gives -1 for a position it does not know, which is skipped with
        // out-of-range indexes.
        if (c < 0 || c >= fields.size() || header->isSectionHidden(c))
            continue;
        source.push_back(c);
        t.columns.push_back({ fields[c], ReportColumnCaption(*m_statement, fields[c]),
            m_query.isNumericColumn(c), m_query.displayFormat(c) });
    }
    for (int r = 0; r < m_query.rowCount(); ++r) {
        std::vector<QVariant> row;
        for (int c : source)
            row.push_back(m_query.value(r, c));
        t.rows.push_back(std::move(row));
    }
    return t;
}

void TFrmAnalyze::btnSaveClick()
{
    if (m_query.isActive())
        SaveReportTable(this, visibleTable(), windowTitle());
}

void TFrmAnalyze::btnPrintClick()
{
    if (!m_query.isActive())
        return;
    // The document title combines the window title with the request's period.
    GridDocument doc(
        visibleTable(), GridDocument::TitleOf(windowTitle(), m_request.startDate, m_request.endDate));
    ShowPreview(doc, windowTitle(), this);
}

// The filter starts as the first export filter, and the test hook or the dialog may change it. An
// unrecognised filter falls back to plain text, a cancelled or empty name writes nothing, and a
// write failure shows its error.
void SaveReportTable(QWidget* owner, const ReportTable& table, const QString& title)
{
    QString filter = ExportFilters().constFirst();
    QString name;
    if (ReportOutput().saveFileName)
        name = ReportOutput().saveFileName(owner, &filter);
    else
        name = QFileDialog::getSaveFileName(
            owner, QStringLiteral("저장"), QString(), ExportFilters().join(QStringLiteral(";;")), &filter);
    if (name.isEmpty())
        return;
    const ExportFormat format = ExportFormatOfFilter(filter).value_or(ExportFormat::Text);
    QString error;
    if (!WriteExport(table, format, ExportFileName(name, format), &error, title))
        ShowError(error);
}

void ShowPreview(PageDocument& doc, const QString& title, QWidget* owner)
{
    // The test hook, when set, replaces the real preview entirely.
    if (ReportOutput().preview)
        ReportOutput().preview(doc, title, owner);
    else
        PreviewDocument(doc, title, owner);
}

void OpenAnalyze(QWidget* owner, TDm& dm, const ReportRequest& request, const QString& caption)
{
    // Unknown codes open nothing, which guards the constructor's unchecked use of the statement.
    // The window lives on the stack and is destroyed when exec returns.
    if (!FindReportStatement(request.code))
        return;
    TFrmAnalyze window(dm, request, caption, owner);
    window.exec();
}

// current is captured by value and called only when the command runs, so the parameters are read
// at click time. Without a global Dm the command does nothing.
std::function<void(QWidget*, const QString&)> ReportCommand(std::function<ReportRequest()> current)
{
    return [current](QWidget* owner, const QString& caption) {
        if (Dm)
            OpenAnalyze(owner, *Dm, current(), caption);
    };
}
