/*
 * Builds the main window: a menu bar of actions, each tagged with a level threshold, a kind and an
 * availability flag, plus an eight-panel status bar and a background that paints a picture or a
 * built-in title. refreshAvailable asks FindMenuCommand or GetReportOpener whether a command
 * exists, and EnableMenusByLevel combines that answer with LevelThreshold of App::CurrentLevel.
 * The first show or activation queues FormActivate once; it closes the window when nobody is
 * logged in, and otherwise loads the picture, fills the panels and applies the level. Menu
 * commands are wrapped in runGuarded, so a DbError or std::exception becomes an error message.
 */
#include "app/uMain.h"

#include "app/menucommands.h"
#include "app/reportparams.h"
#include "app/uAbout.h"
#include "app/uSelecetVisitDelete.h"
#include "app/uSelectDate.h"
#include "app/uSelectDateProgram.h"
#include "app/users/uLogIn.h"
#include "app/users/uUser.h"
#include "app/users/uUserList.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "common/system.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "maintenance/cleardata.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

TFrmMain* FrmMain = nullptr;

namespace {

// Keys of the dynamic properties each menu action carries: the tag is the level threshold (4 or
// more means level never applies), and kind holds a Kind value.
const char* const kTag = "tag";
// Holds the last result of refreshAvailable for the action.
const char* const kAvailable = "available";
const char* const kKind = "kind";

// Commands of windows that have no menu item of their own.
const QString kHelpDownload = QStringLiteral("helpDownload");
// Uses the same string as the "menuUtilDown" menu item, so the update path finds the same
// registered command that the menu item runs.
const QString kUtilityDownload = QStringLiteral("menuUtilDown");

// Empty means the default utility next to the executable; setUpdateUtilityPath sets it.
QString g_updateUtilityPath;

// Collects depth-first, each action before its submenu's actions, so a search over the result
// meets items in menu order.
void collectActions(const QList<QAction*>& actions, QList<QAction*>& out)
{
    for (QAction* action : actions) {
        out.append(action);
        if (QMenu* sub = action->menu())
            collectActions(sub->actions(), out);
    }
}

}  // namespace

// Maps the level text to the lowest tag that stays enabled. Any other text, including empty, gives
// 1, which enables tags 1 to 3. For example "기능제한" gives 2, so tag-1 items turn off while tag 2
// and tag 3 items stay on.
int LevelThreshold(const QString& level)
{
    if (level == QStringLiteral("기능제한"))
        return 2;
    if (level == QStringLiteral("최소권한"))
        return 3;
    return 1;
}

QString NotAvailableText()
{
    return QStringLiteral("아직 제공되지 않는 기능입니다.");
}

// The client area: "pic/main.jpg" stretched over it when loaded, else silver.
class TFrmMain::Background : public QWidget {
public:
    // Sets a silver window palette with auto-fill so the area has a colour even before any picture
    // is painted.
    explicit Background(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Image"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(pal);
    }
    bool load(const QString& file)
    {
        // A file that fails to load returns false and leaves any earlier picture in place.
        QPixmap picture(file);
        if (picture.isNull())
            return false;
        m_picture = picture;
        update();
        return true;
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_picture.isNull()) {
            // The picture is stretched over the whole widget without keeping its aspect ratio.
            p.drawPixmap(rect(), m_picture);
            return;
        }
        // The built-in picture: a quiet silver gradient with the program's
        // name, so the desk sees a finished screen without "pic/main.jpg".
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0.0, QColor(0xD8, 0xD8, 0xD8));
        g.setColorAt(1.0, QColor(0xA8, 0xAC, 0xB0));
        p.fillRect(rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        QFont title = font();
        // The title grows with the height but never goes below 28 px; a 720 px tall area gives 80
        // px.
        title.setPixelSize(qMax(28, height() / 9));
        title.setBold(true);
        p.setFont(title);
        // The band is twice the title height, with its top one title height above the vertical
        // middle, so the text centres on that middle.
        const QRect band(0, height() / 2 - title.pixelSize(), width(), title.pixelSize() * 2);
        p.setPen(QColor(255, 255, 255, 150));
        // Semi-transparent white text is drawn 2 px down and to the right first, then the dark
        // text on top, for a raised look.
        p.drawText(band.translated(2, 2), Qt::AlignCenter, QStringLiteral("Vigorant"));
        p.setPen(QColor(0x50, 0x58, 0x60));
        p.drawText(band, Qt::AlignCenter, QStringLiteral("Vigorant"));
        QFont sub = font();
        // The subtitle is a third of the title size, at least 13 px, and is drawn just below the
        // band.
        sub.setPixelSize(qMax(13, title.pixelSize() / 3));
        p.setFont(sub);
        p.setPen(QColor(0x60, 0x68, 0x70));
        p.drawText(QRect(0, band.bottom(), width(), sub.pixelSize() * 2), Qt::AlignCenter,
                   QStringLiteral("피트니스 클럽 회원 관리"));
    }

