/*
 * Draws one side's lockers as a paged grid, and lets the desk rent, take back and change them from
 * it. LockerPageModel holds one page of cells, which LockerMapPage::showPage fills from
 * LockerService::page, and colours each cell by its rental state and today's date. LockerMapView
 * turns double-clicks, Enter, Page Up, Page Down and typed digits into signals, and the page
 * connects them to its handlers. Each button and grid handler runs through run, so a database
 * error becomes a message. A committed dialog outcome leads to afterChange, which re-reads the
 * member and locker datasets and emits lockersChanged.
 */
#include "lockers/lockermap.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "lockers/uManRaca.h"
#include "lockers/uWomanRaca.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These are the permission levels FormActivate checks: the limited level loses "초기화", and the
// minimal one also loses "라카 생성" and the grid.
const QString LevelLimited = QStringLiteral("기능제한");
const QString LevelMinimal = QStringLiteral("최소권한");
// Digits more than this many milliseconds apart start a new number.
constexpr int TypingPauseMs = 1500;

QString numberText(int number)
{
    // Zero-padded to four digits: 7 becomes "0007", and 1620 stays "1620".
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

} // namespace

// --- Model -----------------------------------------------------------------

LockerPageModel::LockerPageModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_cells(Lockers::CellsPerPage)
{
}

void LockerPageModel::setPage(int page, std::vector<std::optional<Locker>> cells, const QString& today)
{
    // A shorter list, such as the empty one for a side without lockers, is padded with blank
    // cells, so lockerAt's index stays in range.
    cells.resize(Lockers::CellsPerPage);
    m_page = page;
    m_cells = std::move(cells);
    m_today = today;
    // Rows and columns never change, so only a data change of every cell is announced, not a model
    // reset.
    Q_EMIT dataChanged(index(0, 0), index(Lockers::Rows - 1, Lockers::Columns - 1));
}

void LockerPageModel::clearPage()
{
    // Keeps the old date, which decides nothing once every cell is blank.
    setPage(0, {}, m_today);
}

const std::optional<Locker>& LockerPageModel::lockerAt(const QModelIndex& index) const
{
    // A shared empty optional lets the function return a reference even for an invalid index or
    // one of another model.
    static const std::optional<Locker> none;
    if (!index.isValid() || index.model() != this)
        return none;
    // Cells are stored row by row, so row 2, column 3 is cells[2 × Columns + 3].
    return m_cells[size_t(index.row() * Lockers::Columns + index.column())];
}

int LockerPageModel::numberAt(const QModelIndex& index) const
{
    // The number comes from the page and the cell's position, not from m_cells, so a blank cell
    // also has a number.
    return Lockers::NumberAt(m_page, index.row(), index.column());
}

int LockerPageModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: no item has children.
    return parent.isValid() ? 0 : Lockers::Rows;
}

int LockerPageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Lockers::Columns;
}

QColor LockerPageModel::freeColour()
{
    return QColor(255, 255, 255);
}

QColor LockerPageModel::rentedColour()
{
    return QColor(198, 224, 255);
}

QColor LockerPageModel::expiredColour()
{
    return QColor(255, 196, 196);
}

QVariant LockerPageModel::data(const QModelIndex& index, int role) const
{
    const std::optional<Locker>& l = lockerAt(index);
    if (!l)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A rented cell shows its number, a space and the holder's name; a free cell shows only
        // its number, for example "0012".
        return l->rented ? numberText(l->racaNo) + QLatin1Char(' ') + l->name : numberText(l->racaNo);
    case Qt::BackgroundRole:
        if (!l->rented)
            return freeColour();
        // Expiry is judged against m_today, the date showPage passed in.
        return l->expired(m_today) ? expiredColour() : rentedColour();
    case Qt::ToolTipRole: {
        if (!l->rented)
            return QStringLiteral("%1번 라카: 빈 라카").arg(numberText(l->racaNo));
        QString tip = QStringLiteral("%1번 라카: %2 (%3)\n기간: %4 ~ %5\n보증금: %6원")
                          .arg(numberText(l->racaNo), l->name, l->gono, l->sDate, l->eDate,
                              LockerAmountText(l->prePay));
        if (l->expired(m_today))
            tip += QStringLiteral("\n기간이 만료되었습니다.");
        return tip;
    }
    default:
        return {};
    }
}

