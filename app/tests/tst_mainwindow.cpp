// The main window: menu tree, level rule, status bar, first activation,
// log-off, help, update and the report start.

#include "apptest.h"

#include "app/menucommands.h"
#include "app/reportparams.h"
#include "app/uMain.h"
#include "app/uSelectDate.h"
#include "app/uSelectDateProgram.h"
#include "widgets/dateedit.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// These menu names get do-nothing commands from RegisterEverything, which makes their items count
// as available. cleanup() removes them after every test, so one test's registrations never reach
// the next.
const QStringList kLaterCommands = {
    QStringLiteral("menuCustomer"),    QStringLiteral("menuAccount"),      QStringLiteral("menuProInit"),
    QStringLiteral("menuProgItems"),   QStringLiteral("menuTicket"),       QStringLiteral("menuGoods"),
    QStringLiteral("menuDamdang"),     QStringLiteral("menuZipcode"),      QStringLiteral("menuSetup"),
    QStringLiteral("menuBackup"),      QStringLiteral("menuDataRebuild"),  QStringLiteral("menuRestore"),
    QStringLiteral("menuImportParadox"),
    QStringLiteral("menuEventDay"),    QStringLiteral("menuUtilDown"),     QStringLiteral("menuZipcodeDown"),
    QStringLiteral("menuSoundDownload"),
};

void RegisterEverything()
{
    for (const QString& name : kLaterCommands)
        RegisterMenuCommand(name, [](QWidget*) {});
    // An empty report opener makes report items available without opening anything.
    SetReportOpener([](QWidget*, const QString&) {});
}

// Runs from cleanup() after every test function, so it also clears report openers and commands
// that tests set themselves.
void UnregisterEverything()
{
    for (const QString& name : kLaterCommands)
        UnregisterMenuCommand(name);
    SetReportOpener({});
}

// Builds "depth|name|caption|tag". A separator gives "-" and an empty caption, and a missing "tag"
// property reads as 0, so a separator at depth 2 gives "2|-||0". The two-argument arg() fills %2
// and %3 in one call.
QString Describe(const QAction* action, int depth)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(depth)
        .arg(action->isSeparator() ? QStringLiteral("-") : action->objectName(),
             action->isSeparator() ? QString() : action->text())
        .arg(action->property("tag").toInt());
}

// Depth-first, with each sub-menu's items listed right after their parent, so the list reads in
// the same order as the menu.
void DescribeTree(const QList<QAction*>& actions, int depth, QStringList& out)
{
    for (QAction* action : actions) {
        out << Describe(action, depth);
        if (action->menu())
            DescribeTree(action->menu()->actions(), depth + 1, out);
    }
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { UnregisterEverything(); }
    void menuTree();
    void unavailableItemsStayDisabled();
    void levelRule_data();
    void levelRule();
    void levelRuleFollowsEveryLogin();
    void statusPanels();
    void firstActivation_data();
    void firstActivation();
    void firstActivationWithoutLoginCloses();
    void cancelledLogOffKeepsMenu();
    void help_data();
    void help();
    void updateUtilityStartsAndEndsSession();
    void updateUtilityMissing();
    void noneVisitDays_data();
    void noneVisitDays();
    void periodReport();
    void programReport_data();
    void programReport();
};

