/*
 * Drives the member window (TFrmCustomer) through Qt Test against a scratch program folder and
 * database, and checks both what the desk user sees and what ends up in the tables and the
 * settings file. Each test builds a Desk, which resets the global App state, sets the access level
 * and photo folder, and seeds one Setup row. Tests then insert members with raw SQL and call
 * open() to build the data module, and only after that show the window, because the window reads
 * its data through the module. Answers and typed input are queued on the scripted prompter before
 * the key or click that asks for them. Modal dialogs are handled by onDialog. The hooks set
 * through CustomerEntries and SetPhotoFileChooser decide what the window's commands open, and the
 * Desk destructor clears them.
 */
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/datasetmodel.h"
#include "data/dm.h"
#include "devices/cardinput.h"
#include "devices/deskdevices.h"
#include "members/customerservice.h"
#include "members/uCustomer.h"
#include "members/uGoFind.h"
#include "members/uGoInput.h"
#include "widgets/dbgrid.h"
#include "widgets/tests/testsupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs act on the active modal widget once it is a T. The first check is queued with a zero timer,
// so calling onDialog just before the click that opens a modal dialog lets the check run inside
// that dialog's own event loop while the click is still blocked. The check retries every 10 ms, up
// to tries more times (the default of 100 is about one second), and then calls act with nullptr,
// so every act must handle null. act and tries are captured by value so that each retry carries
// its own copy.
template <typename T> void onDialog(std::function<void(T*)> act, int tries = 100)
{
    QTimer::singleShot(0, [act, tries] {
        // qobject_cast gives null both when no modal widget is up yet and when a modal widget of
        // another type is active, and both cases take the retry path.
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(d);
        else if (tries <= 0)
            act(nullptr);
        else
            QTimer::singleShot(10, [act, tries] { onDialog<T>(act, tries - 1); });
    });
}

// A program folder with the data module open, a photo folder and a prompter.
struct Desk {
    // The scratch folder and its database. Every test reads results straight from this database,
    // not through the window.
    TestProgram program;
    // Built only by open(), after the test has seeded its rows. Reset first in the destructor.
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    // Declared after prompter, so it is built after prompter and destroyed before it. This keeps
    // the installed prompter alive for as long as it is installed.
    PrompterGuard guard { &prompter };

    // The default level is the unrestricted one, so a test names a level only when it checks
    // restrictions. ImagePath ends in a slash because the tests build photo paths by plain
    // concatenation, as in ImagePath + "00000001.jpg". The Setup row starts with no card reader
    // and a read range of 1 to 8. Tests that need a reader update that row.
    explicit Desk(const QString& level = u"제한없음"_s)
    {
        App::Reset();
        App::CurrentLevel = level;
        App::ImagePath = program.dir.filePath(u"Images"_s) + u'/';
        QDir().mkpath(App::ImagePath);
        program.db.exec(u"INSERT INTO Setup (Reader, Port, ReadStart, ReadEnd) VALUES ('NONE', '', 1, 8)"_s);
    }
    ~Desk()
    {
        dm.reset();
        // The hooks are cleared so the next test does not start with this test's lambdas, which
        // capture its locals by reference.
        CustomerEntries() = {};
        SetPhotoFileChooser({});
    }
    void open()
    {
        dm = std::make_unique<TDm>(program.db);
        // Positions the Setup dataset on the single row seeded by the constructor.
        dm->DbSetUp->first();
    }
    // Inserts a member with every counter and amount at zero and returns the new row's No key.
    // Tests pass that key to UPDATE ... WHERE No = ? to set the columns they need.
    qint64 member(const QString& gono, const QString& name, const QString& gubun = u"일반회원"_s,
        const QString& sex = u"남"_s)
    {
        QSqlQuery q = program.db.exec(
            u"INSERT INTO GoMast (Gono, Name, Gubun, Sex, Incount, Jancount, OutPay, MiPay, "
            "BonusJanPay) VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0)"_s,
            { gono, name, gubun, sex });
        return q.lastInsertId().toLongLong();
    }
    qint64 num(const QString& sql, const QVariantList& params = {}) const
    {
        return qRound64(program.db.scalar(sql, params).toDouble());
    }
    // The window shown and active, as the desk sees it.
    std::unique_ptr<TFrmCustomer> window()
    {
        auto w = std::make_unique<TFrmCustomer>();
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("member window not active");
        return w;
    }
};

// Delete and edit act on whichever grid has the focus, so a test calls this before pressing them.
// The visit grid needs no tab change. Every other history grid must be the current page of
// pgHistory before it can take the focus.
void focusGrid(TFrmCustomer& w, DbGrid* grid)
{
    // A window becoming active puts the focus on the member grid first.
    QTRY_VERIFY(w.isActiveWindow());
    // Lets the activation's own focus move settle first, so it cannot take the focus back from the
    // grid set below.
    QTest::qWait(10);
    if (grid != w.DBGridVisit)
        w.pgHistory->setCurrentWidget(grid);
    grid->setFocus();
    // Waits until the window itself reports the grid, not just Qt's focus widget.
    QTRY_COMPARE(w.focusedGrid(), grid);
}

} // namespace