// --- View ------------------------------------------------------------------

LockerMapView::LockerMapView(QWidget* parent)
    : QTableView(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed section sizes keep every cell the same width and height, whatever the window's size.
    horizontalHeader()->setDefaultSectionSize(100);
    verticalHeader()->setDefaultSectionSize(23);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
}

void LockerMapView::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Only a bare digit counts; with Ctrl or Alt held, the key is handled like any other.
    const bool digit = text.size() == 1 && text.at(0).unicode() >= u'0' && text.at(0).unicode() <= u'9'
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!digit)
        m_typed.clear(); // any other key ends a typed number
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with no current cell emits nothing, but the key is still accepted.
        if (currentIndex().isValid())
            Q_EMIT cellChosen(currentIndex());
        event->accept();
        return;
    case Qt::Key_PageUp:
        Q_EMIT pageUp();
        event->accept();
        return;
    case Qt::Key_PageDown:
        Q_EMIT pageDown();
        event->accept();
        return;
    default:
        break;
    }
    if (digit) {
        // Digits typed in a quick run form one number.
        if (!m_lastDigit.isValid() || m_lastDigit.elapsed() > TypingPauseMs || m_typed.size() >= 4)
            m_typed.clear();
        m_typed += text;
        m_lastDigit.start();
        const int number = m_typed.toInt();
        // A number outside 1 … PerSide emits nothing but stays typed: for example, "0" emits
        // nothing, and then "07" goes to locker 7.
        if (number >= 1 && number <= Lockers::PerSide)
            Q_EMIT numberTyped(number);
        event->accept();
        return;
    }
    // Arrow keys and every other key keep QTableView's handling.
    QTableView::keyPressEvent(event);
}

void LockerMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double-click outside the cells is accepted without any signal.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        setCurrentIndex(index);
        Q_EMIT cellChosen(index);
    }
    event->accept();
}

// --- Page ------------------------------------------------------------------

LockerMapPage::LockerMapPage(TDm& dm, LockerSide side, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_service(dm.database(), side, clock)
    , m_clock(clock)
{
    setObjectName(
        side == LockerSide::Men ? QStringLiteral("ManLockerMap") : QStringLiteral("WomanLockerMap"));
    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // The buttons take no focus, so the grid keeps keyboard focus while they are clicked.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnCreate = button(QStringLiteral("라카 생성"), "btnCreate");
    btnClear = button(QStringLiteral("초기화"), "btnClear");
    btnView = button(QStringLiteral("보기"), "btnView");
    btnLeft = button(QStringLiteral("<<-- 보기"), "btnLeft");
    btnRight = button(QStringLiteral("보기-->>"), "btnRight");
    btnClose = button(QStringLiteral("닫기"), "btnClose");
    lblRange = new QLabel(this);
    lblRange->setObjectName(QStringLiteral("lblRange"));

    m_model = new LockerPageModel(this);
    m_map = new LockerMapView(this);
    m_map->setObjectName(QStringLiteral("LockerGrid"));
    m_map->setModel(m_model);

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : { btnCreate, btnClear, btnView, btnLeft, btnRight })
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(lblRange);
    bar->addStretch();
    const struct {
        QColor colour;
        const char* caption;
    } legend[] = { { LockerPageModel::freeColour(), "빈 라카" },
        { LockerPageModel::rentedColour(), "대여중" }, { LockerPageModel::expiredColour(), "기간 만료" } };
    for (const auto& l : legend) {
        auto* swatch = new QLabel(QString::fromUtf8(l.caption), this);
        swatch->setStyleSheet(QStringLiteral("QLabel { background: %1; color: black; border: 1px solid gray; "
                                             "padding: 1px 6px; }")
                                  .arg(l.colour.name()));
        bar->addWidget(swatch);
    }
    bar->addSpacing(12);
    bar->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_map, 1);

    const QList<QPair<QPushButton*, void (LockerMapPage::*)()>> handlers {
        { btnCreate, &LockerMapPage::btnCreateClick },
        { btnClear, &LockerMapPage::btnClearClick },
        { btnView, &LockerMapPage::btnViewClick },
        { btnLeft, &LockerMapPage::btnLeftClick },
        { btnRight, &LockerMapPage::btnRightClick },
        { btnClose, &LockerMapPage::btnCloseClick },
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QPushButton::clicked, this,
            [this, handler] { run([this, handler] { (this->*handler)(); }); });
    connect(m_map, &LockerMapView::cellChosen, this,
        [this](const QModelIndex& index) { run([this, index] { MapDblClick(index); }); });
    // The keys act as the buttons do, and only while the button is enabled.
    connect(m_map, &LockerMapView::pageUp, this, [this] {
        if (btnLeft->isEnabled())
            btnLeft->click();
    });
    connect(m_map, &LockerMapView::pageDown, this, [this] {
        if (btnRight->isEnabled())
            btnRight->click();
    });
    connect(m_map, &LockerMapView::numberTyped, this,
        [this](int number) { run([this, number] { goToLocker(number); }); });
    // The page starts as a side without lockers, with only "라카 생성" enabled; FormActivate sets the
    // table's real state.
    setButtons(false);
}