void TestMainWindow::menuTree()
{
    // No AppEnv and no sign-in: the window's constructor alone builds the tree.
    TFrmMain main;
    // depth|name|caption|tag; separators as "-".
    const QStringList expected = {
        u"0|mnuAdmin|관     리|4"_s,
        u"1|menuCustomer|회원 관리|3"_s,
        u"1|menuAccount|금전 출납|1"_s,
        u"1|menuLogOff|로그 오프|4"_s,
        u"1|menuQuit|종  료|4"_s,
        u"0|mnuProgram|프로그램|4"_s,
        u"1|menuProInit|기초 항목|1"_s,
        u"1|menuProgItems|프로그램 등록|1"_s,
        u"1|menuTicket|일일 입장권|1"_s,
        u"0|mnuBase|기초항목|4"_s,
        u"1|menuGoods|상품등록|2"_s,
        u"1|menuDamdang|트레이너 등록|2"_s,
        u"1|menuManager|관리자 등록|3"_s,
        u"1|menuZipcode|우편번호 등록|2"_s,
        u"1|menuSetup|기초설정|1"_s,
        u"1|menuUser|사용자|1"_s,
        u"0|mnuReport|보고서|4"_s,
        u"1|mnuReportCustomer|회원 관련|1"_s,
        u"2|menuCustlist|회원등록 현황|1"_s,
        u"2|menuCustMisuList|미수회원 현황|1"_s,
        u"2|mnuNoneVisitList|미방문 유효 회원 검색|1"_s,
        u"3|menuNoneVisitList3Day|3일 미방문|1"_s,
        u"3|menuNoneVisitList5Day|5일 미방문|1"_s,
        u"3|menuNoneVisitList7Day|7일 미방문|1"_s,
        u"3|menuNoneVisitListxDay|X일 미방문|1"_s,
        u"2|menuBirthDayList|기간 생일 회원 검색|1"_s,
        u"2|menuEndCustList|기간 만료 회원 검색|1"_s,
        u"2|menuValidCustList|현재 유효 회원 검색|1"_s,
        u"2|-||0"_s,
        u"2|menuCustSalesSum|회원별 기간 판매 합계|1"_s,
        u"2|menuCustRegistSum|회원별 기간 등록 합계|1"_s,
        u"1|mnuReportProgram|프로그램 관련|1"_s,
        u"2|menuProgitemsList|프로그램 현황|1"_s,
        u"2|menuProgRegistList|기간 프로그램 등록 현황|1"_s,
        u"2|menuCouponeList|기간 쿠폰  등록 현황|1"_s,
        u"2|-||0"_s,
        u"2|menuProgCustList|프로그램별  등록회원 현황|1"_s,
        u"2|-||0"_s,
        u"2|menuDailyProgSum|일별 프로그램 등록 합계|1"_s,
        u"2|menuMonthlyProgSum|월별 프로그램 등록 합계|1"_s,
        u"2|menuProgSum|프로그램별 등록 합계|1"_s,
        u"1|mnuReportSales|판매 관련|1"_s,
        u"2|menuGoodsList|상품 등록 현황|1"_s,
        u"2|menuSalesList|기간 판매 현황|1"_s,
        u"2|menuTicketList|입장권 판매 현황|1"_s,
        u"2|-||0"_s,
        u"2|menuDailySalesSum|일별 판매 합계|1"_s,
        u"2|menuMonthlySalesSum|월별 판매 합계|1"_s,
        u"1|mnuReportVisit|방문 관련|1"_s,
        u"2|menuVisitList|기간 방문 내역|1"_s,
        u"2|menuCustVisitList|고객별  방문횟수|1"_s,
        u"1|mnuReportLocker|라카 관련|1"_s,
        u"2|menuManLockerList|남성 라카 사용 현황|1"_s,
        u"2|menuWoManLockerList|여성 라카 사용 현황|1"_s,
        u"2|menuLockerSalesList|락카 판매 현황|1"_s,
        u"1|menuPaySum|일별 매출 합계|1"_s,
        u"0|mnuData|자료관리|4"_s,
        u"1|menuBackup|자료 백업|2"_s,
        u"1|menuDataRebuild|자료 정리|2"_s,
        u"1|menuRestore|자료 복구|1"_s,
        u"1|menuImportParadox|Paradox 자료 가져오기|1"_s,
        u"1|menuEventDay|금년생일 정리|1"_s,
        u"1|-||0"_s,
        u"1|menuClearVisit|방문자료 삭제|1"_s,
        u"1|menuClearRegist|등록자료 삭제|1"_s,
        u"1|menuClearTicket|일일입장 삭제|1"_s,
        u"1|menuClearSalesList|판매자료 삭제|1"_s,
        u"1|menuClearCustomerPay|고객매출자료 삭제|1"_s,
        u"0|mnuHelp|도움말|4"_s,
        u"1|menuAbout|About|4"_s,
        u"1|menuHelp|도움말|4"_s,
        u"1|menuUpdate|프로그램 업데이트|4"_s,
        u"1|menuUtilDown|유틸리티 다운로드|4"_s,
        u"1|menuZipcodeDown|우편번호 다운로드|4"_s,
        u"1|menuSoundDownload|음성 파일 다운로드|4"_s,
    };
    QStringList actual;
    DescribeTree(main.menuBar()->actions(), 0, actual);
    // Exact comparison: order, depth, captions including their inner spaces, and tags must all
    // match.
    QCOMPARE(actual, expected);
}