// Each private slot is one test, and QTEST_MAIN runs them in declaration order.
// permissionsPerLevel_data supplies the rows for permissionsPerLevel.
class TestCustomer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithMembersAndDetails();
    void countersBlankAndUnqueriedWhenCleared();
    void minimalLevelInsertGivesNoPrompt();
    void permissionsPerLevel_data();
    void permissionsPerLevel();
    void layoutsSurviveReopening();
    void deleteMemberFromWindow();
    void deleteVisitAndSalesFromWindow();
    void newMemberQuestions();
    void editByFocusedGrid();
    void emptyTableCommandsDoNothing();
    void failedDeleteReachesTheUser();
    void keyboardWedgeRead();
    void serialCardReadStartsCheckIn();
    void callerIdCaptionAndPosition();
    void photoLoadAndDelete();
    void clothToggle();
    void sortAndFind();
    void fitsTheDeskScreen();
    void bannersOnlyForTheReseller();
};

void TestCustomer::opensWithMembersAndDetails()
{
    Desk desk;
    desk.member(u"00000002"_s, u"나회원"_s);
    // This member is inserted second but has the lower number, so after sorting on IGono it is the
    // first row the window shows.
    const qint64 id = desk.member(u"00000001"_s, u"가회원"_s, u"쿠폰회원"_s);
    desk.program.db.exec(
        u"UPDATE GoMast SET OutPay = 1234567, Jancount = 3, Juso11 = '서울시', Juso12 = '1동' "
        "WHERE No = ?"_s,
        { id });
    // Only the first member has a visit, so moving to the second member must empty the visit grid.
    desk.program.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES ('00000001', '2026-12-01')"_s);
    desk.open();
    desk.dm->DbGomast->setIndexName(u"IGono"_s);
    desk.dm->DbGomast->first();
    auto w = desk.window();
    QCOMPARE(w->windowTitle(), u"회원 관리"_s);
    QCOMPARE(w->pgMain->count(), 3);
    QCOMPARE(w->pgMain->tabText(1), u"남성 라카 관리 "_s);
    QCOMPARE(w->pgHistory->count(), 5);
    QCOMPARE(w->DBGridCust->model()->rowCount(), 2);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);
    // The detail box formats the amount with thousands separators (1234567 is shown as 1,234,567),
    // and the address box joins Juso11 and Juso12 with a space.
    QCOMPARE(w->detailBox(u"OutPay"_s)->text(), u"1,234,567"_s);
    QCOMPARE(w->detailBox(u"Juso11"_s)->text(), u"서울시 1동"_s);
    QCOMPARE(w->DBGridVisit->model()->rowCount(), 1);
    QCOMPARE(QApplication::focusWidget(), w->DBGridCust);
    // Moving to the next member moves the details and the history with it.
    QTest::keyClick(w->DBGridCust, Qt::Key_Down);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"나회원"_s);
    QCOMPARE(w->DBGridVisit->model()->rowCount(), 0);
    // Commands of later windows are off until they are joined.
    QVERIFY(!w->btnVisit->isEnabled());
    QVERIFY(!w->btnTicket->isEnabled());
    QVERIFY(!w->mnuSms->isEnabled());
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::countersBlankAndUnqueriedWhenCleared()
{
    Desk desk;
    const QString today = DateText(QDate::currentDate());
    // arg(i + 1, 8, 10, '0') pads the number to eight digits, so 1 becomes 00000001.
    for (int i = 0; i < 3; ++i) {
        const qint64 id
            = desk.member(u"%1"_s.arg(i + 1, 8, 10, QChar(u'0')), u"기간%1"_s.arg(i), u"기간회원"_s);
        // Members 0 and 1 run from today to today. Member 2 ended in 2000, so once counted the
        // period label reads 2.
        desk.program.db.exec(u"UPDATE GoMast SET StartDate = ?, EndDate = ? WHERE No = ?"_s,
            { today, i == 2 ? u"2000-01-01"_s : today, id });
    }
    const qint64 c = desk.member(u"00000009"_s, u"쿠폰"_s, u"쿠폰회원"_s);
    // One remaining use and an expiry of today make the coupon label read 1.
    desk.program.db.exec(u"UPDATE GoMast SET Jancount = 2, ExpireDate = ? WHERE No = ?"_s, { today, c });
    // With the saved counter switch off, the window must show blank period and coupon labels.
    // CounterQueriesRun staying the same proves no count query ran. The total label is filled
    // either way.
    IniFile::writeBool(IniPath(), u"Cnt"_s, u"0"_s, false);
    desk.open();
    const qint64 before = CounterQueriesRun();
    auto w = desk.window();
    QVERIFY(!w->chkCount->isChecked());
    QCOMPARE(w->lblTotal->text(), u"총 고객수 : 4"_s);
    QCOMPARE(w->lblPeriod->text(), u"기간 인원 : "_s);
    QCOMPARE(w->lblCoupon->text(), u"쿠폰 인원 : "_s);
    QCOMPARE(CounterQueriesRun(), before);

    QTest::mouseClick(w->chkCount, Qt::LeftButton);
    QVERIFY(w->chkCount->isChecked());
    QCOMPARE(w->lblPeriod->text(), u"기간 인원 : 2"_s);
    QCOMPARE(w->lblCoupon->text(), u"쿠폰 인원 : 1"_s);
    QVERIFY(CounterQueriesRun() > before);
    // Closing the window stores the checkbox state, which ReadCountCheck then reads back as true.
    w->reject();
    QCOMPARE(ReadCountCheck(), true);
}

