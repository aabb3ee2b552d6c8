/*
 * A modal member desk window: a member grid with a detail panel and photo, a visits grid beside
 * tabbed history grids, and two locker tabs built by hooks from CustomerEntries. Every button,
 * menu action and card read runs through runCommand. It counts nesting in m_busy, shows DbError
 * text and then restores focus or runs an activation that arrived meanwhile. FormActivate, started
 * from changeEvent, maximizes on first show, applies permission levels, refreshes counters and
 * reopens the desk devices. Shortcuts and wedge card input arrive through eventFilter on the
 * grids. Column layouts, the counter checkbox and the visit width are read at construction and
 * written in done.
 */
#include "members/uCustomer.h"

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/datasetmodel.h"
#include "data/dm.h"
#include "devices/deskdevices.h"
#include "members/customerservice.h"
#include "members/uGoFind.h"
#include "members/uGoInput.h"
#include "sales/salesservice.h"
#include "widgets/activeform.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "devices/cardinput.h"
#include "widgets/deskrefresh.h"

// Set by the constructor and cleared by the destructor only while it still names that instance.
TFrmCustomer* FrmCustomer = nullptr;

namespace {

// Compared against App::CurrentLevel in ApplyPermissions and btnEditClick; any other level text
// gets full rights.
const QString LevelLimited = QStringLiteral("기능제한");
const QString LevelMinimal = QStringLiteral("최소권한");
const QString NoRight = QStringLiteral("사용할 권한이 없습니다.");
// Each grid stores its column list under this key in its own ini section.
const QString LayoutKey = QStringLiteral("Columns");
const QString BannerSection = QStringLiteral("Banner");

// A function-local static, so a chooser installed by SetPhotoFileChooser stays for the process;
// while it is empty btnPhotoClick falls back to a file dialog.
PhotoFileChooser& photoChooser()
{
    static PhotoFileChooser chooser;
    return chooser;
}

// Text colour of a member row: blue for general members, red for a period
// member outside the period or a coupon member without uses left.
class MemberRowDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, so the grid deletes it.
    explicit MemberRowDelegate(DbGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        Dataset* ds = m_grid->dataset();
        if (!ds || !ds->isActive())
            return;
        // The four field indexes are resolved on the first paint with an active dataset and then
        // kept for the delegate's life; the mutable members allow this from a const method.
        if (m_gubun < 0) {
            m_gubun = ds->fieldIndex(QStringLiteral("Gubun"));
            m_start = ds->fieldIndex(QStringLiteral("StartDate"));
            m_end = ds->fieldIndex(QStringLiteral("EndDate"));
            m_jancount = ds->fieldIndex(QStringLiteral("Jancount"));
        }
        const int row = index.row();
        // The decision is made by MemberRowColourFor from the row's kind, period dates, remaining
        // count and today's date as text; any result other than Blue or Red keeps the default
        // palette.
        const MemberRowColour c = MemberRowColourFor(ds->valueAt(row, m_gubun).toString(),
            ds->valueAt(row, m_start).toString(), ds->valueAt(row, m_end).toString(),
            ds->valueAt(row, m_jancount).toDouble(), DateText(QDate::currentDate()));
        if (c == MemberRowColour::Blue)
            option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
        else if (c == MemberRowColour::Red)
            option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
    }

private:
    DbGrid* m_grid;
    mutable int m_gubun = -1, m_start = -1, m_end = -1, m_jancount = -1;
};

QPushButton* commandButton(QWidget* parent, const QString& caption, const QString& name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Without auto-default, Enter in the dialog does not fire a button; eventFilter maps Enter to
    // the visit command itself.
    b->setAutoDefault(false);
    // Commands act on the grid that has the focus: the buttons never take it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Column layouts: "Field:width:shown" in display order, one key per section.
void saveGridLayout(DbGrid* grid, const QString& section)
{
    // Walks the header in visual order, so the stored list is in display order. For example, a
    // visible Name column of width 120 followed by a hidden Tel1 gives "Name:120:1,Tel1:0:0":
    // hidden columns store width 0 and flag 0.
    DatasetModel* m = grid->datasetModel();
    if (!m)
        return;
    QHeaderView* h = grid->horizontalHeader();
    QStringList parts;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const bool hidden = h->isSectionHidden(logical);
        parts << QStringLiteral("%1:%2:%3")
                     .arg(m->fieldAt(logical))
                     .arg(hidden ? 0 : h->sectionSize(logical))
                     .arg(hidden ? 0 : 1);
    }
    IniFile::writeString(IniPath(), section, LayoutKey, parts.join(u','));
}

void restoreGridLayout(DbGrid* grid, const QString& section)
{
    DatasetModel* m = grid->datasetModel();
    if (!m)
        return;
    const QString text = IniFile::readString(IniPath(), section, LayoutKey);
    if (text.isEmpty())
        return;
    QHeaderView* h = grid->horizontalHeader();
    const QStringList fields = m->columnFields();
    int target = 0;
    // Each known field is moved to the next visual slot, in stored order. Malformed parts and
    // unknown fields are skipped without taking a slot, and columns that are not listed end up
    // after the listed ones. For example "Tel1:90:1,Name:0:0" puts Tel1 first at width 90, puts
    // Name second hidden, and leaves Name's width alone.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList p = part.split(u':');
        if (p.size() != 3)
            continue;
        const int logical = fields.indexOf(p.at(0));
        if (logical < 0)
            continue; // a column the table no longer has
        h->moveSection(h->visualIndex(logical), target++);
        const int width = p.at(1).toInt();
        if (width > 0)
            h->resizeSection(logical, qBound(8, width, 2000));
        h->setSectionHidden(logical, p.at(2) == QLatin1String("0"));
    }
}

// The user shows and hides columns from the header's menu.
void addColumnMenu(DbGrid* grid)
{
    QHeaderView* h = grid->horizontalHeader();
    h->setSectionsMovable(true);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(h, &QWidget::customContextMenuRequested, grid, [grid, h](const QPoint& pos) {
        QMenu menu(grid);
        // Counts visible columns so the last visible one cannot be unchecked; its action is
        // disabled while the hidden ones stay enabled.
        int shown = 0;
        for (int c = 0; c < h->count(); ++c)
            shown += h->isSectionHidden(c) ? 0 : 1;
        for (int v = 0; v < h->count(); ++v) {
            // Entries are listed in current display order, and each action captures the logical
            // index it toggles.
            const int c = h->logicalIndex(v);
            QAction* a = menu.addAction(grid->model()->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!h->isSectionHidden(c));
            a->setEnabled(h->isSectionHidden(c) || shown > 1); // one column always stays
            QObject::connect(a, &QAction::toggled, grid, [h, c](bool on) { h->setSectionHidden(c, !on); });
        }
        menu.exec(h->mapToGlobal(pos));
    });
}

} // namespace