void TestMainWindow::unavailableItemsStayDisabled()
{
    AppEnv env;
    TFrmMain main;
    SignIn(main, QStringLiteral("제한없음"));
    // No command is registered for these items here, since cleanup() cleared all registrations, so
    // each should be disabled and marked unavailable.
    for (const char* name : {"menuCustomer", "menuBackup", "menuCustlist", "menuNoneVisitListxDay", "menuUtilDown",
                             "menuSoundDownload"}) {
        QAction* item = main.menuItem(QLatin1String(name));
        QVERIFY2(item, name);
        QVERIFY2(!item->isEnabled(), name);
        QCOMPARE(item->property("available").toBool(), false);
        QCOMPARE(item->toolTip(), QStringLiteral("아직 제공되지 않는 기능입니다."));
        // The tooltip only shows if the parent menu turns tooltips on; QMenu hides them by
        // default.
        QVERIFY(qobject_cast<QMenu*>(item->parent())->toolTipsVisible());
    }
    // Registering the command makes the item available on the next login.
    RegisterMenuCommand(QStringLiteral("menuCustomer"), [](QWidget*) {});
    // Re-runs the enable pass directly, without a new sign-in, to pick up the newly registered
    // command.
    main.EnableMenusByLevel();
    QVERIFY(main.menuItem(QStringLiteral("menuCustomer"))->isEnabled());
    // NotAvailableText() is the same text as the literal checked in the loop above.
    QVERIFY(main.menuItem(QStringLiteral("menuCustomer"))->toolTip() != NotAvailableText());
}

void TestMainWindow::levelRule_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("everythingAvailable");
    QTest::addColumn<QStringList>("enabled");  // every named item and sub-menu below the top menus

    // Items enabled at every level, whether or not other commands are registered.
    const QStringList always = {u"menuLogOff"_s, u"menuQuit"_s, u"menuAbout"_s, u"menuHelp"_s, u"menuUpdate"_s};
    const QStringList downloads = {u"menuUtilDown"_s, u"menuZipcodeDown"_s, u"menuSoundDownload"_s};
    const QStringList branches = {u"mnuReportCustomer"_s, u"mnuNoneVisitList"_s, u"mnuReportProgram"_s,
                                  u"mnuReportSales"_s, u"mnuReportVisit"_s, u"mnuReportLocker"_s};
    const QStringList clears = {u"menuClearVisit"_s, u"menuClearRegist"_s, u"menuClearTicket"_s,
                                u"menuClearSalesList"_s, u"menuClearCustomerPay"_s};
    const QStringList tag2 = {u"menuGoods"_s, u"menuDamdang"_s, u"menuZipcode"_s, u"menuBackup"_s,
                              u"menuDataRebuild"_s};

    // The tree's tags set the rule. Minimum rights enables tags 3 and 4, restricted enables tags 2
    // to 4, and no restriction enables everything. An item is also enabled only when something is
    // registered behind it, which is why the download items appear only in the "everything
    // present" rows.
    QTest::newRow("minimum rights, commands of today")
        << u"최소권한"_s << false << (always + QStringList{u"menuManager"_s});
    QTest::newRow("minimum rights, everything present")
        << u"최소권한"_s << true << (always + downloads + QStringList{u"menuManager"_s, u"menuCustomer"_s});
    QTest::newRow("restricted, commands of today")
        << u"기능제한"_s << false << (always + QStringList{u"menuManager"_s});
    // Report branches and tag-1 items such as menuAccount stay off. The tag-2 items and tag-3
    // menuCustomer come on.
    QTest::newRow("restricted, everything present: no tag-1 command, no report branch")
        << u"기능제한"_s << true
        << (always + downloads + tag2 + QStringList{u"menuManager"_s, u"menuCustomer"_s});
    QTest::newRow("no restriction, commands of today")
        << u"제한없음"_s << false
        << (always + branches + clears + QStringList{u"menuManager"_s, u"menuUser"_s});
    // A level name the window doesn't know behaves exactly like "제한없음".
    QTest::newRow("unknown level counts as no restriction") << u"아무개"_s << false
        << (always + branches + clears + QStringList{u"menuManager"_s, u"menuUser"_s});
}