void TestCustomer::minimalLevelInsertGivesNoPrompt()
{
    Desk desk(u"최소권한"_s);
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.open();
    auto w = desk.window();
    QVERIFY(!w->btnNew->isEnabled());
    // At the minimal level the Insert and Delete keys on the grid are ignored too, not only the
    // button. Neither asks anything and the row count stays 1.
    QTest::keyClick(w->DBGridCust, Qt::Key_Insert);
    QTest::keyClick(w->DBGridCust, Qt::Key_Delete);
    // Gives any queued handler time to run before the prompter is checked.
    QTest::qWait(20);
    QVERIFY(desk.prompter.inputs().isEmpty());
    QVERIFY(desk.prompter.shown().isEmpty());
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 1);
    // The search stays open to every level.
    QVERIFY(w->btnFind->isEnabled());
}

void TestCustomer::permissionsPerLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("enabled");
    // The eight commands whose enabled state the level controls. At the full level all eight are
    // on. The limited row does not check btnPhotoDelete either way.
    const QStringList all { u"btnNew"_s, u"btnEdit"_s, u"btnDelete"_s, u"btnFind"_s, u"btnPhoto"_s,
        u"btnPhotoDelete"_s, u"btnCloth"_s, u"chkCount"_s };
    QTest::newRow("full") << u"제한없음"_s << QStringList {} << all;
    QTest::newRow("limited") << u"기능제한"_s << QStringList { u"btnDelete"_s, u"chkCount"_s }
                             << QStringList { u"btnNew"_s, u"btnEdit"_s, u"btnFind"_s, u"btnPhoto"_s,
                                    u"btnCloth"_s };
    QTest::newRow("minimal") << u"최소권한"_s
                             << QStringList { u"btnNew"_s, u"btnEdit"_s, u"btnDelete"_s, u"btnPhoto"_s,
                                    u"btnPhotoDelete"_s, u"btnCloth"_s, u"chkCount"_s }
                             << QStringList { u"btnFind"_s };
}