void LockerMapPage::run(const std::function<void()>& command)
{
    // Only DbError is caught here; any other exception leaves run.
    try {
        command();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}

void LockerMapPage::setButtons(bool hasLockers)
{
    // Creating is offered only while the side has no lockers, and every other button needs
    // lockers.
    btnCreate->setEnabled(!hasLockers);
    btnClear->setEnabled(hasLockers);
    btnView->setEnabled(hasLockers);
    btnLeft->setEnabled(hasLockers);
    btnRight->setEnabled(hasLockers);
}

void LockerMapPage::FormActivate(const QString& level)
{
    // If reading the table fails, the buttons keep their previous state, but the level rules below
    // are still applied.
    run([this] {
        const bool has = !m_service.isEmpty();
        setButtons(has);
        showPage(0);
    });
    // The level rules come after the table's state, so they can only disable what it enabled.
    if (level == LevelLimited || level == LevelMinimal)
        btnClear->setEnabled(false);
    if (level == LevelMinimal)
        btnCreate->setEnabled(false);
    // Under the minimal level the grid is disabled, and MapDblClick refuses to act as well.
    m_map->setEnabled(level != LevelMinimal);
}

void LockerMapPage::showPage(int page)
{
    // Out-of-range pages are clamped: -1 shows page 0, and Pages shows the last page.
    page = std::clamp(page, 0, Lockers::Pages - 1);
    // The current row and column are kept across pages, so turning the page stays on the same
    // position.
    const QModelIndex current = m_map->currentIndex();
    if (m_service.isEmpty())
        m_model->setPage(page, {}, QString());
    else
        m_model->setPage(page, m_service.page(page), DateText(m_clock.today()));
    // With 270 cells per page, page 1 is labelled "0271 ~ 0540  (2 / 6 쪽)".
    const int first = page * Lockers::CellsPerPage + 1;
    lblRange->setText(QStringLiteral("%1 ~ %2  (%3 / %4 쪽)")
                          .arg(numberText(first), numberText(first + Lockers::CellsPerPage - 1))
                          .arg(page + 1)
                          .arg(Lockers::Pages));
    m_map->setCurrentIndex(
        current.isValid() ? m_model->index(current.row(), current.column()) : m_model->index(0, 0));
}

void LockerMapPage::redraw()
{
    // currentPage reads the model's page, so the same page is read again from the table.
    showPage(currentPage());
}

void LockerMapPage::goToLocker(int number)
{
    if (number < 1 || number > Lockers::PerSide)
        return;
    // The page is changed only when needed, so a locker on the shown page does not re-read the
    // table.
    if (Lockers::PageOf(number) != currentPage())
        showPage(Lockers::PageOf(number));
    m_map->setCurrentIndex(m_model->index(Lockers::RowOf(number), Lockers::ColumnOf(number)));
}

void LockerMapPage::btnCreateClick()
{
    // After fill the side has lockers, so the buttons switch over and page 0 is shown.
    m_service.fill();
    setButtons(true);
    showPage(0);
}

void LockerMapPage::btnClearClick()
{
    // The default answer is No. afterChange gets an empty gono, so the member list stays where it
    // is, and page 0 is shown either way.
    if (AskYesNoDefaultNo(m_service.texts().clearQuestion)) {
        m_service.clear();
        setButtons(false);
        afterChange(QString());
    }
    showPage(0);
}

void LockerMapPage::btnViewClick()
{
    showPage(0);
}

void LockerMapPage::btnLeftClick()
{
    if (currentPage() > 0)
        showPage(currentPage() - 1);
}

void LockerMapPage::btnRightClick()
{
    // An older table with fewer lockers is topped up first.
    if (m_service.count() < Lockers::PerSide || m_service.highestNumber() < Lockers::PerSide)
        m_service.fill();
    // On the last page the button redraws it instead, so lockers added by fill still appear.
    if (currentPage() < Lockers::Pages - 1)
        showPage(currentPage() + 1);
    else
        redraw();
}

void LockerMapPage::btnCloseClick()
{
    // Walks up to the nearest tab widget and shows its first tab; with no tab widget above, the
    // button does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            tabs->setCurrentIndex(0);
            return;
        }
    }
}