// A function-local static table of optional hooks; ApplyPermissions disables the buttons whose
// hook is empty, and each command checks its hook again before calling it.
CustomerWindowEntries& CustomerEntries()
{
    static CustomerWindowEntries entries;
    return entries;
}

void SetPhotoFileChooser(PhotoFileChooser chooser)
{
    photoChooser() = std::move(chooser);
}

// The format is decided from the file content, not the extension. A BMP is decoded and re-encoded
// as JPEG at quality 90, while a JPEG is copied byte for byte. QSaveFile writes to a temporary
// file that replaces the target only on commit, and cancelWriting leaves an existing photo
// untouched. error may be null; it is filled only when a message is available.
PhotoImport ImportPhotoFile(const QString& source, const QString& target, QString* error)
{
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    // A PNG renamed to .jpg reports "png" here and is returned as Unsupported before anything is
    // written.
    if (format != "bmp" && format != "jpeg" && format != "jpg")
        return PhotoImport::Unsupported;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return PhotoImport::Failed;
    }
    if (format == "bmp") {
        const QImage image = reader.read();
        // A BMP that cannot be decoded counts as Unsupported rather than Failed, so the caller
        // shows the format message.
        if (image.isNull()) {
            if (error)
                *error = reader.errorString();
            out.cancelWriting();
            return PhotoImport::Unsupported;
        }
        if (!image.save(&out, "JPEG", 90)) {
            if (error)
                *error = QStringLiteral("JPEG으로 바꿀 수 없습니다.");
            out.cancelWriting();
            return PhotoImport::Failed;
        }
    } else {
        // A JPEG is stored as it is.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) < 0) {
            if (error)
                *error = in.errorString();
            out.cancelWriting();
            return PhotoImport::Failed;
        }
    }
    // Only a successful commit replaces the target; a failure here leaves the previous file in
    // place.
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return PhotoImport::Failed;
    }
    return PhotoImport::Saved;
}

TFrmCustomer::TFrmCustomer(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCustomer"));
    setWindowTitle(QStringLiteral("회원 관리"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    // The global pointer is set before buildUi, so it already names this window while the child
    // widgets are built.
    FrmCustomer = this;
    m_wedge = new WedgeBuffer;
    m_devices = new DeskDevices(this);
    // buildUi fills m_layoutGrids, which restoreLayouts then walks, so the order of these two
    // calls matters.
    buildUi();
    restoreLayouts();

    connect(Dm->DbGomast, &Dataset::currentChanged, this, [this] { currentMemberChanged(); });
    // Members and their detail grids show what other desks stored.
    new DeskRefresh(this, { Dm->DbGomast });
    // Tracks the last focused grid so Edit and Delete act on it; the command buttons never take
    // focus, so clicking one leaves this value in place. DBGridVisit is checked separately because
    // it is not registered through setupGrid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (const auto& [grid, section] : std::as_const(m_layoutGrids))
            if (now == grid)
                m_focusGrid = grid;
        if (now == DBGridVisit)
            m_focusGrid = DBGridVisit;
    });
    connect(m_devices, &DeskDevices::cardRead, this, [this](const QString& number) {
        // The desk sees the card's member: the window comes to the front, and
        // the number counts only when it is the active window.
        raise();
        activateWindow();
        // ActiveFormIsNot returning false means this window is the active form, and only then does
        // the card number act.
        if (!ActiveFormIsNot(objectName()))
            runCommand([this, number] { CardNumberRead(number, true); });
    });
    connect(
        m_devices, &DeskDevices::callReceived, this, [this](const QString& number) { CallReceived(number); });
    connect(m_devices, &DeskDevices::lineFailed, this,
        [this](const QString& message) { runCommand([message] { ShowWarning(message); }); });
    m_focusGrid = DBGridCust;
    // Fills the detail panel and photo for whatever row is current at construction.
    currentMemberChanged();
}

TFrmCustomer::~TFrmCustomer()
{
    // The application and the data module outlive the window: no signal of
    // theirs may reach it while it is being taken apart.
    disconnect(qApp, nullptr, this, nullptr);
    if (Dm)
        for (Dataset* t : Dm->tables())
            disconnect(t, nullptr, this, nullptr);
    // The window is hidden before the global pointer is cleared and the wedge buffer deleted;
    // m_wedge is a plain heap object that the destructor deletes itself, while m_devices is a
    // child of the window.
    hide();
    if (FrmCustomer == this)
        FrmCustomer = nullptr;
    delete m_wedge;
}