void TestCustomer::permissionsPerLevel()
{
    QFETCH(QString, level);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, enabled);
    // The window is built at the full level, and the level under test is applied afterwards. This
    // checks that re-applying the level also turns commands off.
    Desk desk(u"제한없음"_s);
    desk.open();
    // Every command's window joined: only the level decides.
    CustomerWindowEntries& e = CustomerEntries();
    // Sets all five hooks to the same do-nothing lambda, so the commands that depend on a joined
    // window depend on the level alone.
    e.checkIn = e.dayTicket = e.registration = e.productSale = e.payment = [](QWidget*) {};
    auto w = desk.window();
    QVERIFY(w->btnDelete->isEnabled());
    // The level is applied again each time the window becomes active.
    App::CurrentLevel = level;
    // Called directly to stand for the window becoming active again, which is when the level is
    // read.
    w->FormActivate();
    for (const QString& name : disabled)
        QVERIFY2(!w->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
    for (const QString& name : enabled)
        QVERIFY2(w->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
    // Ticket and payment are off only at the minimal level. Visit stays on at every level.
    const bool minimal = level == u"최소권한"_s;
    QCOMPARE(w->btnTicket->isEnabled(), !minimal);
    QCOMPARE(w->btnInpay->isEnabled(), !minimal);
    QVERIFY(w->btnVisit->isEnabled());
}

void TestCustomer::layoutsSurviveReopening()
{
    Desk desk;
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.open();
    QStringList order;
    int nameWidth = 0;
    {
        auto w = desk.window();
        QHeaderView* h = w->DBGridCust->horizontalHeader();
        DatasetModel* m = w->DBGridCust->datasetModel();
        const int name = m->columnFields().indexOf(u"Name"_s);
        const int eng = m->columnFields().indexOf(u"NameEng"_s);
        // Requires both columns to exist and Name not to already be logical column 0. Otherwise
        // the later check that Name comes first would pass without any restore.
        QVERIFY(name > 0 && eng > 0);
        h->moveSection(h->visualIndex(name), 0);
        h->resizeSection(name, 177);
        h->setSectionHidden(eng, true);
        QHeaderView* sales = w->DBGridSales->horizontalHeader();
        // The order the sales header shows after the move is recorded field by field, and the
        // reopened window must match it exactly.
        sales->moveSection(2, 0);
        for (int v = 0; v < sales->count(); ++v)
            order << w->DBGridSales->datasetModel()->fieldAt(sales->logicalIndex(v));
        w->spBottom->setSizes({ 420, 600 });
        nameWidth = h->sectionSize(name);
        // Closing the window saves the column layout and the splitter width. The window is only
        // rejected, not destroyed, so the settings are written on close.
        w->reject();
    }
    // Name was moved first with width 177, so the saved column list starts with its entry.
    QVERIFY(IniFile::readString(IniPath(), u"CUST"_s, u"Columns"_s).startsWith(u"Name:177:1"_s));
    QCOMPARE(ReadVisitGridWidth(), 420);
    {
        auto w = desk.window();
        QHeaderView* h = w->DBGridCust->horizontalHeader();
        DatasetModel* m = w->DBGridCust->datasetModel();
        const int name = m->columnFields().indexOf(u"Name"_s);
        QCOMPARE(h->logicalIndex(0), name);
        QCOMPARE(h->sectionSize(name), nameWidth);
        QVERIFY(h->isSectionHidden(m->columnFields().indexOf(u"NameEng"_s)));
        QHeaderView* sales = w->DBGridSales->horizontalHeader();
        QStringList again;
        for (int v = 0; v < sales->count(); ++v)
            again << w->DBGridSales->datasetModel()->fieldAt(sales->logicalIndex(v));
        QCOMPARE(again, order);
        QCOMPARE(w->spBottom->sizes().first(), 420);
    }
    // A stored width of 5 or less gives the default.
    WriteVisitGridWidth(3);
    QCOMPARE(ReadVisitGridWidth(), 300);

    // A width past the window (a hand-edited or damaged setting) leaves the
    // history its share, and what is stored again fits the window.
    IniFile::writeString(IniPath(), u"VWidth"_s, u"0"_s, u"2147483647"_s);
    int windowWidth = 0;
    {
        auto w = desk.window();
        QTRY_VERIFY(w->spBottom->sizes().size() == 2 && w->pgHistory->width() >= 240);
        QVERIFY(w->DBGridVisit->width() >= 120);
        QVERIFY(w->DBGridVisit->width() < w->spBottom->width());
        windowWidth = w->width();
        w->reject();
    }
    // On close the window stores the width it actually used, so the damaged value is replaced by
    // one narrower than the window.
    QVERIFY2(ReadVisitGridWidth() < windowWidth, qPrintable(QString::number(ReadVisitGridWidth())));
}

void TestCustomer::deleteMemberFromWindow()
{
    Desk desk;
    // An empty Sex string, so deleting a member with that column blank is covered.
    const qint64 id = desk.member(u"00000001"_s, u"가회원"_s, u"일반회원"_s, QString());
    desk.member(u"00000002"_s, u"나회원"_s);
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3", "Visit" })
        desk.program.db.exec(u"INSERT INTO %1 (Gono) VALUES ('00000001')"_s.arg(QLatin1String(t)));
    desk.program.db.exec(
        u"INSERT INTO Raca1 (RacaNo, Gono, Name, Status) VALUES (5, '00000001', '가회원', 1)"_s);
    QFile photo(App::ImagePath + u"00000001.jpg"_s);
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.close();
    SetMemberPhotoName(desk.program.db, id, u"00000001.jpg"_s);
    desk.open();
    desk.dm->DbGomast->setIndexName(u"IGono"_s);
    auto w = desk.window();
    focusGrid(*w, w->DBGridCust);

    // No keeps everything.
    desk.prompter.expect(Answer::No);
    QTest::keyClick(w->DBGridCust, Qt::Key_Delete);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 2);
    QCOMPARE(desk.prompter.shown().last().text, u"고객의 모든 자료가 삭제됩니다.\r\r삭제 할까요?"_s);
    QCOMPARE(desk.prompter.shown().last().buttons, Buttons::YesNoDefaultNo);

    desk.prompter.expect(Answer::Yes);
    QTest::keyClick(w->DBGridCust, Qt::Key_Delete);
    QVERIFY(desk.prompter.allUsed());
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 1);
    // Yes removes the member's rows from all five child tables. It clears the locker's Gono,
    // deletes the photo file and moves the window to the remaining member with an updated total.
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3", "Visit" })
        QCOMPARE(desk.num(u"SELECT COUNT(*) FROM %1"_s.arg(QLatin1String(t))), 0);
    QCOMPARE(desk.program.db.scalar(u"SELECT Gono FROM Raca1 WHERE RacaNo = 5"_s).toString(), QString());
    QVERIFY(!QFile::exists(App::ImagePath + u"00000001.jpg"_s));
    QCOMPARE(w->DBGridCust->model()->rowCount(), 1);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"나회원"_s);
    QCOMPARE(w->lblTotal->text(), u"총 고객수 : 1"_s);
}