void TestMainWindow::levelRule()
{
    QFETCH(QString, level);
    QFETCH(bool, everythingAvailable);
    QFETCH(QStringList, enabled);
    if (everythingAvailable)
        RegisterEverything();
    AppEnv env;
    TFrmMain main;
    SignIn(main, level);

    QStringList actual;
    for (QAction* action : main.menuActions()) {
        // A top menu is a "mnu" name with tag 4; it must stay enabled at every level and is left
        // out of the list. Sub-menus such as mnuReportCustomer carry tag 1, so they are counted
        // like items.
        const bool topMenu = action->objectName().startsWith(QLatin1String("mnu")) && action->property("tag").toInt() == 4;
        if (topMenu) {
            QVERIFY(action->isEnabled());
            continue;
        }
        if (action->isSeparator() || !action->isEnabled())
            continue;
        actual << action->objectName();
    }
    // Both lists are sorted, so only the set of enabled items matters, not their order.
    actual.sort();
    enabled.sort();
    QCOMPARE(actual, enabled);
    // After sign-in, panel 2 holds the user's name and panel 4 holds the level exactly as given.
    QCOMPARE(main.panel(2)->text(), u"홍길동"_s);
    QCOMPARE(main.panel(4)->text(), level);
}

// Sign-in runs twice on one window: the second, wider level must enable what the first one left
// off.
void TestMainWindow::levelRuleFollowsEveryLogin()
{
    RegisterEverything();
    AppEnv env;
    TFrmMain main;
    SignIn(main, u"최소권한"_s);
    QVERIFY(!main.menuItem(u"mnuReportCustomer"_s)->isEnabled());
    QVERIFY(!main.menuItem(u"menuGoods"_s)->isEnabled());
    SignIn(main, u"제한없음"_s);
    QVERIFY(main.menuItem(u"mnuReportCustomer"_s)->isEnabled());
    QVERIFY(main.menuItem(u"menuCustlist"_s)->isEnabled());
    QVERIFY(main.menuItem(u"menuGoods"_s)->isEnabled());
}

void TestMainWindow::statusPanels()
{
    AppEnv env;
    TFrmMain main;
    // Seven fixed widths for panels 1 to 7. Panel 8 only has a minimum width, which is why the
    // loop branches at n < 8.
    const QList<int> widths = {50, 100, 50, 80, 50, 200, 150};
    // Eight texts before sign-in: odd panels hold labels and even panels are empty until filled.
    const QStringList texts = {u"관리자"_s, QString(), u"권한"_s, QString(), u"판매자"_s, QString(), u"버전"_s, QString()};
    for (int n = 1; n <= 8; ++n) {
        QLabel* panel = main.findChild<QLabel*>(QStringLiteral("panel%1").arg(n));
        QVERIFY(panel);
        QCOMPARE(panel, main.panel(n));
        QCOMPARE(panel->text(), texts.at(n - 1));
        if (n < 8)
            QCOMPARE(panel->width(), widths.at(n - 1));
        else
            QVERIFY(panel->minimumWidth() >= 100);
    }
    QCOMPARE(main.panel(1)->alignment(), Qt::AlignCenter);
    QVERIFY(main.panel(4)->alignment() & Qt::AlignLeft);
}