void TFrmCustomer::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setFocusPolicy(Qt::NoFocus);
    root->addWidget(pgMain);

    tsCustomer = new QWidget;
    tsCustomer->setObjectName(QStringLiteral("tsCustomer"));
    tsRacaMan = new QWidget;
    tsRacaMan->setObjectName(QStringLiteral("tsRacaMan"));
    tsRacaWoman = new QWidget;
    tsRacaWoman->setObjectName(QStringLiteral("tsRacaWoman"));
    pgMain->addTab(tsCustomer, QStringLiteral("회원정보"));
    pgMain->addTab(tsRacaMan, QStringLiteral("남성 라카 관리 "));
    pgMain->addTab(tsRacaWoman, QStringLiteral("여성 라카 관리"));
    // The locker hook builds each tab's page; the flag is false for the men's tab and true for the
    // women's tab.
    if (CustomerEntries().lockerMap) {
        CustomerEntries().lockerMap(tsRacaMan, false);
        CustomerEntries().lockerMap(tsRacaWoman, true);
    }

    auto* page = new QVBoxLayout(tsCustomer);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    // Counters and commands.
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* counters = new QGridLayout;
    counters->setHorizontalSpacing(8);
    counters->setVerticalSpacing(2);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    chkCount = new QCheckBox(QStringLiteral("인원 계산"), this);
    chkCount->setObjectName(QStringLiteral("chkCount"));
    chkCount->setFocusPolicy(Qt::NoFocus);
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblCoupon = new QLabel(this);
    lblCoupon->setObjectName(QStringLiteral("lblCoupon"));
    // Each counter label is sized for a seven-digit count, so the row does not shift as the
    // numbers change.
    for (QLabel* l : { lblTotal, lblPeriod, lblCoupon })
        l->setMinimumWidth(
            QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("총 고객수 : 0,000,000")) + 8);
    counters->addWidget(lblTotal, 0, 0);
    counters->addWidget(chkCount, 0, 1);
    counters->addWidget(lblPeriod, 1, 0);
    counters->addWidget(lblCoupon, 1, 1);
    top->addLayout(counters);

    btnNew = commandButton(this, QStringLiteral("신규"), QStringLiteral("btnNew"));
    btnEdit = commandButton(this, QStringLiteral("수정"), QStringLiteral("btnEdit"));
    btnDelete = commandButton(this, QStringLiteral("삭제"), QStringLiteral("btnDelete"));
    btnFind = commandButton(this, QStringLiteral("찾기"), QStringLiteral("btnFind"));
    btnVisit = commandButton(this, QStringLiteral("방문"), QStringLiteral("btnVisit"));
    btnTicket = commandButton(this, QStringLiteral("티켓2"), QStringLiteral("btnTicket"));
    btnRegistry = commandButton(this, QStringLiteral("등록3"), QStringLiteral("btnRegistry"));
    btnSale = commandButton(this, QStringLiteral("판매4"), QStringLiteral("btnSale"));
    btnInpay = commandButton(this, QStringLiteral("입금5"), QStringLiteral("btnInpay"));
    btnClose = commandButton(this, QStringLiteral("닫기"), QStringLiteral("btnClose"));
    // The tooltips name the keys that eventFilter maps to each button.
    const QList<QPair<QPushButton*, QString>> tips { { btnNew, QStringLiteral("신규 회원 (Insert)") },
        { btnEdit, QStringLiteral("수정 (Ctrl+E)") }, { btnDelete, QStringLiteral("삭제 (Delete)") },
        { btnFind, QStringLiteral("회원 찾기 (Space)") }, { btnVisit, QStringLiteral("방문 (Enter)") },
        { btnTicket, QStringLiteral("입장권 발매 (F2)") },
        { btnRegistry, QStringLiteral("프로그램 등록 (F3)") }, { btnSale, QStringLiteral("상품 판매 (F4)") },
        { btnInpay, QStringLiteral("미수금 입금 (F5)") }, { btnClose, QStringLiteral("닫기 (Esc)") } };
    for (const auto& [b, tip] : tips) {
        b->setToolTip(tip);
        b->setMinimumHeight(34);
        b->setMinimumWidth(58);
        top->addWidget(b);
    }
    for (int i = 0; i < 3; ++i) {
        // The three banners start hidden; updateBanners loads and shows them, and eventFilter
        // turns a click into opening the configured link.
        imgBanner[i] = new QLabel(this);
        imgBanner[i]->setObjectName(QStringLiteral("imgBanner%1").arg(i + 1));
        imgBanner[i]->setCursor(Qt::PointingHandCursor);
        // The banners take what the commands leave over, never more.
        imgBanner[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        imgBanner[i]->setFixedHeight(36);
        imgBanner[i]->setMaximumWidth(110);
        imgBanner[i]->setScaledContents(true);
        imgBanner[i]->installEventFilter(this);
        imgBanner[i]->hide();
        top->addWidget(imgBanner[i]);
    }
    top->addStretch(1);
    page->addLayout(top);

    // Members and the current member's details.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(4);
    DBGridCust = new DbGrid(this);
    // The member grid's column layout is stored under the "CUST" section.
    setupGrid(DBGridCust, QStringLiteral("DBGridCust"), QStringLiteral("CUST"));
    DBGridCust->setDataset(Dm->DbGomast);
    DBGridCust->setItemDelegate(new MemberRowDelegate(DBGridCust));
    addColumnMenu(DBGridCust);
    middle->addWidget(DBGridCust, 1);
    middle->addWidget(buildDetailPanel());
    page->addLayout(middle, 1);

    // Visits at the left, the history tabs at the right.
    spBottom = new QSplitter(Qt::Horizontal, this);
    spBottom->setObjectName(QStringLiteral("spBottom"));
    spBottom->setChildrenCollapsible(false);
    // The visits grid is not set up through setupGrid, so its columns are neither stored nor given
    // the header menu, but its keys still reach eventFilter.
    DBGridVisit = new DbGrid(spBottom);
    DBGridVisit->setObjectName(QStringLiteral("DBGridVisit"));
    DBGridVisit->verticalHeader()->hide();
    DBGridVisit->setDataset(Dm->DbVisit);
    DBGridVisit->installEventFilter(this);
    pgHistory = new QTabWidget(spBottom);
    pgHistory->setObjectName(QStringLiteral("pgHistory"));
    pgHistory->setFocusPolicy(Qt::NoFocus);
    // Each entry holds the address of a member pointer, so the loop assigns DBGridProReg and the
    // others; the section names key their stored layouts.
    const struct {
        DbGrid** grid;
        const char* name;
        const char* section;
        Dataset* ds;
        const char* caption;
    } history[] = {
        { &DBGridProReg, "DBGridProReg", "PROREG", Dm->DbRegistry, "프로그램 등록 현황" },
        { &DBGridSales, "DBGridSales", "SALES", Dm->DbInout, "상품 판매 내역" },
        { &DBGridCoupon, "DBGridCoupon", "COUPONE", Dm->DbInout3, "쿠폰 판매 내역" },
        { &DBGridTicket, "DBGridTicket", "TICKET", Dm->DbInout2, "입장권 판매 내역" },
        { &DBGridLocker, "DBGridLocker", "LOCKER", Dm->DbRacaUsed, "라카 판매 내역" },
    };
    for (const auto& h : history) {
        *h.grid = new DbGrid(pgHistory);
        setupGrid(*h.grid, QLatin1String(h.name), QLatin1String(h.section));
        (*h.grid)->setDataset(h.ds);
        addColumnMenu(*h.grid);
        pgHistory->addTab(*h.grid, QString::fromUtf8(h.caption));
    }
    spBottom->addWidget(DBGridVisit);
    spBottom->addWidget(pgHistory);
    spBottom->setStretchFactor(1, 1);
    // The stored width is applied once the splitter has its own width
    // (resizeEvent), bounded to it.
    m_storedVisitWidth = ReadVisitGridWidth();
    spBottom->setSizes({ 300, 800 });
    page->addWidget(spBottom);

    // Pop-up menu of the member grid.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    mnuSortGono = PopupMenu->addAction(QStringLiteral("회원번호로 정렬"));
    mnuSortGono->setObjectName(QStringLiteral("mnuSortGono"));
    mnuSortName = PopupMenu->addAction(QStringLiteral("회원성명으로 정렬"));
    mnuSortName->setObjectName(QStringLiteral("mnuSortName"));
    PopupMenu->addSeparator();
    mnuSms = PopupMenu->addAction(QStringLiteral("문자 보내기"));
    mnuSms->setObjectName(QStringLiteral("mnuSms"));
    mnuRacaDelete = PopupMenu->addAction(QStringLiteral("라카 번호 삭제"));
    mnuRacaDelete->setObjectName(QStringLiteral("mnuRacaDelete"));
    DBGridCust->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridCust, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu->exec(DBGridCust->viewport()->mapToGlobal(pos)); });
    connect(mnuSortGono, &QAction::triggered, this, [this] { runCommand([this] { mnuSortGonoClick(); }); });
    connect(mnuSortName, &QAction::triggered, this, [this] { runCommand([this] { mnuSortNameClick(); }); });
    connect(mnuSms, &QAction::triggered, this, [this] { runCommand([this] { mnuSmsClick(); }); });
    connect(
        mnuRacaDelete, &QAction::triggered, this, [this] { runCommand([this] { mnuRacaDeleteClick(); }); });

    // btnPhoto, btnCam, btnPhotoDelete and btnCloth were created in buildDetailPanel, which ran
    // earlier in this method, so none of them is null here.
    const QList<QPair<QPushButton*, void (TFrmCustomer::*)()>> handlers {
        { btnNew, &TFrmCustomer::btnNewClick },
        { btnEdit, &TFrmCustomer::btnEditClick },
        { btnDelete, &TFrmCustomer::btnDeleteClick },
        { btnFind, &TFrmCustomer::btnFindClick },
        { btnVisit, &TFrmCustomer::btnVisitClick },
        { btnTicket, &TFrmCustomer::btnTicketClick },
        { btnRegistry, &TFrmCustomer::btnRegistryClick },
        { btnSale, &TFrmCustomer::btnSaleClick },
        { btnInpay, &TFrmCustomer::btnInpayClick },
        { btnPhoto, &TFrmCustomer::btnPhotoClick },
        { btnCam, &TFrmCustomer::btnCamClick },
        { btnPhotoDelete, &TFrmCustomer::btnPhotoDeleteClick },
        { btnCloth, &TFrmCustomer::btnClothClick },
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this,
            [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkCount, &QCheckBox::clicked, this, [this] { runCommand([this] { chkCountClick(); }); });
}