void TestCustomer::deleteVisitAndSalesFromWindow()
{
    Desk desk;
    const qint64 id = desk.member(u"00000001"_s, u"가회원"_s, u"쿠폰회원"_s);
    // These counts are set so the reversals below can be worked out: removing one visit takes 5 to
    // 4 visits and 2 to 3 remaining uses.
    desk.program.db.exec(
        u"UPDATE GoMast SET Incount = 5, Jancount = 2, OutPay = 100000, MiPay = 30000, BonusJanPay = 0 WHERE No = ?"_s,
        { id });
    desk.program.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES ('00000001', '2026-12-01')"_s);
    // A sale of 50000 with 30000 unpaid. Deleting it takes OutPay from 100000 to 50000 and MiPay
    // from 30000 to 0.
    desk.program.db.exec(u"INSERT INTO Inout (Gjong, GDate, Gono, OutPay, InPay, MiPay, Point) "
                         "VALUES ('매출', '2026-12-01', '00000001', 50000, 20000, 30000, 0)"_s);
    desk.open();
    auto w = desk.window();

    focusGrid(*w, w->DBGridVisit);
    desk.prompter.expect(Answer::Yes);
    QTest::keyClick(w->DBGridVisit, Qt::Key_Delete);
    QCOMPARE(desk.prompter.shown().last().text, u"방문내역이 삭제됩니다.\r\r삭제 할까요?"_s);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM Visit"_s), 0);
    QCOMPARE(desk.num(u"SELECT Incount FROM GoMast"_s), 4);
    QCOMPARE(desk.num(u"SELECT Jancount FROM GoMast"_s), 3);
    QCOMPARE(w->detailBox(u"Jancount"_s)->text(), u"3"_s);

    focusGrid(*w, w->DBGridSales);
    desk.prompter.expect(Answer::Yes);
    // With the sales grid focused, the delete button deletes the sale and not the member.
    QTest::mouseClick(w->btnDelete, Qt::LeftButton);
    QCOMPARE(desk.prompter.shown().last().text, u"상품 판매 자료가 삭제됩니다.\r\r삭제 할까요?"_s);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM Inout"_s), 0);
    QCOMPARE(desk.num(u"SELECT OutPay FROM GoMast"_s), 50000);
    QCOMPARE(desk.num(u"SELECT MiPay FROM GoMast"_s), 0);
    QCOMPARE(w->detailBox(u"OutPay"_s)->text(), u"50,000"_s);
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::newMemberQuestions()
{
    Desk desk;
    desk.program.db.exec(u"UPDATE Setup SET ReadEnd = 8"_s);
    desk.member(u"00000001"_s, u"홍길동"_s);
    desk.open();
    auto w = desk.window();

    // Cancel ends at once.
    desk.prompter.expectInput(QString(), false);
    QTest::keyClick(w->DBGridCust, Qt::Key_Insert);
    QCOMPARE(desk.prompter.inputs().last().title, u"신규고객등록"_s);
    QCOMPARE(desk.prompter.inputs().last().prompt, u"성명을 입력하세요"_s);

    // The same name asks first; No ends.
    desk.prompter.expectInput(u"홍길동"_s);
    // A name that already exists asks before going on. No leaves the table as it was.
    desk.prompter.expect(Answer::No);
    QTest::keyClick(w->DBGridCust, Qt::Key_Insert);
    QCOMPARE(desk.prompter.shown().last().text, u"같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?"_s);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 1);

    // Yes goes on to the entry window with the name and the next number.
    desk.prompter.expectInput(u"홍길동"_s);
    desk.prompter.expect(Answer::Yes);
    bool seen = false;
    // Installed before the click because the entry window is modal and the click does not return
    // until it closes. The new number is one past the highest existing one, 00000001 to 00000002.
    // Cancelling the entry window adds no row.
    onDialog<TFrmGoInput>([&seen](TFrmGoInput* d) {
        if (!d)
            return;
        seen = d->edtName->text() == u"홍길동"_s && d->edtGono->text() == u"00000002"_s;
        d->btnCancelClick();
    });
    QTest::keyClick(w->DBGridCust, Qt::Key_Insert);
    QTRY_VERIFY(seen);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 1);
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::editByFocusedGrid()
{
    Desk desk(u"기능제한"_s);
    desk.member(u"00000001"_s, u"가회원"_s, u"기간회원"_s);
    desk.program.db.exec(u"INSERT INTO Registry (Gono, ProgramName) VALUES ('00000001', '헬스')"_s);
    desk.open();
    int edits = 0;
    // Counts calls, so the test can show the refused edit never reaches the registration window.
    CustomerEntries().editRegistration = [&edits](QWidget*) { ++edits; };
    auto w = desk.window();

    // The member grid edits the member, with the restricted boxes read-only.
    bool seen = false;
    onDialog<TFrmGoInput>([&seen](TFrmGoInput* d) {
        if (!d)
            return;
        // At the limited level the remaining-count box opens read-only.
        seen = d->edtName->text() == u"가회원"_s && d->edtJancount->isReadOnly();
        d->btnCancelClick();
    });
    QTest::keyClick(w->DBGridCust, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(seen);

    // A registration is refused for this level.
    focusGrid(*w, w->DBGridProReg);
    desk.prompter.expect(Answer::Ok);
    QTest::mouseClick(w->btnEdit, Qt::LeftButton);
    QCOMPARE(desk.prompter.shown().last().text, u"사용할 권한이 없습니다."_s);
    QCOMPARE(edits, 0);
    // The level is changed without re-activating the window. The second click succeeding shows the
    // check reads the level at click time.
    App::CurrentLevel = u"제한없음"_s;
    QTest::mouseClick(w->btnEdit, Qt::LeftButton);
    QCOMPARE(edits, 1);
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::emptyTableCommandsDoNothing()
{
    Desk desk;
    desk.open();
    // The chooser always returns a file that does not exist. With no members, no command may get
    // as far as using it.
    SetPhotoFileChooser([](QWidget*) { return u"/nonexistent.jpg"_s; });
    auto w = desk.window();
    QCOMPARE(w->lblTotal->text(), u"총 고객수 : 0"_s);
    QTest::keyClick(w->DBGridCust, Qt::Key_Delete);
    QTest::keyClick(w->DBGridCust, Qt::Key_E, Qt::ControlModifier);
    // Every row-dependent command is pressed with an empty table. None may ask a question or add a
    // row.
    for (QPushButton* b : { w->btnPhoto, w->btnPhotoDelete, w->btnCloth, w->btnDelete, w->btnEdit })
        QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(desk.prompter.shown().isEmpty());
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 0);
}

void TestCustomer::failedDeleteReachesTheUser()
{
    Desk desk;
    desk.member(u"00000001"_s, u"가회원"_s);
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3" })
        desk.program.db.exec(u"INSERT INTO %1 (Gono) VALUES ('00000001')"_s.arg(QLatin1String(t)));
    // A table of the cascade refuses the delete half way (as a locked or
    // damaged file would).
    failInside(desk.program.db, u"refuse"_s, u"Inout3"_s, u"DELETE"_s, {}, u"locked"_s);
    desk.open();
    auto w = desk.window();
    desk.prompter.expect(Answer::Yes);
    // One Yes for the confirmation and one Ok for the error message that follows.
    desk.prompter.expect(Answer::Ok);
    QTest::keyClick(w->DBGridCust, Qt::Key_Delete);
    QCOMPARE(desk.prompter.shown().size(), 2);
    QCOMPARE(desk.prompter.shown().last().kind, MsgKind::Error);
    QCOMPARE(desk.num(u"SELECT COUNT(*) FROM GoMast"_s), 1);
    // Every child table still has its row and the member remains, so nothing of the partial delete
    // is kept.
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3" })
        QCOMPARE(desk.num(u"SELECT COUNT(*) FROM %1"_s.arg(QLatin1String(t))), 1);
    QVERIFY(desk.prompter.shown().last().text.contains(u"locked"_s));
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);
    // The desk goes on working.
    QCOMPARE(QApplication::focusWidget(), w->DBGridCust);
}