void LockerMapPage::MapDblClick(const QModelIndex& index)
{
    if (!index.isValid() || !m_map->isEnabled())
        return;
    if (m_service.isEmpty()) {
        ShowInfo(m_service.texts().noLockers);
        return;
    }
    const int number = m_model->numberAt(index);
    // A cell whose number has no locker row is redrawn instead of opened.
    const std::optional<Locker> locker = m_service.find(number);
    if (!locker) {
        redraw();
        return;
    }
    // The dialog type follows the side; both are used only through LockerRentalDialog.
    std::unique_ptr<LockerRentalDialog> dialog;
    if (side() == LockerSide::Men)
        dialog = std::make_unique<TFrmManRaca>(m_dm.database(), m_clock, this);
    else
        dialog = std::make_unique<TFrmWomanRaca>(m_dm.database(), m_clock, this);
    if (locker->rented) {
        dialog->setRented(*locker);
    } else {
        Dataset* member = m_dm.DbGomast;
        if (!member->isActive() || member->isEmpty()) {
            ShowInfo(QStringLiteral("라카를 대여할 회원을 먼저 선택하세요."));
            return;
        }
        const QString gono = member->asString(QStringLiteral("Gono"));
        const QString sex = member->asString(QStringLiteral("Sex")).trimmed();
        // The trimmed sex is compared with the side's own text, so a member of the other side
        // cannot rent here.
        if (sex != m_service.texts().sex) {
            ShowWarning(m_service.texts().wrongSex);
            return;
        }
        // A member who already holds a locker is refused before the dialog opens.
        if (FindMemberLocker(m_dm.database(), gono, sex)) {
            ShowWarning(LockerMessages::AlreadyHolding);
            return;
        }
        // The period DefaultRentalPeriod derives from the membership dates and today is only
        // offered; the user can edit both dates.
        dialog->setRent(*locker, gono, member->asString(QStringLiteral("Name")),
            DefaultRentalPeriod(member->asString(QStringLiteral("StartDate")),
                member->asString(QStringLiteral("EndDate")), m_clock.today()));
    }
    dialog->exec();
    // The outcome and the holder are read before the dialog is destroyed.
    const LockerRentalDialog::Outcome outcome = dialog->outcome();
    const QString holder = dialog->locker().gono;
    dialog.reset();
    if (outcome != LockerRentalDialog::Outcome::None)
        afterChange(outcome == LockerRentalDialog::Outcome::TakenBack ? holder : QString());
    redraw();
    // The desk goes on from the map, whatever took the activation meanwhile.
    window()->activateWindow();
    m_map->setFocus();
}

void LockerMapPage::afterChange(const QString& gono)
{
    Dataset* members = m_dm.DbGomast;
    // An inactive member dataset is neither refreshed nor moved.
    if (members->isActive()) {
        members->refresh();
        if (!gono.isEmpty())
            members->locate(QStringLiteral("Gono"), { gono });
    }
    // Null or inactive locker datasets are skipped.
    for (Dataset* t : { m_dm.DbRaca, m_dm.DbRaca1, m_dm.DbRacaUsed })
        if (t && t->isActive())
            t->refresh();
    // The signal is emitted even when none of the datasets was active.
    Q_EMIT lockersChanged(gono);
}