QWidget* TFrmCustomer::buildDetailPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlDetail"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Every box is registered with its field name in m_details; currentMemberChanged walks that
    // list to fill the panel.
    auto box = [this, panel](const QString& field) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QStringLiteral("edt") + field);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        m_details.append({ field, e });
        return e;
    };
    const QList<QPair<QString, QString>> left { { QStringLiteral("성 명"), QStringLiteral("Name") },
        { QStringLiteral("구 분"), QStringLiteral("Gubun") },
        { QStringLiteral("전 화"), QStringLiteral("Tel1") },
        { QStringLiteral("휴대폰"), QStringLiteral("HandPhone") },
        { QStringLiteral("생 일"), QStringLiteral("yBirthDay") },
        { QStringLiteral("라 카"), QStringLiteral("RacaNo") },
        { QStringLiteral("담 당"), QStringLiteral("DamdangName") },
        { QStringLiteral("의류대여"), QStringLiteral("Cloth") } };
    const QList<QPair<QString, QString>> right { { QStringLiteral("매 출"), QStringLiteral("OutPay") },
        { QStringLiteral("미 수"), QStringLiteral("MiPay") },
        { QStringLiteral("적립금"), QStringLiteral("BonusJanPay") },
        { QStringLiteral("방문횟수"), QStringLiteral("Incount") },
        { QStringLiteral("잔여횟수"), QStringLiteral("Jancount") },
        { QStringLiteral("쿠폰만료"), QStringLiteral("ExpireDate") },
        { QStringLiteral("기간시작"), QStringLiteral("StartDate") },
        { QStringLiteral("기간만료"), QStringLiteral("EndDate") } };
    // Box width comes from the width of a phone-number sample text; the right-hand boxes get three
    // quarters of it.
    const int boxWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("010-0000-00000")) + 12;
    for (int i = 0; i < left.size(); ++i) {
        grid->addWidget(new QLabel(left.at(i).first, panel), i, 0);
        QLineEdit* l = box(left.at(i).second);
        l->setFixedWidth(boxWidth);
        grid->addWidget(l, i, 1);
        grid->addWidget(new QLabel(right.at(i).first, panel), i, 2);
        QLineEdit* r = box(right.at(i).second);
        // The right-hand column holds numbers and dates, so it is right-aligned.
        r->setFixedWidth(boxWidth * 3 / 4);
        r->setAlignment(Qt::AlignRight);
        grid->addWidget(r, i, 3);
    }
    const int rows = int(left.size());
    grid->addWidget(new QLabel(QStringLiteral("주 소"), panel), rows, 0);
    // The address box is filled from Juso11 and Juso12 together in currentMemberChanged.
    QLineEdit* juso = box(QStringLiteral("Juso11"));
    grid->addWidget(juso, rows, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("메 모"), panel), rows + 1, 0, Qt::AlignTop);
    m_memo = new QPlainTextEdit(panel);
    m_memo->setObjectName(QStringLiteral("mmMemo"));
    m_memo->setReadOnly(true);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setFixedHeight(QFontMetrics(font()).lineSpacing() * 2 + 12);
    grid->addWidget(m_memo, rows + 1, 1, 1, 5);

    // The photo with its buttons, at the right of the fields.
    imgPhoto = new QLabel(panel);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(120, 150);
    imgPhoto->setFrameShape(QFrame::Box);
    imgPhoto->setAlignment(Qt::AlignCenter);
    // The photo occupies columns 4 and 5 of rows 0 to 5, with its buttons in rows 6 and 7 beneath
    // it.
    grid->addWidget(imgPhoto, 0, 4, 6, 2, Qt::AlignTop | Qt::AlignHCenter);
    btnPhoto = commandButton(panel, QStringLiteral("사진"), QStringLiteral("btnPhoto"));
    btnCam = commandButton(panel, QStringLiteral("캠"), QStringLiteral("btnCam"));
    btnPhotoDelete = commandButton(panel, QStringLiteral("삭제"), QStringLiteral("btnPhotoDelete"));
    btnCloth = commandButton(panel, QStringLiteral("대/반"), QStringLiteral("btnCloth"));
    auto* photoButtons = new QHBoxLayout;
    photoButtons->setSpacing(2);
    for (QPushButton* b : { btnPhoto, btnCam, btnPhotoDelete })
        photoButtons->addWidget(b);
    grid->addLayout(photoButtons, 6, 4, 1, 2);
    btnCloth->setToolTip(QStringLiteral("의류 대여 / 반납"));
    grid->addWidget(btnCloth, 7, 4, 1, 2);
    // Stretch below the memo keeps the fields packed at the top of the panel.
    grid->setRowStretch(rows + 2, 1);
    return panel;
}

void TFrmCustomer::setupGrid(DbGrid* grid, const QString& name, const QString& section)
{
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->installEventFilter(this);
    // Registration here gives a grid key filtering, layout save and restore, and focus tracking
    // through focusChanged.
    m_layoutGrids.append({ grid, section });
}

DbGrid* TFrmCustomer::focusedGrid() const
{
    // Can be null; the commands fall back to DBGridCust in that case.
    return m_focusGrid.data();
}