void TestMainWindow::firstActivation_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("built-in background") << false;
    QTest::newRow("pic/main.jpg") << true;
}

void TestMainWindow::firstActivation()
{
    QFETCH(bool, withPicture);
    AppEnv env;
    QVERIFY(env.ok);
    // A small JPG at pic/main.jpg makes the window load its background from the file; without it,
    // backgroundFromFile() must be false.
    if (withPicture) {
        QDir(env.dir.path()).mkpath(u"pic"_s);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(env.path(u"pic/main.jpg"_s), "JPG"));
    }
    // Panel 6 joins these two values as "Name Tel:Tel".
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Name"_s, u"한빛상사"_s);
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Tel"_s, u"02-123-4567"_s);
    env.db.exec(u"INSERT INTO User (Sangho) VALUES (?)"_s, {u"비고란트 휘트니스"_s});
    // The row was written through env.db, so the data module's User dataset is refreshed and
    // positioned before the window reads Sangho for its title.
    Dm->DbUser->refresh();
    Dm->DbUser->first();

    TFrmMain main;
    SignIn(main, u"제한없음"_s);
    main.show();
    // First activation happens after show() through the event loop, so the check polls.
    QTRY_VERIFY(main.firstActivationDone());
    QVERIFY(main.isVisible());
    QCOMPARE(main.windowTitle(), u"비고란트 휘트니스"_s);
    QVERIFY(main.windowState() & Qt::WindowMaximized);
    QCOMPARE(main.panel(6)->text(), u"한빛상사 Tel:02-123-4567"_s);
    // " 버전 : " is six characters, so a size above 6 means a version follows it.
    QVERIFY(main.panel(7)->text().startsWith(u" 버전 : "_s));
    QVERIFY(main.panel(7)->text().size() > 6);
    QCOMPARE(main.panel(8)->text(), u" 데이터 경로:"_s + App::DataPath);
    QCOMPARE(main.backgroundFromFile(), withPicture);
    main.close();
}

void TestMainWindow::firstActivationWithoutLoginCloses()
{
    AppEnv env;
    TFrmMain main;
    QSignalSpy closed(&main, &TFrmMain::closed);
    // With no one signed in, first activation must close the window, emit closed once and skip
    // writing LastExec.
    App::LoggedIn = false;
    main.show();
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!main.isVisible());
    QVERIFY(!IniFile::keyExists(IniPath(), u"LastExec"_s, u"0"_s));
}

void TestMainWindow::cancelledLogOffKeepsMenu()
{
    RegisterEverything();
    AppEnv env;
    TFrmMain main;
    SignIn(main, u"기능제한"_s);
    // Records each item's enabled state so the cancelled log-off can be shown to change none of
    // them.
    QMap<QString, bool> before;
    for (QAction* action : main.menuActions())
        before.insert(action->objectName(), action->isEnabled());

    // Cancelling the login dialog leaves the session logged off, but keeps the user, the level and
    // the menu as they were.
    auto watch = OnModal<TFrmLogIn>([](TFrmLogIn* login) { login->btnCancel->click(); });
    main.menuItem(u"menuLogOff"_s)->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(watch->leftOpen, 0);

    QCOMPARE(App::LoggedIn, false);
    QCOMPARE(App::CurrentUser, u"홍길동"_s);
    QCOMPARE(App::CurrentLevel, u"기능제한"_s);
    QMap<QString, bool> after;
    for (QAction* action : main.menuActions())
        after.insert(action->objectName(), action->isEnabled());
    QCOMPARE(after, before);

    // Without a live session, closing skips the session-end work.
    bool hookRan = false;
    // The hook only records whether session-end work ran; it is cleared at once so later tests run
    // without it.
    SetSessionEndHook([&](QWidget*) { hookRan = true; });
    main.close();
    SetSessionEndHook({});
    QVERIFY(!hookRan);
    QVERIFY(!IniFile::keyExists(IniPath(), u"LastExec"_s, u"0"_s));
}