private:
    QPixmap m_picture;
};

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    // Dates: every date the program writes or shows goes through DateText
    // ("YYYY-MM-DD") and the date boxes use "yyyy-MM-dd", so no locale
    // setting is needed here.

    // "굴림체" is a Windows font; NanumGothicCoding is its closest match on
    // Debian (fonts-nanum-coding). Without it the default family stays.
    QFont f = font();
    if (QFontDatabase::families().contains(QStringLiteral("NanumGothicCoding")))
        f.setFamily(QStringLiteral("NanumGothicCoding"));
    f.setPixelSize(13);
    setFont(f);

    // The window starts at a fixed size centred on the primary screen's available area;
    // FormActivate later maximizes it.
    resize(798, 614);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    m_background = new Background(this);
    setCentralWidget(m_background);
    buildMenu();
    buildStatusBar();
    // Computes availability once at construction so tag-4 items with a missing command are already
    // disabled; level-governed items get their state in EnableMenusByLevel.
    for (QAction* action : menuActions())
        refreshAvailable(action);

    FrmMain = this;
}

TFrmMain::~TFrmMain()
{
    // Clears the global only if it still points at this window.
    if (FrmMain == this)
        FrmMain = nullptr;
}

// A null parent puts the menu on the menu bar. The menu and its menuAction share the name so
// menuItem can find submenus; containers are always marked available.
QMenu* TFrmMain::addMenu(QMenu* parent, const QString& caption, const QString& name, int tag)
{
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->setToolTipsVisible(true);
    QAction* action = menu->menuAction();
    action->setObjectName(name);
    action->setProperty(kTag, tag);
    action->setProperty(kKind, static_cast<int>(Kind::Container));
    action->setProperty(kAvailable, true);
    return menu;
}

// The command for a registered item is looked up by name only when the item is triggered, so a
// command registered after the menu was built still runs.
QAction* TFrmMain::addItem(QMenu* menu, const QString& caption, const QString& name, int tag, Kind kind)
{
    auto* action = new QAction(caption, menu);
    action->setObjectName(name);
    action->setProperty(kTag, tag);
    action->setProperty(kKind, static_cast<int>(kind));
    action->setProperty(kAvailable, true);
    menu->addAction(action);
    if (kind == Kind::Registered)
        connect(action, &QAction::triggered, this, [this, name] { runRegistered(name); });
    return action;
}

// Every report carries tag 1, so reports stay enabled only while the threshold is 1.
void TFrmMain::addReport(QMenu* menu, const QString& caption, const QString& name, int code, int days)
{
    QAction* action = addItem(menu, caption, name, 1, Kind::Report);
    connect(action, &QAction::triggered, this, [this, code, days] { runGuarded([=, this] { StartReport(code, days); }); });
}

void TFrmMain::addSeparator(QMenu* menu)
{
    // Separators get tag 0 and the container kind so the refresh loops handle them like any other
    // action.
    QAction* separator = menu->addSeparator();
    separator->setProperty(kTag, 0);
    separator->setProperty(kKind, static_cast<int>(Kind::Container));
    separator->setProperty(kAvailable, true);
}