void TestCustomer::keyboardWedgeRead()
{
    Desk desk;
    // The number read is the 8 characters starting at the third. Ten typed digits, 0012345678,
    // give 12345678.
    desk.program.db.exec(u"UPDATE Setup SET Reader = 'KBWedge', ReadStart = 3, ReadEnd = 8"_s);
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.member(u"12345678"_s, u"카드회원"_s);
    desk.open();
    QStringList checkedIn;
    // Records the member that is current when check-in is called. This proves the window moved to
    // the card's member first.
    CustomerEntries().checkIn = [&checkedIn](QWidget*) { checkedIn << Dm->DbGomast->asString(u"Gono"_s); };
    auto w = desk.window();
    QTest::keyClicks(w->DBGridCust, u"0012345678"_s);
    QTest::keyClick(w->DBGridCust, Qt::Key_Return);
    QCOMPARE(checkedIn, QStringList { u"12345678"_s });
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"카드회원"_s);

    // Enter with an empty buffer checks in the current member.
    QTest::keyClick(w->DBGridCust, Qt::Key_Enter);
    QCOMPARE(checkedIn.size(), 2);

    // An unknown number asks for a new member; No ends.
    desk.prompter.expect(Answer::No);
    QTest::keyClicks(w->DBGridCust, u"0099999999"_s);
    QTest::keyClick(w->DBGridCust, Qt::Key_Return);
    QCOMPARE(
        desk.prompter.shown().last().text, u"등록되어 있지  않은 번호입니다.\r\r신규로 등록할 까요?.."_s);
    QCOMPARE(checkedIn.size(), 2);
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::serialCardReadStartsCheckIn()
{
    char name[256] = {};
    int master = -1, slave = -1;
    // A pseudo-terminal plays the serial card reader. Its slave side's device name is mapped to
    // COM2 in the settings, and the window opens it by that name.
    QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
    termios t {};
    tcgetattr(master, &t);
    // Raw mode makes the bytes written on the master reach the reader unchanged, with the carriage
    // return that ends each read.
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    ::close(slave);

    // The minimal level turns off new-member entry, so an unknown card only gets an information
    // message and no question.
    Desk desk(u"최소권한"_s);
    IniFile::writeString(IniPath(), SerialPortsSection(), u"COM2"_s, QString::fromLocal8Bit(name));
    desk.program.db.exec(u"UPDATE Setup SET Reader = 'MST1222', Port = 'COM2', ReadStart = 1, ReadEnd = 8"_s);
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.member(u"12345678"_s, u"카드회원"_s);
    desk.open();
    QStringList checkedIn;
    CustomerEntries().checkIn = [&checkedIn](QWidget*) { checkedIn << Dm->DbGomast->asString(u"Gono"_s); };
    auto w = desk.window();
    QVERIFY(w->devices()->readerOpen());
    QVERIFY(::write(master, "12345678\r", 9) == 9);
    // The read arrives through the event loop, so the result is polled.
    QTRY_COMPARE(checkedIn, QStringList { u"12345678"_s });

    // Not on file, and "신규" is off for this level: the serial wording.
    QVERIFY(::write(master, "99999999\r", 9) == 9);
    QTRY_COMPARE(desk.prompter.shown().size(), 1);
    QCOMPARE(desk.prompter.shown().last().text, u"등록되어 있지 않은 번호입니다."_s);
    w->reject();
    // Closing the window also closes the serial reader.
    QVERIFY(!w->devices()->readerOpen());
    ::close(master);
}