void TestMainWindow::help_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("opened");
    // "\r" breaks the line inside the message, and the text is matched exactly.
    const QString question = u"도움말 파일이 없습니다. \r다운로드 할까요?"_s;
    // An answer of -1 queues no answer; the file exists, so no question may appear.
    QTest::newRow("help file opens") << true << -1 << QStringList() << true;
    QTest::newRow("missing, no download") << false << int(Answer::No) << QStringList{question} << false;
    // Answering Yes leads to a second message, the not-available notice, answered with the Ok
    // queued below.
    QTest::newRow("missing, download not available yet")
        << false << int(Answer::Yes) << QStringList{question, NotAvailableText()} << false;
}

void TestMainWindow::help()
{
    QFETCH(bool, fileThere);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, opened);
    AppEnv env;
    const QString file = env.path(u"vigorant.chm"_s);
    if (fileThere) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QList<QUrl> urls;
    // Records URLs instead of opening them, and reports success by returning true.
    SetUrlOpener([&](const QUrl& url) { urls << url; return true; });
    if (answer >= 0)
        env.prompts.expect(static_cast<Answer>(answer));
    if (answer == int(Answer::Yes))
        env.prompts.expect(Answer::Ok);

    TFrmMain main;
    main.menuItem(u"menuHelp"_s)->trigger();
    // Cleared right after the command, so the captured urls list is not used after this test.
    SetUrlOpener({});

    QStringList shown;
    for (const auto& s : env.prompts.shown())
        shown << s.text;
    QCOMPARE(shown, messages);
    // Every queued answer must have been used by a prompt.
    QVERIFY(env.prompts.allUsed());
    QCOMPARE(urls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(urls.first(), QUrl::fromLocalFile(file));
}

void TestMainWindow::updateUtilityStartsAndEndsSession()
{
    AppEnv env;
    const QString script = env.path(u"vigorant-update"_s);
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes its working folder to a relative file, so started.txt lands wherever
        // the utility was started.
        f.write("#!/bin/sh\npwd > started.txt\n");
    }
    // The script needs the owner's execute bit to be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TFrmMain::setUpdateUtilityPath(script);

    TFrmMain main;
    SignIn(main, u"최소권한"_s);
    QSignalSpy closed(&main, &TFrmMain::closed);
    main.menuItem(u"menuUpdate"_s)->trigger();
    // Reset at once, so other tests use the default utility path.
    TFrmMain::setUpdateUtilityPath(QString());

    // Starting the utility ends the session: closed is emitted once, LoggedIn becomes false, and
    // LastExec is not written.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(App::LoggedIn, false);
    QVERIFY(!IniFile::keyExists(IniPath(), u"LastExec"_s, u"0"_s));
    // The utility runs in the program folder.
    auto startedIn = [&] {
        QFile started(env.path(u"started.txt"_s));
        return started.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(started.readAll().trimmed()) : QString();
    };
    // The utility runs as a separate process, so the check polls until its file has content.
    QTRY_VERIFY(!startedIn().isEmpty());
    // Canonical paths make the comparison hold even when the temporary folder is reached through a
    // symlink.
    QCOMPARE(QDir(startedIn()).canonicalPath(), QDir(env.dir.path()).canonicalPath());
    QCOMPARE(env.prompts.shown().size(), 0);
}