QLineEdit* TFrmCustomer::detailBox(const QString& field) const
{
    // Field names match case-insensitively and the first match wins; an unknown field yields null.
    for (const auto& [f, box] : m_details)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

void TFrmCustomer::restoreLayouts()
{
    for (const auto& [grid, section] : m_layoutGrids)
        restoreGridLayout(grid, section);
    chkCount->setChecked(ReadCountCheck());
}

void TFrmCustomer::saveLayouts()
{
    for (const auto& [grid, section] : m_layoutGrids)
        saveGridLayout(grid, section);
    WriteCountCheck(chkCount->isChecked());
    const QList<int> sizes = spBottom->sizes();
    // The first splitter size is the visits grid width, stored for the next opening.
    if (!sizes.isEmpty())
        WriteVisitGridWidth(sizes.first());
}

// Every way out of the dialog, whether close, Escape or reject, passes through done, so devices
// are closed and layouts saved exactly there.
void TFrmCustomer::done(int result)
{
    m_devices->close();
    saveLayouts();
    QDialog::done(result);
}

bool TFrmCustomer::memberPresent() const
{
    return Dm->DbGomast->isActive() && !Dm->DbGomast->isEmpty();
}

bool TFrmCustomer::gridHasRows(DbGrid* grid) const
{
    Dataset* ds = grid ? grid->dataset() : nullptr;
    return ds && ds->isActive() && !ds->isEmpty();
}

void TFrmCustomer::currentMemberChanged()
{
    Dataset* ds = Dm->DbGomast;
    const bool any = memberPresent();
    // With no current member every box is emptied. Otherwise displayText applies the dataset's own
    // formatting, and the address joins two parts: "Main St" and "12" give "Main St 12", while an
    // empty second part adds no trailing space.
    for (const auto& [field, box] : m_details) {
        if (!any) {
            box->clear();
        } else if (field == QLatin1String("Juso11")) {
            const QString a = ds->asString(QStringLiteral("Juso11")).trimmed();
            const QString b = ds->asString(QStringLiteral("Juso12")).trimmed();
            box->setText(b.isEmpty() ? a : a + u' ' + b);
        } else {
            box->setText(ds->displayText(field));
        }
        // Resetting the cursor shows the beginning of long values instead of their end.
        box->setCursorPosition(0);
    }
    m_memo->setPlainText(any ? ds->asString(QStringLiteral("Memo")) : QString());
    showPhoto();
}

QString TFrmCustomer::photoFile() const
{
    if (!memberPresent())
        return QString();
    // The member row stores only the file name in imgpath; MemberPhotoFile builds the full path
    // under App::ImagePath.
    return MemberPhotoFile(App::ImagePath, Dm->DbGomast->asString(QStringLiteral("imgpath")));
}

void TFrmCustomer::showPhoto()
{
    const QString file = photoFile();
    // The same non-empty path is not decoded again, so callers that rewrite the file under the
    // same name clear m_shownPhoto first; an empty path always clears the frame.
    if (file == m_shownPhoto && !file.isEmpty())
        return;
    m_shownPhoto = file;
    QPixmap pixmap;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QImageReader reader(file);
        // Only the size the frame shows is decoded.
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(imgPhoto->size(), Qt::KeepAspectRatio));
        pixmap = QPixmap::fromImage(reader.read());
    }
    if (pixmap.isNull())
        imgPhoto->clear();
    else
        imgPhoto->setPixmap(pixmap);
}

void TFrmCustomer::runCommand(const std::function<void()>& command)
{
    // m_busy counts nested commands, since commands open modal dialogs during which more events
    // arrive; only the outermost call goes on to the follow-up below.
    ++m_busy;
    try {
        command();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    --m_busy;
    if (m_busy > 0 || !isVisible())
        return;
    // An activation that arrived while a command ran was deferred by changeEvent and runs now, but
    // only if the window is still active.
    if (m_activationPending && isActiveWindow()) {
        m_activationPending = false;
        FormActivate();
        return;
    }
    // A dialog that closed never leaves the desk without a focused grid.
    QWidget* focus = QApplication::focusWidget();
    // When focus is outside the window, the window is reactivated and the last used grid is
    // focused, falling back to the member grid.
    if (!focus || !isAncestorOf(focus)) {
        activateWindow();
        (m_focusGrid ? m_focusGrid.data() : DBGridCust)->setFocus();
    }
}

void TFrmCustomer::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !isVisible())
        return;
    // Activation during a command is recorded, not acted on, so FormActivate cannot run under a
    // dialog the command still has open.
    if (m_busy > 0) {
        m_activationPending = true;
        return;
    }
    FormActivate();
}