void TFrmMain::buildMenu()
{
    // Wraps a member-function slot in runGuarded so its exceptions become messages.
    auto builtin = [this](QMenu* menu, const QString& caption, const QString& name, int tag, void (TFrmMain::*slot)()) {
        QAction* action = addItem(menu, caption, name, tag, Kind::Builtin);
        connect(action, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        return action;
    };
    // Registered items run through runRegistered, which finds their command by object name.
    auto later = [this](QMenu* menu, const QString& caption, const QString& name, int tag) {
        return addItem(menu, caption, name, tag, Kind::Registered);
    };

    // Top-level menus carry tag 4, so the level never disables them.
    QMenu* admin = addMenu(nullptr, QStringLiteral("관     리"), QStringLiteral("mnuAdmin"), 4);
    later(admin, QStringLiteral("회원 관리"), QStringLiteral("menuCustomer"), 3);
    later(admin, QStringLiteral("금전 출납"), QStringLiteral("menuAccount"), 1);
    builtin(admin, QStringLiteral("로그 오프"), QStringLiteral("menuLogOff"), 4, &TFrmMain::menuLogOffClick);
    builtin(admin, QStringLiteral("종  료"), QStringLiteral("menuQuit"), 4, &TFrmMain::menuQuitClick);

    QMenu* program = addMenu(nullptr, QStringLiteral("프로그램"), QStringLiteral("mnuProgram"), 4);
    later(program, QStringLiteral("기초 항목"), QStringLiteral("menuProInit"), 1);
    later(program, QStringLiteral("프로그램 등록"), QStringLiteral("menuProgItems"), 1);
    later(program, QStringLiteral("일일 입장권"), QStringLiteral("menuTicket"), 1);

    QMenu* base = addMenu(nullptr, QStringLiteral("기초항목"), QStringLiteral("mnuBase"), 4);
    later(base, QStringLiteral("상품등록"), QStringLiteral("menuGoods"), 2);
    later(base, QStringLiteral("트레이너 등록"), QStringLiteral("menuDamdang"), 2);
    builtin(base, QStringLiteral("관리자 등록"), QStringLiteral("menuManager"), 3, &TFrmMain::menuManagerClick);
    later(base, QStringLiteral("우편번호 등록"), QStringLiteral("menuZipcode"), 2);
    later(base, QStringLiteral("기초설정"), QStringLiteral("menuSetup"), 1);
    builtin(base, QStringLiteral("사용자"), QStringLiteral("menuUser"), 1, &TFrmMain::menuUserClick);

    QMenu* report = addMenu(nullptr, QStringLiteral("보고서"), QStringLiteral("mnuReport"), 4);
    QMenu* customer = addMenu(report, QStringLiteral("회원 관련"), QStringLiteral("mnuReportCustomer"), 1);
    addReport(customer, QStringLiteral("회원등록 현황"), QStringLiteral("menuCustlist"), 101);
    addReport(customer, QStringLiteral("미수회원 현황"), QStringLiteral("menuCustMisuList"), 102);
    QMenu* noneVisit = addMenu(customer, QStringLiteral("미방문 유효 회원 검색"), QStringLiteral("mnuNoneVisitList"), 1);
    addReport(noneVisit, QStringLiteral("3일 미방문"), QStringLiteral("menuNoneVisitList3Day"), 103, 3);
    addReport(noneVisit, QStringLiteral("5일 미방문"), QStringLiteral("menuNoneVisitList5Day"), 103, 5);
    addReport(noneVisit, QStringLiteral("7일 미방문"), QStringLiteral("menuNoneVisitList7Day"), 103, 7);
    {
        // The X-day item is a Report kind for availability, but it runs its own handler, which
        // asks for the day count before calling StartReport with code 103.
        QAction* xDay = addItem(noneVisit, QStringLiteral("X일 미방문"), QStringLiteral("menuNoneVisitListxDay"), 1,
                                Kind::Report);
        connect(xDay, &QAction::triggered, this, [this] { runGuarded([this] { menuNoneVisitListxDayClick(); }); });
    }
    addReport(customer, QStringLiteral("기간 생일 회원 검색"), QStringLiteral("menuBirthDayList"), 104);
    addReport(customer, QStringLiteral("기간 만료 회원 검색"), QStringLiteral("menuEndCustList"), 105);
    addReport(customer, QStringLiteral("현재 유효 회원 검색"), QStringLiteral("menuValidCustList"), 108);
    addSeparator(customer);
    addReport(customer, QStringLiteral("회원별 기간 판매 합계"), QStringLiteral("menuCustSalesSum"), 106);
    addReport(customer, QStringLiteral("회원별 기간 등록 합계"), QStringLiteral("menuCustRegistSum"), 107);

    QMenu* programs = addMenu(report, QStringLiteral("프로그램 관련"), QStringLiteral("mnuReportProgram"), 1);
    addReport(programs, QStringLiteral("프로그램 현황"), QStringLiteral("menuProgitemsList"), 201);
    addReport(programs, QStringLiteral("기간 프로그램 등록 현황"), QStringLiteral("menuProgRegistList"), 202);
    addReport(programs, QStringLiteral("기간 쿠폰  등록 현황"), QStringLiteral("menuCouponeList"), 204);
    addSeparator(programs);
    addReport(programs, QStringLiteral("프로그램별  등록회원 현황"), QStringLiteral("menuProgCustList"), 205);
    addSeparator(programs);
    addReport(programs, QStringLiteral("일별 프로그램 등록 합계"), QStringLiteral("menuDailyProgSum"), 206);
    addReport(programs, QStringLiteral("월별 프로그램 등록 합계"), QStringLiteral("menuMonthlyProgSum"), 207);
    addReport(programs, QStringLiteral("프로그램별 등록 합계"), QStringLiteral("menuProgSum"), 208);

    QMenu* sales = addMenu(report, QStringLiteral("판매 관련"), QStringLiteral("mnuReportSales"), 1);
    addReport(sales, QStringLiteral("상품 등록 현황"), QStringLiteral("menuGoodsList"), 301);
    addReport(sales, QStringLiteral("기간 판매 현황"), QStringLiteral("menuSalesList"), 302);
    addReport(sales, QStringLiteral("입장권 판매 현황"), QStringLiteral("menuTicketList"), 303);
    addSeparator(sales);
    addReport(sales, QStringLiteral("일별 판매 합계"), QStringLiteral("menuDailySalesSum"), 304);
    addReport(sales, QStringLiteral("월별 판매 합계"), QStringLiteral("menuMonthlySalesSum"), 305);

    QMenu* visits = addMenu(report, QStringLiteral("방문 관련"), QStringLiteral("mnuReportVisit"), 1);
    addReport(visits, QStringLiteral("기간 방문 내역"), QStringLiteral("menuVisitList"), 401);
    addReport(visits, QStringLiteral("고객별  방문횟수"), QStringLiteral("menuCustVisitList"), 402);

    QMenu* lockers = addMenu(report, QStringLiteral("라카 관련"), QStringLiteral("mnuReportLocker"), 1);
    addReport(lockers, QStringLiteral("남성 라카 사용 현황"), QStringLiteral("menuManLockerList"), 501);
    addReport(lockers, QStringLiteral("여성 라카 사용 현황"), QStringLiteral("menuWoManLockerList"), 502);
    addReport(lockers, QStringLiteral("락카 판매 현황"), QStringLiteral("menuLockerSalesList"), 503);

    addReport(report, QStringLiteral("일별 매출 합계"), QStringLiteral("menuPaySum"), 601);

    QMenu* data = addMenu(nullptr, QStringLiteral("자료관리"), QStringLiteral("mnuData"), 4);
    later(data, QStringLiteral("자료 백업"), QStringLiteral("menuBackup"), 2);
    later(data, QStringLiteral("자료 정리"), QStringLiteral("menuDataRebuild"), 2);
    later(data, QStringLiteral("자료 복구"), QStringLiteral("menuRestore"), 1);
    later(data, QStringLiteral("Paradox 자료 가져오기"), QStringLiteral("menuImportParadox"), 1);
    later(data, QStringLiteral("금년생일 정리"), QStringLiteral("menuEventDay"), 1);
    addSeparator(data);
    // The four period-delete items share one handler; the item name selects the ClearDataCommand.
    for (const auto& [caption, name] : {std::pair{QStringLiteral("방문자료 삭제"), QStringLiteral("menuClearVisit")},
                                        std::pair{QStringLiteral("등록자료 삭제"), QStringLiteral("menuClearRegist")},
                                        std::pair{QStringLiteral("일일입장 삭제"), QStringLiteral("menuClearTicket")},
                                        std::pair{QStringLiteral("판매자료 삭제"), QStringLiteral("menuClearSalesList")}}) {
        QAction* action = addItem(data, caption, name, 1, Kind::Builtin);
        connect(action, &QAction::triggered, this,
                [this, name] { runGuarded([this, name] { ClearPeriodData(name); }); });
    }
    builtin(data, QStringLiteral("고객매출자료 삭제"), QStringLiteral("menuClearCustomerPay"), 1,
            &TFrmMain::menuClearCustomerPayClick);

    QMenu* help = addMenu(nullptr, QStringLiteral("도움말"), QStringLiteral("mnuHelp"), 4);
    builtin(help, QStringLiteral("About"), QStringLiteral("menuAbout"), 4, &TFrmMain::menuAboutClick);
    builtin(help, QStringLiteral("도움말"), QStringLiteral("menuHelp"), 4, &TFrmMain::menuHelpClick);
    builtin(help, QStringLiteral("프로그램 업데이트"), QStringLiteral("menuUpdate"), 4, &TFrmMain::menuUpdateClick);
    later(help, QStringLiteral("유틸리티 다운로드"), QStringLiteral("menuUtilDown"), 4);
    later(help, QStringLiteral("우편번호 다운로드"), QStringLiteral("menuZipcodeDown"), 4);
    later(help, QStringLiteral("음성 파일 다운로드"), QStringLiteral("menuSoundDownload"), 4);
}

void TFrmMain::buildStatusBar()
{
    struct PanelDef {
        int width;
        Qt::Alignment alignment;
        QString text;
    };
    const PanelDef defs[] = {
        {50, Qt::AlignCenter, QStringLiteral("관리자")},
        {100, Qt::AlignCenter, App::CurrentUser},
        {50, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("권한")},
        {80, Qt::AlignLeft | Qt::AlignVCenter, App::CurrentLevel},
        {50, Qt::AlignCenter, QStringLiteral("판매자")},
        {200, Qt::AlignLeft | Qt::AlignVCenter, QString()},
        {150, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("버전")},
        {100, Qt::AlignLeft | Qt::AlignVCenter, QString()},
    };
    // Numbering from 1 matches panel(number) and the object names panel1 to panel8.
    int number = 1;
    for (const PanelDef& def : defs) {
        auto* label = new QLabel(def.text, statusBar());
        label->setObjectName(QStringLiteral("panel%1").arg(number));
        label->setAlignment(def.alignment);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // The last panel takes the rest of the bar, so the data path shows whole.
        if (number < 8)
            label->setFixedWidth(def.width);
        else
            label->setMinimumWidth(def.width);
        statusBar()->addWidget(label, number < 8 ? 0 : 1);
        m_panels.append(label);
        ++number;
    }
}

// Searches linearly over every action, including those in submenus, and returns the first match in
// menu order, or null when the name is unknown.
QAction* TFrmMain::menuItem(const QString& name) const
{
    const QList<QAction*> actions = menuActions();
    for (QAction* action : actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QList<QAction*> TFrmMain::menuActions() const
{
    QList<QAction*> out;
    collectActions(menuBar()->actions(), out);
    return out;
}

QLabel* TFrmMain::panel(int number) const
{
    // Panels are 1-based; a number outside 1 to 8 gives null, so callers must use a valid number
    // before dereferencing.
    return number >= 1 && number <= m_panels.size() ? m_panels.at(number - 1) : nullptr;
}

bool TFrmMain::backgroundFromFile() const
{
    return m_background->hasPicture();
}

// Whether the command behind an item is part of the program: windows of other
// subsystems register their commands, reports need the report window.
bool TFrmMain::refreshAvailable(QAction* action)
{
    bool available = true;
    switch (static_cast<Kind>(action->property(kKind).toInt())) {
    case Kind::Registered:
        // A registered item is available only while a command is registered under its object name.
        available = static_cast<bool>(FindMenuCommand(action->objectName()));
        break;
    case Kind::Report:
        // Reports depend on a single opener, so all report items become available or unavailable
        // together.
        available = static_cast<bool>(GetReportOpener());
        break;
    case Kind::Builtin:
    case Kind::Container:
        break;
    }
    action->setProperty(kAvailable, available);
    // The tooltip explains why an unavailable item is disabled and is cleared once the item
    // becomes available.
    action->setToolTip(available ? QString() : NotAvailableText());
    // Tag-4 items never follow the level; only a missing command disables them.
    if (action->property(kTag).toInt() >= 4)
        action->setEnabled(available);
    return available;
}

void TFrmMain::EnableMenusByLevel()
{
    // Panels 2 and 4 are rewritten because a login may have changed the user and the level.
    panel(2)->setText(App::CurrentUser);
    panel(4)->setText(App::CurrentLevel);
    const int threshold = LevelThreshold(App::CurrentLevel);
    const QList<QAction*> actions = menuActions();
    for (QAction* action : actions) {
        // Availability is asked again on each call, so commands registered after construction are
        // counted.
        const bool available = refreshAvailable(action);
        const int tag = action->property(kTag).toInt();
        // For example, with "최소권한" the threshold is 3, so a tag-3 item stays enabled if its
        // command exists, while tag-1 and tag-2 items turn off.
        if (tag < 4)
            action->setEnabled(tag >= threshold && available);
    }
}

void TFrmMain::scheduleActivation()
{
    // m_activationQueued is never reset, so FormActivate is queued at most once per window even
    // though showEvent and changeEvent both call here.
    if (m_activationQueued)
        return;
    m_activationQueued = true;
    // A zero timeout runs FormActivate from the event loop after the current show or activation
    // event has finished.
    QTimer::singleShot(0, this, &TFrmMain::FormActivate);
}

// Some window systems never activate a window that was not clicked, so the
// first show starts the first-activation work as well.
void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    scheduleActivation();
}

void TFrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        scheduleActivation();
}

void TFrmMain::FormActivate()
{
    // Guards again in case FormActivate is called directly as well as from the queued timer.
    if (m_activated)
        return;
    m_activated = true;
    // Closing without a login skips the end-of-session work in closeEvent, because LoggedIn is
    // false.
    if (!App::LoggedIn) {
        close();
        return;
    }
    showMaximized();
    const QString picture = QDir(ProgramDir()).filePath(QStringLiteral("pic/main.jpg"));
    // When the picture is missing, or fails to load, the built-in title painting stays.
    if (QFileInfo::exists(picture))
        m_background->load(picture);
    const SalesInfo info = LoadSalesInfo();
    refreshCaption();
    // For example, a seller name of "A" and a phone of "1" give "A Tel:1".
    panel(6)->setText(info.name + QStringLiteral(" Tel:") + info.tel);
    panel(7)->setText(QStringLiteral(" 버전 : ") + FileVersionText());
    panel(8)->setText(QStringLiteral(" 데이터 경로:") + App::DataPath);
    panel(8)->setToolTip(App::DataPath);
    // Processes pending events so the maximized window and the filled panels can update before the
    // menus are recomputed; user input is excluded so no command runs in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EnableMenusByLevel();
}

void TFrmMain::refreshCaption()
{
    QString sangho;
    // The title stays empty unless Dm, its DbUser, an open dataset and a current row all exist.
    if (Dm && Dm->DbUser && Dm->DbUser->isActive() && !Dm->DbUser->isEmpty())
        sangho = Dm->DbUser->asString(QStringLiteral("Sangho"));
    setWindowTitle(sangho);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // End-of-session work runs once and only while logged in; menuUpdateClick clears LoggedIn to
    // skip it.
    if (!m_closed && App::LoggedIn) {
        RecordLastRun(QDate::currentDate());
        if (const SessionEndHook& hook = GetSessionEndHook())
            hook(this);
    }
    m_closed = true;
    // The close is always accepted, and closed is emitted on every close event, including later
    // ones.
    event->accept();
    Q_EMIT closed();
}

void TFrmMain::runGuarded(const std::function<void()>& command)
{
    // Only these two exception families are turned into messages; anything else propagates to the
    // caller.
    try {
        command();
    } catch (const DbError& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmMain::runRegistered(const QString& name)
{
    const MenuCommand command = FindMenuCommand(name);
    // With no registered command the click does nothing, which is the case the disabled item's
    // tooltip reports.
    if (!command)
        return;
    runGuarded([&] { command(this); });
    // The postal-code download may end the session to replace the table.
    if (name == QLatin1String("menuZipcodeDown") && !App::LoggedIn)
        close();
}

void TFrmMain::menuLogOffClick()
{
    {
        // The scope destroys the login dialog before the menus are recomputed from the new or
        // unchanged level.
        TFrmLogIn login(this);
        login.exec();
    }
    // A cancelled login leaves the previous user and level, and so the menu,
    // as they were.
    EnableMenusByLevel();
}

void TFrmMain::menuQuitClick()
{
    close();
}

void TFrmMain::menuManagerClick()
{
    TFrmUserList window(this);
    window.exec();
}

void TFrmMain::menuUserClick()
{
    {
        // The scope destroys the user window before the caption is read again.
        TFrmUser window(this);
        window.exec();
    }
    refreshCaption();
}

void TFrmMain::menuAboutClick()
{
    // A local window, so FrmAbout points at it only while exec runs and is cleared by its
    // destructor.
    TFrmAbout window(this);
    window.exec();
}

void TFrmMain::menuHelpClick()
{
    // The help file is looked for in the program folder and opened through OpenUrl as a local-file
    // URL.
    const QString help = QDir(ProgramDir()).filePath(QStringLiteral("vigorant.chm"));
    if (QFileInfo::exists(help)) {
        OpenUrl(QUrl::fromLocalFile(help));
        return;
    }
    if (!AskYesNo(QStringLiteral("도움말 파일이 없습니다. \r다운로드 할까요?")))
        return;
    // The download command is looked up at click time; without one, the user gets the
    // not-available message.
    if (const MenuCommand download = FindMenuCommand(kHelpDownload))
        download(this);
    else
        ShowInfo(NotAvailableText());
}

QString TFrmMain::updateUtilityPath()
{
    // A path set through setUpdateUtilityPath takes priority over the one next to the executable.
    if (!g_updateUtilityPath.isEmpty())
        return g_updateUtilityPath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vigorant-update"));
}

void TFrmMain::setUpdateUtilityPath(const QString& path)
{
    g_updateUtilityPath = path;
}

void TFrmMain::menuUpdateClick()
{
    const QFileInfo utility(updateUtilityPath());
    if (utility.isFile()) {
        // Starts the utility detached, with the program folder as its working directory; if it
        // cannot start, an error is shown and the session continues.
        if (!QProcess::startDetached(utility.absoluteFilePath(), {}, ProgramDir())) {
            ShowError(QStringLiteral("업데이트 유틸리티를 실행할 수 없습니다."));
            return;
        }
        // The utility replaces the program, so this session ends without the
        // end-of-session work.
        App::LoggedIn = false;
        close();
        return;
    }
    if (!AskYesNo(QStringLiteral("업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?"), MsgKind::Information))
        return;
    if (const MenuCommand download = FindMenuCommand(kUtilityDownload))
        download(this);
    else
        ShowInfo(NotAvailableText());
}

void TFrmMain::menuNoneVisitListxDayClick()
{
    bool ok = false;
    const QString answer = InputBox(QStringLiteral("미방문기간을 입력하세요"), QStringLiteral("미방문기간 "), QString(), &ok);
    // A cancelled input box leaves ok false and starts no report.
    if (!ok)
        return;
    if (!IsInteger(answer)) {
        ShowInfo(QStringLiteral("숫자만 입력하세요"));
        return;
    }
    // toInt reads the trimmed text, so surrounding blanks that IsInteger let through do not turn
    // the count into 0.
    StartReport(103, answer.trimmed().toInt());
}

void TFrmMain::StartReport(int code, int days)
{
    const ReportOpener opener = GetReportOpener();
    // Without an opener the call returns silently; report items are disabled in that case anyway.
    if (!opener)
        return;
    // The dates are cleared first so a report without a period, or a cancelled dialog, cannot
    // reuse an earlier range.
    App::ReportStartDate.clear();
    App::ReportEndDate.clear();
    QString programName;
    switch (ReportPeriodOf(code)) {
    case ReportPeriod::None:
        break;
    case ReportPeriod::Dates: {
        TFrmSelectDate dialog(this);
        // Cancelling returns before ReportCode is set, so nothing is opened.
        if (dialog.exec() != QDialog::Accepted)
            return;
        App::ReportStartDate = dialog.startDateText();
        App::ReportEndDate = dialog.endDateText();
        break;
    }
    case ReportPeriod::ProgramAndDates: {
        TFrmSelectDateProgram dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        App::ReportStartDate = dialog.startDateText();
        App::ReportEndDate = dialog.endDateText();
        // The program is taken from the current row of DbProgram after the dialog closes; with no
        // row, no report is opened.
        Dataset* programs = Dm ? Dm->DbProgram : nullptr;
        if (!programs || programs->isEmpty() || programs->eof())
            return;
        App::ReportProgramCode = programs->asString(QStringLiteral("ProgramCode"));
        programName = programs->asString(QStringLiteral("ProgramName"));
        break;
    }
    }
    App::ReportCode = code;
    // ReportDays is set only for code 103, so other codes leave any earlier value as it was.
    if (code == 103)
        App::ReportDays = days;
    opener(this, ReportCaption(code, days, programName));
}

void TFrmMain::ClearPeriodData(const QString& itemName)
{
    // An unknown item name, or a missing Dm, makes the command do nothing.
    const ClearDataCommand* command = FindClearDataCommand(itemName);
    if (!command || !Dm)
        return;

    QString start;
    QString end;
    {
        // The scope destroys the date dialog before the count query runs.
        TFrmSelecetVisitDelete dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        start = dialog.startDateText();
        end = dialog.endDateText();
    }
    // The question tells how many rows it is about; with none there is no question.
    const qint64 count = CountClearData(Dm->database(), *command, start, end);
    if (count == 0) {
        ShowInfo(QStringLiteral("해당 기간의 자료가 없습니다."));
        return;
    }
    const QString warning = command->firstPart + start + QStringLiteral("~") + end + command->secondPart
        + QStringLiteral("\r\n") + QStringLiteral("대상 자료: %1건").arg(count) + QStringLiteral("\r\n")
        + command->question;
    // "아니오" by default: the Enter that pressed "적용" must not also delete.
    if (!AskYesNoDefaultNo(warning, MsgKind::Warning))
        return;
    // The row count comes from the actual run and may differ from the count shown in the question.
    const int rows = RunClearData(Dm->database(), *command, start, end);
    // Refreshes the table the command names, so open views show the change; a name with no table
    // is skipped.
    if (Dataset* table = Dm->table(command->refreshed))
        table->refresh();
    // The command's deletes flag picks between the deleted and the reset wording.
    ShowInfo((command->deletes ? QStringLiteral("%1건이 삭제되었습니다.")
                               : QStringLiteral("%1건이 초기화되었습니다."))
                 .arg(rows));
}

void TFrmMain::menuClearCustomerPayClick()
{
    const ClearDataCommand* command = FindClearDataCommand(QStringLiteral("menuClearCustomerPay"));
    if (!Dm || !command)
        return;
    // Empty start and end dates are passed because this command uses no date period.
    const qint64 count = CountClearData(Dm->database(), *command, QString(), QString());
    // The default answer is no, as in ClearPeriodData, so a stray Enter does not reset the
    // figures.
    if (!AskYesNoDefaultNo(
            QStringLiteral("고객의 매출금액 \"0\"으로 초기화합니다.\r대상 회원: %1명\r\r초기화 할까요?")
                .arg(count)))
        return;
    const int rows = RunClearData(Dm->database(), *command, QString(), QString());
    if (Dm->DbGomast)
        Dm->DbGomast->refresh();
    ShowInfo(QStringLiteral("%1명의 매출금액이 초기화되었습니다.").arg(rows));
}