void TestMainWindow::updateUtilityMissing()
{
    AppEnv env;
    TFrmMain::setUpdateUtilityPath(env.path(u"no-such-utility"_s));
    // No to the download question: the window must stay open and signed in.
    env.prompts.expect(Answer::No);
    TFrmMain main;
    SignIn(main, u"제한없음"_s);
    QSignalSpy closed(&main, &TFrmMain::closed);
    main.menuItem(u"menuUpdate"_s)->trigger();
    TFrmMain::setUpdateUtilityPath(QString());

    QCOMPARE(env.prompts.shown().size(), 1);
    QCOMPARE(env.prompts.shown().first().text, u"업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?"_s);
    QCOMPARE(env.prompts.shown().first().kind, MsgKind::Information);
    QCOMPARE(env.prompts.shown().first().buttons, Buttons::YesNo);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(App::LoggedIn, true);
}

void TestMainWindow::noneVisitDays_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("caption");  // empty: no report
    QTest::addColumn<QStringList>("messages");
    // A valid number opens a report whose caption is built from the days. Text or an empty answer
    // shows "숫자만 입력하세요" and opens nothing. Cancel shows nothing at all.
    QTest::newRow("10 days") << u"10"_s << true << u"10일 이상 미방문 고객"_s << QStringList();
    QTest::newRow("not a number") << u"abc"_s << true << QString() << QStringList{u"숫자만 입력하세요"_s};
    QTest::newRow("empty") << QString() << true << QString() << QStringList{u"숫자만 입력하세요"_s};
    QTest::newRow("cancelled") << u"10"_s << false << QString() << QStringList();
}

void TestMainWindow::noneVisitDays()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    QFETCH(QString, caption);
    QFETCH(QStringList, messages);
    QStringList opened;
    SetReportOpener([&](QWidget*, const QString& c) { opened << c; });
    AppEnv env;
    TFrmMain main;
    SignIn(main, u"제한없음"_s);
    // Cleared first, so values left over from an earlier command can't satisfy the checks.
    App::ReportDays = 0;
    App::ReportCode = 0;
    env.prompts.expectInput(answer, confirmed);
    // One Ok is queued for each message the row expects.
    for (int i = 0; i < messages.size(); ++i)
        env.prompts.expect(Answer::Ok);

    QAction* item = main.menuItem(u"menuNoneVisitListxDay"_s);
    QVERIFY(item->isEnabled());
    item->trigger();

    QCOMPARE(env.prompts.inputs().size(), 1);
    QCOMPARE(env.prompts.inputs().first().title, u"미방문기간을 입력하세요"_s);
    QCOMPARE(env.prompts.inputs().first().prompt, u"미방문기간 "_s);
    QStringList shown;
    for (const auto& s : env.prompts.shown())
        shown << s.text;
    QCOMPARE(shown, messages);
    if (caption.isEmpty()) {
        QVERIFY(opened.isEmpty());
        QCOMPARE(App::ReportDays, 0);
    } else {
        QCOMPARE(opened, QStringList{caption});
        // The X-day report uses code 103, carries the typed number of days and no start date.
        QCOMPARE(App::ReportCode, 103);
        QCOMPARE(App::ReportDays, answer.toInt());
        QVERIFY(App::ReportStartDate.isEmpty());
    }
}