void TestCustomer::callerIdCaptionAndPosition()
{
    Desk desk;
    const qint64 a = desk.member(u"00000001"_s, u"가회원"_s);
    const qint64 b = desk.member(u"00000002"_s, u"나회원"_s);
    desk.program.db.exec(u"UPDATE GoMast SET Tel1 = '02-123-4567' WHERE No = ?"_s, { b });
    desk.program.db.exec(u"UPDATE GoMast SET HandPhone = '010-123-4567' WHERE No = ?"_s, { a });
    desk.open();
    desk.dm->DbGomast->setIndexName(u"IGono"_s);
    desk.dm->DbGomast->first();
    auto w = desk.window();
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);

    // A number that matches a stored telephone puts the member's name and number in the title and
    // moves the window to that member.
    w->CallReceived(u"02-123-4567"_s);
    QCOMPARE(w->windowTitle(), u"회원 관리 [나회원 : 02-123-4567]에서 전화가 왔습니다."_s);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"나회원"_s);

    // Raw digits go through CallerIdLookupNumber and match the stored mobile number, which the
    // title shows in its dashed form.
    w->CallReceived(CallerIdLookupNumber(u"0101234567"_s));
    QCOMPARE(w->windowTitle(), u"회원 관리 [가회원 : 010-123-4567]에서 전화가 왔습니다."_s);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);

    // An unknown number shows only the number in the title and leaves the current member in place.
    w->CallReceived(u"031-555-0000"_s);
    QCOMPARE(w->windowTitle(), u"회원 관리 [031-555-0000]에서 전화가 왔습니다."_s);
    // A six-digit number puts back the plain title, and the current member stays the same.
    w->CallReceived(CallerIdLookupNumber(u"123456"_s));
    QCOMPARE(w->windowTitle(), u"회원 관리"_s);
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);
}

void TestCustomer::photoLoadAndDelete()
{
    Desk desk;
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.open();
    const QString bmp = desk.program.dir.filePath(u"face.bmp"_s);
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(bmp, "BMP"));
    // PNG content under a .jpg name, so the check must go by the file's content and not its
    // extension.
    const QString png = desk.program.dir.filePath(u"face.jpg"_s); // a PNG under a JPEG name
    QVERIFY(img.save(png, "PNG"));
    QString next;
    SetPhotoFileChooser([&next](QWidget*) { return next; });
    auto w = desk.window();
    const QString stored = App::ImagePath + u"00000001.jpg"_s;

    next = png;
    desk.prompter.expect(Answer::Ok);
    QTest::mouseClick(w->btnPhoto, Qt::LeftButton);
    QCOMPARE(desk.prompter.shown().last().text, u"파일을 형식이 BMP 또는 JPG 형식만 지원됩니다."_s);
    QVERIFY(!QFile::exists(stored));

    next = bmp;
    // A BMP is accepted and saved as JPEG, named after the member number, in the image folder. Its
    // file name goes into imgpath and the picture is shown.
    QTest::mouseClick(w->btnPhoto, Qt::LeftButton);
    QVERIFY(QFile::exists(stored));
    QCOMPARE(QImageReader(stored).format(), QByteArray("jpeg"));
    QCOMPARE(desk.program.db.scalar(u"SELECT imgpath FROM GoMast"_s).toString(), u"00000001.jpg"_s);
    QVERIFY(!w->imgPhoto->pixmap().isNull());

    // Deleting asks first, then removes the file, clears imgpath and clears the picture.
    desk.prompter.expect(Answer::Yes);
    QTest::mouseClick(w->btnPhotoDelete, Qt::LeftButton);
    QCOMPARE(desk.prompter.shown().last().text, u"회원의 사진를 삭제합니다.\r\r삭제 할까요?"_s);
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(desk.program.db.scalar(u"SELECT imgpath FROM GoMast"_s).toString(), QString());
    QVERIFY(w->imgPhoto->pixmap().isNull());
    // Without a photo file the button asks nothing.
    QTest::mouseClick(w->btnPhotoDelete, Qt::LeftButton);
    QVERIFY(desk.prompter.allUsed());
}