void TFrmCustomer::FormActivate()
{
    // FormActivate raises m_busy itself, so activations caused by its own message boxes are only
    // marked pending; the flag is cleared at the end so none is replayed.
    ++m_busy;
    // Maximizing happens only on the first activation, so a user who restores the window is not
    // overridden later.
    if (m_firstActivation) {
        m_firstActivation = false;
        if (!(windowState() & Qt::WindowMaximized))
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (CustomerEntries().lockerMapActivate) {
        CustomerEntries().lockerMapActivate(tsRacaMan);
        CustomerEntries().lockerMapActivate(tsRacaWoman);
    }
    // Each activation returns to the member tab with the member grid focused, clears any partial
    // wedge input and reopens the devices.
    pgMain->setCurrentWidget(tsCustomer);
    DBGridCust->setFocus();
    m_focusGrid = DBGridCust;
    ApplyPermissions();
    m_wedge->clear();
    try {
        RefreshCounters();
        openDevices();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    --m_busy;
    m_activationPending = false;
}

// With no setup row, a default DeskSetup is used. The reader kind and read positions are kept for
// eventFilter's wedge handling, and each message returned by open is shown as a warning.
void TFrmCustomer::openDevices()
{
    Dataset* setup = Dm->DbSetUp;
    DeskSetup s;
    if (setup->isActive() && !setup->isEmpty()) {
        s.reader = setup->asString(QStringLiteral("Reader")).trimmed();
        s.port = setup->asString(QStringLiteral("Port"));
        s.printer = setup->asString(QStringLiteral("Printer"));
        s.port2 = setup->asString(QStringLiteral("Port2"));
        s.readStart = setup->asInteger(QStringLiteral("ReadStart"));
        s.readEnd = setup->asInteger(QStringLiteral("ReadEnd"));
    }
    m_reader = s.reader;
    m_readStart = s.readStart;
    m_readEnd = s.readEnd;
    const QStringList messages = m_devices->open(s, IniPath());
    for (const QString& m : messages)
        ShowWarning(m);
}

void TFrmCustomer::RefreshCounters()
{
    Database& db = Dm->database();
    // The total is always shown; the period and coupon counts are queried only while the checkbox
    // is set, otherwise their labels keep the caption without a number.
    lblTotal->setText(QStringLiteral("총 고객수 : ") + CounterText(CountAllMembers(db)));
    if (chkCount->isChecked()) {
        const QDate today = QDate::currentDate();
        lblPeriod->setText(QStringLiteral("기간 인원 : ") + CounterText(CountPeriodMembers(db, today)));
        lblCoupon->setText(QStringLiteral("쿠폰 인원 : ") + CounterText(CountCouponMembers(db, today)));
    } else {
        lblPeriod->setText(QStringLiteral("기간 인원 : "));
        lblCoupon->setText(QStringLiteral("쿠폰 인원 : "));
    }
}

void TFrmCustomer::enable(QPushButton* button, bool available, bool permitted)
{
    button->setEnabled(available && permitted);
}

void TFrmCustomer::ApplyPermissions()
{
    // The minimal level keeps only find and visit; the limited level additionally loses delete,
    // the counter checkbox and locker clearing. Visit depends only on whether its hook is set.
    const QString level = App::CurrentLevel;
    const bool minimal = level == LevelMinimal;
    const bool limited = level == LevelLimited;
    const CustomerWindowEntries& e = CustomerEntries();
    enable(btnNew, true, !minimal);
    enable(btnEdit, true, !minimal);
    enable(btnDelete, true, !minimal && !limited);
    enable(btnFind, true, true);
    enable(btnVisit, bool(e.checkIn), true);
    enable(btnTicket, bool(e.dayTicket), !minimal);
    enable(btnRegistry, bool(e.registration), !minimal);
    enable(btnSale, bool(e.productSale), !minimal);
    enable(btnInpay, bool(e.payment), !minimal);
    enable(btnPhoto, true, !minimal);
    enable(btnPhotoDelete, true, !minimal);
    enable(btnCam, bool(e.capture), !minimal);
    enable(btnCloth, true, !minimal);
    chkCount->setEnabled(!minimal && !limited);
    mnuRacaDelete->setEnabled(bool(e.clearLockerNumber) && !minimal && !limited);
    mnuSms->setEnabled(bool(e.sendSms) && !minimal);
    // Banners are re-evaluated on every permission pass, that is on each activation.
    updateBanners();
}

bool TFrmCustomer::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 3; ++i) {
        if (watched == imgBanner[i] && event->type() == QEvent::MouseButtonRelease) {
            // The link comes from the ini file and opens only for http or https; the click is
            // consumed in either case.
            const QUrl url(IniFile::readString(IniPath(), BannerSection, QStringLiteral("Url%1").arg(i + 1)));
            if (url.isValid()
                && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
                QDesktopServices::openUrl(url);
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Keys are handled only for grids, which installed this filter; everything else passes
    // through.
    auto* grid = qobject_cast<DbGrid*>(watched);
    if (!grid)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt and Meta combinations go to the grid untouched.
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return QDialog::eventFilter(watched, event);
    // A shortcut acts only when its button is enabled.
    auto press = [](QPushButton* b) {
        if (b->isEnabled())
            b->click();
        // The key is consumed even when the button is disabled, so the grid never sees a shortcut
        // key.
        return true;
    };
    // Among Ctrl combinations only Ctrl+E is taken; Ctrl+C and the rest reach the grid.
    if (key->modifiers() & Qt::ControlModifier) {
        if (key->key() == Qt::Key_E)
            return press(btnEdit);
        return QDialog::eventFilter(watched, event);
    }
    // With a keyboard-wedge reader, characters go to the wedge buffer first, and a key the buffer
    // accepts is swallowed; a key with no text passes a null character.
    if (IsKeyboardWedge(m_reader) && m_wedge->addKey(key->text().isEmpty() ? QChar() : key->text().at(0)))
        return true;
    switch (key->key()) {
    case Qt::Key_Insert:
        return press(btnNew);
    case Qt::Key_Delete:
        return press(btnDelete);
    case Qt::Key_Space:
        return press(btnFind);
    case Qt::Key_F2:
        return press(btnTicket);
    case Qt::Key_F3:
        return press(btnRegistry);
    case Qt::Key_F4:
        return press(btnSale);
    case Qt::Key_F5:
        return press(btnInpay);
    case Qt::Key_Escape:
        return press(btnClose);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with buffered wedge input means a card ended: the member number is cut from the
        // buffer by the configured read positions and looked up. With an empty buffer, Enter is
        // the visit command.
        if (IsKeyboardWedge(m_reader) && !m_wedge->isEmpty()) {
            const QString number = CutMemberNumber(m_wedge->take(), m_readStart, m_readEnd);
            runCommand([this, number] { CardNumberRead(number, false); });
            return true;
        }
        return press(btnVisit);
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmCustomer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The history keeps what the members and details leave over.
    spBottom->setFixedHeight(qMax(160, pgMain->height() - 415));
    applyVisitGridWidth();
    updateBanners();
}

void TFrmCustomer::applyVisitGridWidth()
{
    // Applies the stored width once, then zeroes it; calls before the window is visible return
    // early and keep the value for a later resize.
    const int total = spBottom->width() - spBottom->handleWidth();
    if (m_storedVisitWidth <= 0 || total <= 0 || !isVisible())
        return;
    // Whatever the settings say, both sides keep a usable share of the window.
    constexpr int MinVisit = 120;
    constexpr int MinHistory = 240;
    // With total 1000, the width is bounded to 120..760, so a stored 900 becomes 760. With total
    // 200, both bounds are 100.
    const int visit = qBound(qMin(MinVisit, total / 2), m_storedVisitWidth, qMax(total / 2, total - MinHistory));
    spBottom->setSizes({ visit, total - visit });
    m_storedVisitWidth = 0;
}

void TFrmCustomer::updateBanners()
{
    if (!imgBanner[0])
        return;
    const QString ini = IniPath();
    const QString reseller = IniFile::readString(ini, BannerSection, QStringLiteral("Reseller"));
    // Banners show only when the ini's Reseller matches the sales info name and the window is at
    // least 1024 wide.
    m_showBanners = !reseller.isEmpty() && LoadSalesInfo().name == reseller;
    const bool show = m_showBanners && width() >= 1024;
    for (int i = 0; i < 3; ++i) {
        QLabel* b = imgBanner[i];
        // Each label loads its image once. A relative path is taken from the program folder, and
        // an invalid movie is deleted, so loading is tried again on the next call.
        if (show && !b->movie() && b->pixmap().isNull()) {
            QString file = IniFile::readString(ini, BannerSection, QStringLiteral("Image%1").arg(i + 1));
            if (!file.isEmpty() && QFileInfo(file).isRelative())
                file = QDir(ProgramDir()).filePath(file);
            auto* movie = new QMovie(file, QByteArray(), b);
            if (movie->isValid()) {
                b->setMovie(movie);
                movie->start();
            } else {
                delete movie;
            }
        }
        // A label stays hidden until it has an image, even when banners are allowed.
        b->setVisible(show && (b->movie() || !b->pixmap().isNull()));
        b->setEnabled(show);
    }
}

// --- Commands ------------------------------------------------------------------

void TFrmCustomer::btnNewClick()
{
    bool ok = false;
    const QString name
        = InputBox(QStringLiteral("신규고객등록"), QStringLiteral("성명을 입력하세요"), QString(), &ok);
    // Cancelling the prompt creates nothing.
    if (!ok)
        return;
    Dataset* ds = Dm->DbGomast;
    // Switching to the name index lets locate find a duplicate name; the member grid stays in name
    // order afterwards.
    ds->setIndexName(QStringLiteral("IName"));
    if (ds->locate(QStringLiteral("Name"), { name })
        && !AskYesNo(QStringLiteral("같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?")))
        return;
    NewMemberByName(this, name);
    RefreshCounters();
}

void TFrmCustomer::btnEditClick()
{
    // The command acts on the last focused grid. The member grid edits the member; program and
    // coupon rows go through hooks and are refused at the limited level; other grids only refresh
    // the counters.
    DbGrid* grid = m_focusGrid ? m_focusGrid.data() : DBGridCust;
    if (!gridHasRows(grid))
        return;
    const CustomerWindowEntries& e = CustomerEntries();
    if (grid == DBGridCust) {
        EditCurrentMember(this);
    } else if (grid == DBGridProReg || grid == DBGridCoupon) {
        if (App::CurrentLevel == LevelLimited) {
            ShowInfo(NoRight);
            return;
        }
        const auto& edit = grid == DBGridProReg ? e.editRegistration : e.editCoupon;
        if (edit)
            edit(this);
    }
    RefreshCounters();
}

void TFrmCustomer::afterMemberRowsChanged()
{
    // Reloads members, redraws the detail panel and recounts after rows belonging to the member
    // changed.
    Dm->DbGomast->refresh();
    currentMemberChanged();
    RefreshCounters();
}

void TFrmCustomer::btnDeleteClick()
{
    DbGrid* grid = m_focusGrid ? m_focusGrid.data() : DBGridCust;
    // The ticket grid is the only one whose rows can be deleted with no current member.
    if (!gridHasRows(grid) || (!memberPresent() && grid != DBGridTicket))
        return;
    Database& db = Dm->database();
    const CustomerWindowEntries& e = CustomerEntries();
    // The member number is 0 when no member is current.
    const qint64 member = memberPresent() ? Dm->DbGomast->value(QStringLiteral("No")).toLongLong() : 0;
    auto rowNo = [grid] { return grid->dataset()->value(QStringLiteral("No")).toLongLong(); };

    if (grid == DBGridCust) {
        if (!AskYesNoDefaultNo(QStringLiteral("고객의 모든 자료가 삭제됩니다.\r\r삭제 할까요?")))
            return;
        // After the cascade, the photo cache is cleared and both locker tables are reloaded if
        // open. A photo file that could not be removed is reported by the path built from the
        // returned gono.
        const MemberDeleteOutcome out = DeleteMemberCascade(db, member, App::ImagePath);
        imgPhoto->clear();
        m_shownPhoto.clear();
        for (Dataset* t : { Dm->DbRaca, Dm->DbRaca1 })
            if (t->isActive())
                t->refresh();
        afterMemberRowsChanged();
        if (out.photoLeft)
            ShowWarning(QStringLiteral("회원 사진 파일을 지울 수 없습니다.\r%1")
                            .arg(MemberPhotoFile(App::ImagePath, MemberPhotoName(out.gono))));
    } else if (grid == DBGridProReg) {
        if (e.deleteRegistration
            && AskYesNoDefaultNo(QStringLiteral("프로그램 등록 자료가 삭제됩니다.\r\r삭제 할까요?"))) {
            e.deleteRegistration(this);
            RefreshCounters();
        }
    } else if (grid == DBGridVisit) {
        if (!AskYesNoDefaultNo(QStringLiteral("방문내역이 삭제됩니다.\r\r삭제 할까요?")))
            return;
        DeleteVisit(db, rowNo(), member);
        Dm->DbVisit->refresh();
        afterMemberRowsChanged();
    } else if (grid == DBGridSales) {
        if (!AskYesNoDefaultNo(QStringLiteral("상품 판매 자료가 삭제됩니다.\r\r삭제 할까요?")))
            return;
        // A failed sales removal is shown, but the tables are reloaded anyway.
        try {
            SalesService(db).removeRow(rowNo());
        } catch (const DbError& e) {
            ShowError(e.message());
        }
        Dm->DbInout->refresh();
        afterMemberRowsChanged();
    } else if (grid == DBGridTicket) {
        // Ticket and locker rows are removed directly from their datasets, without recounting.
        if (AskYesNoDefaultNo(QStringLiteral("일일 입장권 판매 자료가 삭제됩니다.\r\r삭제 할까요?")))
            Dm->DbInout2->remove();
    } else if (grid == DBGridCoupon) {
        if (e.deleteCoupon
            && AskYesNoDefaultNo(QStringLiteral("쿠폰 판매 자료가 삭제됩니다.\r\r삭제 할까요?"))) {
            e.deleteCoupon(this);
            RefreshCounters();
        }
    } else if (grid == DBGridLocker) {
        if (AskYesNoDefaultNo(QStringLiteral("라카 판매 자료가 삭제됩니다.\r\r삭제 할까요?")))
            Dm->DbRacaUsed->remove();
    }
}

void TFrmCustomer::btnFindClick()
{
    TFrmGoFind w(this);
    w.exec();
}

void TFrmCustomer::btnVisitClick()
{
    if (!memberPresent() || !CustomerEntries().checkIn)
        return;
    CustomerEntries().checkIn(this);
    // Focus returns to the member grid after the visit hook's dialog.
    DBGridCust->setFocus();
}

void TFrmCustomer::btnTicketClick()
{
    if (CustomerEntries().dayTicket)
        CustomerEntries().dayTicket(this);
}

void TFrmCustomer::btnRegistryClick()
{
    if (!memberPresent() || !CustomerEntries().registration)
        return;
    CustomerEntries().registration(this);
    RefreshCounters();
}

void TFrmCustomer::btnSaleClick()
{
    if (memberPresent() && CustomerEntries().productSale)
        CustomerEntries().productSale(this);
}

void TFrmCustomer::btnInpayClick()
{
    if (memberPresent() && CustomerEntries().payment)
        CustomerEntries().payment(this);
}

void TFrmCustomer::btnPhotoClick()
{
    if (!memberPresent())
        return;
    // The photo folder is created on demand; an empty ImagePath is refused.
    if (App::ImagePath.isEmpty() || !QDir().mkpath(App::ImagePath)) {
        ShowError(QStringLiteral("사진 폴더를 만들 수 없습니다.\r%1").arg(App::ImagePath));
        return;
    }
    QString source;
    if (photoChooser())
        source = photoChooser()(this);
    else
        source = QFileDialog::getOpenFileName(this, QStringLiteral("사진 선택"), QString(),
            QStringLiteral("사진 (*.jpg *.jpeg *.bmp);;모든 파일 (*)"));
    if (source.isEmpty())
        return;
    Dataset* ds = Dm->DbGomast;
    const QString name = MemberPhotoName(ds->asString(QStringLiteral("Gono")));
    const QString target = MemberPhotoFile(App::ImagePath, name);
    // An empty target means MemberPhotoFile could not build a file for this member number, so
    // nothing is written.
    if (target.isEmpty()) {
        ShowError(QStringLiteral("이 회원번호로는 사진 파일을 만들 수 없습니다."));
        return;
    }
    QString error;
    switch (ImportPhotoFile(source, target, &error)) {
    case PhotoImport::Unsupported:
        ShowInfo(QStringLiteral("파일을 형식이 BMP 또는 JPG 형식만 지원됩니다."));
        return;
    case PhotoImport::Failed:
        ShowError(QStringLiteral("사진을 저장할 수 없습니다.\r%1").arg(error));
        return;
    case PhotoImport::Saved:
        break;
    }
    // The imgpath column is updated only after the file is saved, and it holds the file name
    // rather than the full path.
    ds->edit();
    ds->setValue(QStringLiteral("imgpath"), name);
    ds->post();
    m_shownPhoto.clear();
    showPhoto();
}

void TFrmCustomer::btnCamClick()
{
    if (!memberPresent() || !CustomerEntries().capture)
        return;
    CustomerEntries().capture(this, ReadCaptureDriver());
    // The capture hook may rewrite the same file, so the cache is cleared to force a reload.
    m_shownPhoto.clear();
    showPhoto();
}

void TFrmCustomer::btnPhotoDeleteClick()
{
    const QString file = photoFile();
    // Nothing happens when the member has no photo file on disk.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (!AskYesNoDefaultNo(QStringLiteral("회원의 사진를 삭제합니다.\r\r삭제 할까요?")))
        return;
    // The file is removed before the column is cleared; if removal fails, the row keeps its file
    // name.
    if (!QFile::remove(file)) {
        ShowError(QStringLiteral("사진 파일을 지울 수 없습니다.\r%1").arg(file));
        return;
    }
    Dataset* ds = Dm->DbGomast;
    ds->edit();
    ds->setValue(QStringLiteral("imgpath"), QString());
    ds->post();
    m_shownPhoto.clear();
    imgPhoto->clear();
}

void TFrmCustomer::btnClothClick()
{
    if (!memberPresent())
        return;
    Dataset* ds = Dm->DbGomast;
    const QString now = ds->asString(QStringLiteral("Cloth"));
    // NextClothValue gives the next state; an unchanged value skips the edit and post.
    const QString next = NextClothValue(now);
    if (next == now)
        return;
    ds->edit();
    ds->setValue(QStringLiteral("Cloth"), next);
    ds->post();
}

void TFrmCustomer::chkCountClick()
{
    RefreshCounters();
}

void TFrmCustomer::mnuSortGonoClick()
{
    // Sorting is done by switching the dataset index; the card and caller look-ups also switch to
    // this index.
    Dm->DbGomast->setIndexName(QStringLiteral("IGono"));
}

void TFrmCustomer::mnuSortNameClick()
{
    Dm->DbGomast->setIndexName(QStringLiteral("IName"));
}

void TFrmCustomer::mnuSmsClick()
{
    if (!memberPresent() || !CustomerEntries().sendSms)
        return;
    Dataset* ds = Dm->DbGomast;
    const PhoneParts p = SplitPhoneNumber(ds->asString(QStringLiteral("HandPhone")));
    const QString name = ds->asString(QStringLiteral("Name")).trimmed();
    // When the mobile number cannot be split into three parts, the hook gets empty parts and only
    // the name.
    if (p.ok)
        CustomerEntries().sendSms(this, p.area, p.exchange, p.line, name);
    else
        CustomerEntries().sendSms(this, QString(), QString(), QString(), name);
}

void TFrmCustomer::mnuRacaDeleteClick()
{
    if (memberPresent() && CustomerEntries().clearLockerNumber)
        CustomerEntries().clearLockerNumber(this);
}

void TFrmCustomer::CardNumberRead(const QString& number, bool serial)
{
    if (number.isEmpty())
        return;
    Dataset* ds = Dm->DbGomast;
    // The look-up uses the member-number index, which also leaves the grid sorted by number.
    ds->setIndexName(QStringLiteral("IGono"));
    // A found card goes to the visit command, which still requires its hook.
    if (ds->findKey({ number })) {
        btnVisitClick();
        return;
    }
    // New-member registration is offered only when btnNew is enabled, so it follows the permission
    // level; serial only selects which message text is shown.
    if (btnNew->isEnabled()) {
        if (AskYesNo(QStringLiteral("등록되어 있지  않은 번호입니다.\r\r신규로 등록할 까요?.."))) {
            NewMemberByNumber(this, number);
            RefreshCounters();
        }
    } else {
        ShowInfo(serial ? QStringLiteral("등록되어 있지 않은 번호입니다.")
                        : QStringLiteral("등록되어 있지  않은 번호입니다."));
    }
}

void TFrmCustomer::CallReceived(const QString& number)
{
    // The title is reset first, so a failed look-up still ends with a caption showing the number.
    setWindowTitle(CallerIdCaption(QString(), QString(), false));
    if (number.isEmpty())
        return;
    PhoneMatch match;
    try {
        match = FindMemberByPhone(Dm->database(), number);
    } catch (const DbError&) {
        // A call is a hint for the desk; a failed look-up just shows the number.
    }
    setWindowTitle(CallerIdCaption(number, match.name, match.found));
    // The grid jumps to the caller only when the member was found, this window is the active form
    // and no command is running, so an open dialog is not pulled from under it.
    if (!match.found || ActiveFormIsNot(objectName()) || m_busy > 0)
        return;
    Dataset* ds = Dm->DbGomast;
    ds->setIndexName(QStringLiteral("IGono"));
    ds->findKey({ match.gono });
    raise();
    activateWindow();
}

void OpenCustomer(QWidget* owner)
{
    // The window lives on the stack; exec blocks until done has saved the layouts and closed the
    // devices.
    TFrmCustomer w(owner);
    w.exec();
}