void TestMainWindow::periodReport()
{
    QStringList opened;
    SetReportOpener([&](QWidget*, const QString& c) { opened << c; });
    AppEnv env;
    TFrmMain main;
    SignIn(main, u"제한없음"_s);

    const QDate today = QDate::currentDate();
    // The dialog opens on the current month; for a day in Feb 2024 it shows 2024-02-01 to
    // 2024-02-29.
    const QString first = QDate(today.year(), today.month(), 1).toString(u"yyyy-MM-dd"_s);
    const QString last = QDate(today.year(), today.month(), today.daysInMonth()).toString(u"yyyy-MM-dd"_s);
    QString shownStart, shownEnd, title;
    auto watch = OnModal<TFrmSelectDate>([&](TFrmSelectDate* d) {
        title = d->windowTitle();
        shownStart = d->StartDate->dateText();
        shownEnd = d->EndDate->dateText();
        d->StartDate->setDateText(u"2024-03-01"_s);
        d->EndDate->setDateText(u"2024-03-31"_s);
        d->btnOk->click();
    });
    main.menuItem(u"menuProgRegistList"_s)->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(title, u"기간설정"_s);
    QCOMPARE(shownStart, first);
    QCOMPARE(shownEnd, last);
    QCOMPARE(opened, QStringList{u"기간 프로그램 등록 현황"_s});
    // Code 202, with the dates taken from what was typed in the dialog.
    QCOMPARE(App::ReportCode, 202);
    QCOMPARE(App::ReportStartDate, u"2024-03-01"_s);
    QCOMPARE(App::ReportEndDate, u"2024-03-31"_s);

    // Cancel ends the command; a report without a period clears the dates.
    watch = OnModal<TFrmSelectDate>([](TFrmSelectDate* d) { d->btnCancel->click(); });
    // Cancelling the date dialog opens no report, so opened still holds only the first caption.
    main.menuItem(u"menuSalesList"_s)->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(opened.size(), 1);
    main.menuItem(u"menuCustlist"_s)->trigger();
    QCOMPARE(opened.last(), u"회원 등록 현황"_s);
    // The member list asks for no period; it uses code 101 and clears both report dates.
    QCOMPARE(App::ReportCode, 101);
    QVERIFY(App::ReportStartDate.isEmpty() && App::ReportEndDate.isEmpty());
}

void TestMainWindow::programReport_data()
{
    QTest::addColumn<bool>("withPrograms");
    QTest::newRow("catalog with programs") << true;
    QTest::newRow("empty catalog ends silently") << false;
}

void TestMainWindow::programReport()
{
    QFETCH(bool, withPrograms);
    QStringList opened;
    SetReportOpener([&](QWidget*, const QString& c) { opened << c; });
    AppEnv env;
    if (withPrograms) {
        env.db.exec(u"INSERT INTO Program (ProgramCode, ProgramName) VALUES (?, ?)"_s, {u"0001"_s, u"요가"_s});
        env.db.exec(u"INSERT INTO Program (ProgramCode, ProgramName) VALUES (?, ?)"_s, {u"0002"_s, u"헬스"_s});
        // Refreshed so the data module's program list already contains the inserted rows when the
        // dialog opens.
        Dm->DbProgram->refresh();
    }
    TFrmMain main;
    SignIn(main, u"제한없음"_s);
    App::ReportProgramCode.clear();
    auto watch = OnModal<TFrmSelectDateProgram>([](TFrmSelectDateProgram* d) {
        // The program chosen is the current record of Dm->DbProgram, so locating 0002 makes the
        // report name 헬스. With an empty catalog, Ok is clicked with nothing selected.
        if (!Dm->DbProgram->isEmpty()) {
            Dm->DbProgram->first();
            Dm->DbProgram->locate(u"ProgramCode"_s, {u"0002"_s});
        }
        d->btnOk->click();
    });
    main.menuItem(u"menuProgCustList"_s)->trigger();
    QVERIFY(watch->seen);
    // Neither case shows a message: an empty catalog ends the command silently.
    QCOMPARE(env.prompts.shown().size(), 0);
    if (withPrograms) {
        QCOMPARE(opened, QStringList{u"헬스 등록 회원 현황"_s});
        QCOMPARE(App::ReportCode, 205);
        QCOMPARE(App::ReportProgramCode, u"0002"_s);
    } else {
        QVERIFY(opened.isEmpty());
        // No program code is set when nothing could be chosen.
        QVERIFY(App::ReportProgramCode.isEmpty());
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