void TestCustomer::clothToggle()
{
    Desk desk;
    desk.member(u"00000001"_s, u"가회원"_s);
    desk.open();
    auto w = desk.window();
    // Each click flips the Cloth column between the rental value and empty, and the detail box
    // follows.
    QTest::mouseClick(w->btnCloth, Qt::LeftButton);
    QCOMPARE(desk.program.db.scalar(u"SELECT Cloth FROM GoMast"_s).toString(), u"대여"_s);
    QCOMPARE(w->detailBox(u"Cloth"_s)->text(), u"대여"_s);
    QTest::mouseClick(w->btnCloth, Qt::LeftButton);
    QCOMPARE(desk.program.db.scalar(u"SELECT Cloth FROM GoMast"_s).toString(), QString());
}

void TestCustomer::sortAndFind()
{
    Desk desk;
    desk.member(u"00000001"_s, u"하회원"_s);
    desk.member(u"00000002"_s, u"가회원"_s);
    desk.open();
    auto w = desk.window();
    // Each sort takes effect on the dataset, so first() lands on 가회원 by name and on 하회원 (00000001)
    // by number.
    w->mnuSortName->trigger();
    desk.dm->DbGomast->first();
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"가회원"_s);
    w->mnuSortGono->trigger();
    desk.dm->DbGomast->first();
    QCOMPARE(w->detailBox(u"Name"_s)->text(), u"하회원"_s);

    bool opened = false;
    // Space on the member grid opens the find dialog modally. The handler closes it so the click
    // can return.
    onDialog<TFrmGoFind>([&opened](TFrmGoFind* d) {
        opened = d != nullptr;
        if (d)
            d->btnCloseClick();
    });
    QTest::keyClick(w->DBGridCust, Qt::Key_Space);
    QTRY_VERIFY(opened);
    // The focus is back on the member grid after the dialog.
    QTRY_COMPARE(QApplication::focusWidget(), w->DBGridCust);
}

void TestCustomer::fitsTheDeskScreen()
{
    Desk desk;
    // Forty members, so the grid has more rows than it can show and cannot grow to fit them.
    for (int i = 1; i <= 40; ++i)
        desk.member(u"%1"_s.arg(i, 8, 10, QChar(u'0')), u"회원%1"_s.arg(i));
    desk.open();
    auto w = desk.window();
    w->setWindowState(Qt::WindowNoState);
    // A 1366 by 768 screen, less the taskbar.
    w->resize(1366, 728); // 768 less the taskbar
    QTest::qWait(50);
    // Every command and detail box is inside the window and has its full size.
    for (QWidget* child : w->findChildren<QWidget*>()) {
        // Only visible buttons and line edits are checked. Line edits may be narrower than their
        // size hint, but buttons may not.
        if (!child->isVisible() || !(qobject_cast<QPushButton*>(child) || qobject_cast<QLineEdit*>(child)))
            continue;
        const QRect r(child->mapTo(w.get(), QPoint(0, 0)), child->size());
        QVERIFY2(w->rect().contains(r), qPrintable(child->objectName()));
        QVERIFY2(child->width() >= child->minimumSizeHint().width() || qobject_cast<QLineEdit*>(child),
            qPrintable(child->objectName()));
    }
    QVERIFY(w->DBGridCust->height() > 150);
    QVERIFY(w->DBGridVisit->height() > 120);
    // When the environment variable is set, a picture of the window is saved to that path for a
    // visual check.
    const QString shot = qEnvironmentVariable("VIGORANT_SCREENSHOT");
    if (!shot.isEmpty())
        w->grab().save(shot);
}

void TestCustomer::bannersOnlyForTheReseller()
{
    Desk desk;
    desk.open();
    QImage banner(120, 40, QImage::Format_RGB32);
    banner.fill(Qt::yellow);
    // Three banner images, each named in the Banner section of the settings.
    QDir().mkpath(ProgramDir() + u"/pic"_s);
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(banner.save(ProgramDir() + u"/pic/banner%1.png"_s.arg(i)));
        IniFile::writeString(IniPath(), u"Banner"_s, u"Image%1"_s.arg(i), u"pic/banner%1.png"_s.arg(i));
    }
    auto visible = [](TFrmCustomer& w) {
        int n = 0;
        for (QLabel* b : w.imgBanner)
            n += b->isVisible() ? 1 : 0;
        return n;
    };
    {
        // Another reseller: never shown.
        IniFile::writeString(IniPath(), u"Banner"_s, u"Reseller"_s, u"다른 대리점"_s);
        auto w = desk.window();
        w->setWindowState(Qt::WindowNoState);
        w->resize(1366, 728);
        w->FormActivate();
        QCOMPARE(visible(*w), 0);
    }
    // The matching name, taken from LoadSalesInfo, shows all three banners at 1366 pixels wide.
    IniFile::writeString(IniPath(), u"Banner"_s, u"Reseller"_s, LoadSalesInfo().name);
    auto w = desk.window();
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 728);
    QTRY_COMPARE(visible(*w), 3);
    // Below 1024 pixels they give way.
    w->resize(1000, 728);
    // The resize is awaited, since the window may take effect of it later.
    QTRY_COMPARE(w->width(), 1000);
    QTRY_COMPARE(visible(*w), 0);
}

// Builds the application object and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"
