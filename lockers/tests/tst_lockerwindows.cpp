/*
 * Qt Test cases that drive the locker map pages, the two side dialogs and the member window end to
 * end against a test database. They check both what the widgets show and which rows end up in
 * Raca, Raca1, RacaUsed and GoMast. Each test builds a Desk, which seeds a Setup row, pins the
 * program clock at kNow, installs a scripted prompter and opens the data module; members and
 * locker rows are inserted with plain SQL before any page is built. A modal dialog is driven
 * through onDialog, which must be armed before the click or key that opens it, because opening
 * blocks until the dialog closes. Afterwards the prompter is checked for the messages it showed
 * and for whether its queued answers were used.
 */
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "lockers/lockercommands.h"
#include "lockers/lockermap.h"
#include "lockers/uManRaca.h"
#include "lockers/uWomanRaca.h"
#include "members/uCustomer.h"
#include "widgets/dateedit.h"
#include "widgets/tests/testsupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every date check hangs on this instant: the expiry colour compares an end of 2024-06-11 against
// 2024-06-12, and a member with no period gets 2024-06-12 as start.
const QDateTime kNow(QDate(2024, 6, 12), QTime(10, 30));

// Polls the active modal widget until one of type T appears, then runs act on it. After `tries`
// retries 10 ms apart it calls act with nullptr instead, so every callback must handle null. The
// default 100 gives 101 checks in all.
template <typename T> void onDialog(std::function<void(T*)> act, int tries = 100)
{
    // A zero timer runs only once the event loop spins, which is inside the modal loop started by
    // the action the caller performs next.
    QTimer::singleShot(0, [act, tries] {
        // A modal widget of another class counts as not found, so polling goes on.
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(d);
        else if (tries <= 0)
            act(nullptr);
        else
            QTimer::singleShot(10, [act, tries] { onDialog<T>(act, tries - 1); });
    });
}

// Per-test fixture. Declaration order matters: program must exist before dm is built on its
// database, and prompter must be constructed before guard takes its address.
struct Desk {
    TestProgram program;
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    PrompterGuard guard { &prompter };
    FixedClock clock { kNow };

    // The default level is the one the button table treats as fully enabled.
    explicit Desk(const QString& level = u"제한없음"_s)
    {
        // The clock is installed before App::Reset and the data module so anything that reads the
        // time sees kNow.
        SetProgramClock(&clock);
        App::Reset();
        App::CurrentLevel = level;
        // Ends with a slash so file names can be appended directly.
        App::ImagePath = program.dir.filePath(u"Images"_s) + u'/';
        // DbSetUp->first() below expects this row, so it has to be inserted before TDm is created.
        program.db.exec(u"INSERT INTO Setup (Reader, Port, ReadStart, ReadEnd) VALUES ('NONE', '', 1, 8)"_s);
        dm = std::make_unique<TDm>(program.db);
        dm->DbSetUp->first();
    }
    ~Desk()
    {
        // Closes the datasets while the database is still alive and before the clock is unset.
        dm.reset();
        // Empties the customer entries so the next test does not inherit this one's.
        CustomerEntries() = {};
        SetProgramClock(nullptr);
    }
    // Adds a period member with zero counters and no locker. The default start and end are a
    // single space, which the tests treat as "no period".
    void member(const QString& gono, const QString& name, const QString& sex, const QString& start = u" "_s,
        const QString& end = u" "_s)
    {
        program.db.exec(
            u"INSERT INTO GoMast (Gono, Name, Gubun, Sex, StartDate, EndDate, RacaNo, Incount, "
            "Jancount, OutPay, MiPay, BonusJanPay) VALUES (?, ?, '기간회원', ?, ?, ?, '', 0, 0, 0, 0, 0)"_s,
            { gono, name, sex, start, end });
        // Without the refresh the open dataset would not see the new row.
        dm->DbGomast->refresh();
    }
    // On failure QVERIFY returns only from this helper; the calling test then carries on.
    void current(const QString& gono) { QVERIFY(dm->DbGomast->locate(u"Gono"_s, { gono })); }
    // Inserts free, unheld lockers numbered from..to inclusive. If from > to, nothing is inserted.
    // One transaction keeps 1620 inserts to a single commit.
    void lockers(const QString& table, int from, int to)
    {
        Transaction tx(program.db);
        for (int n = from; n <= to; ++n)
            program.db.exec(u"INSERT INTO %1 (RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status) "
                            "VALUES (?, '', '', '', '', 0, 0, ?)"_s.arg(table),
                { n, false });
        tx.commit();
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return program.db.scalar(sql, params);
    }
};

// Display text of a cell; it is empty for a gap where no locker number exists.
QString cellText(LockerMapPage& page, int row, int column)
{
    return page.model()->index(row, column).data().toString();
}

// Uses the cell's visual rect in viewport coordinates, so the page has to be shown and laid out
// for the click to land.
void doubleClickCell(LockerMapPage& page, int row, int column)
{
    LockerMapView* v = page.map();
    const QRect r = v->visualRect(page.model()->index(row, column));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

// Clears the box by select-all plus Backspace and then types, so the change arrives as keystrokes
// rather than through setText.
void retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

} // namespace

class TestLockerWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsOpenTheLockerTheyShow();
    void buttonsFollowTableAndLevel_data();
    void buttonsFollowTableAndLevel();
    void pagesAndTopUp();
    void refusalsBeforeTheDialog();
    void rentAndTakeBackByKeyboard();
    void draftIsNotWrittenAndBadInputKeepsTheBox();
    void changeInTheDialog();
    void takeBackWithoutHolderAsks();
    void clearAsksFirst();
    void lockerNumberDelete();
};

// A page holds 270 numbers in rows of 10. Number n sits on page (n-1)/270, at index i = (n-1)%270,
// row i/10 and column i%10. Example: 294 → page 1, i 23 → row 2, column 3; 1620 → page 5, i 269 →
// row 26, column 9.
void TestLockerWindows::cellsOpenTheLockerTheyShow()
{
    Desk d;
    d.member(u"100"_s, u"홍길동"_s, u"남"_s);
    d.lockers(u"Raca"_s, 1, 4); // 5 … 9 missing
    d.lockers(u"Raca"_s, 10, 1620);
    // Locker 294 is held by a holder who is not in GoMast, and its end date falls one day before
    // kNow.
    d.program.db.exec(
        u"UPDATE Raca SET Gono = '900', Name = '김철수', sDate = '2024-01-01', eDate = '2024-06-11', "
        "prePay = 50000, Status = ? WHERE RacaNo = 294"_s,
        { true });
    LockerMapPage page(*d.dm, LockerSide::Men, d.clock);
    page.resize(1100, 700);
    page.show();
    page.FormActivate(App::CurrentLevel);
    QCOMPARE(cellText(page, 0, 3), u"0004"_s);
    // Cells keep their place by number, so missing 5 leaves column 4 empty and 10 still lands in
    // column 9.
    QCOMPARE(cellText(page, 0, 4), QString()); // the gap is drawn as a gap
    QCOMPARE(cellText(page, 0, 9), u"0010"_s);
    QCOMPARE(page.lblRange->text(), u"0001 ~ 0270  (1 / 6 쪽)"_s);

    struct Case {
        int page, row, column, number;
    };
    // Each case covers one page, including the first and last cells and a rented cell.
    for (const Case& c :
        { Case { 0, 0, 9, 10 }, Case { 1, 2, 3, 294 }, Case { 2, 0, 0, 541 }, Case { 5, 26, 9, 1620 } }) {
        page.showPage(c.page);
        QVERIFY(cellText(page, c.row, c.column)
                    .startsWith(QStringLiteral("%1").arg(c.number, 4, 10, QChar(u'0'))));
        QString opened;
        QString caption;
        // Armed before the double-click because the dialog's exec blocks inside doubleClickCell.
        onDialog<TFrmManRaca>([&](TFrmManRaca* dlg) {
            if (dlg) {
                opened = dlg->edtRacaNo->text();
                caption = dlg->windowTitle();
                dlg->reject();
            }
        });
        doubleClickCell(page, c.row, c.column);
        // The dialog shows the number without the zero padding used in the cell.
        QCOMPARE(opened, QString::number(c.number));
        QCOMPARE(caption, u"라카"_s);
    }
    // Rented and expired (end 2024-06-11 before 2024-06-12) in its own colour, with the tooltip.
    page.showPage(1);
    const QModelIndex rented = page.model()->index(2, 3);
    QCOMPARE(rented.data().toString(), u"0294 김철수"_s);
    // Expired because its end, 2024-06-11, is before kNow's date.
    QCOMPARE(rented.data(Qt::BackgroundRole).value<QColor>(), LockerPageModel::expiredColour());
    QVERIFY(rented.data(Qt::ToolTipRole).toString().contains(u"2024-01-01 ~ 2024-06-11"_s));
    QVERIFY(rented.data(Qt::ToolTipRole).toString().contains(u"50,000원"_s));
    QCOMPARE(
        page.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), LockerPageModel::freeColour());
    // A blank cell opens nothing.
    page.showPage(0);
    // Column 5 on page 0 is number 6, one of the missing ones, so no dialog or prompt appears.
    doubleClickCell(page, 0, 5);
    QVERIFY(d.prompter.allUsed());
    QVERIFY(d.prompter.shown().isEmpty());
    // Built last, so its consistency checks run against the model as left by all the page changes
    // above.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestLockerWindows::buttonsFollowTableAndLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("lockers");
    // Each letter marks the controls expected to be enabled; Close is checked separately and is
    // always enabled.
    QTest::addColumn<QString>("enabled"); // c create, x clear, v view buttons, m map
    QTest::newRow("empty") << u"제한없음"_s << false << u"cm"_s;
    QTest::newRow("created") << u"제한없음"_s << true << u"xvm"_s;
    QTest::newRow("기능제한, created") << u"기능제한"_s << true << u"vm"_s;
    QTest::newRow("기능제한, empty") << u"기능제한"_s << false << u"cm"_s;
    QTest::newRow("최소권한, created") << u"최소권한"_s << true << u"v"_s;
    // At the lowest level with no lockers, nothing but Close is enabled.
    QTest::newRow("최소권한, empty") << u"최소권한"_s << false << u""_s;
}

// The women's side reads table Raca1. Left and Right follow the same letter as View.
void TestLockerWindows::buttonsFollowTableAndLevel()
{
    QFETCH(QString, level);
    QFETCH(bool, lockers);
    QFETCH(QString, enabled);
    Desk d(level);
    if (lockers)
        d.lockers(u"Raca1"_s, 1, 1620);
    LockerMapPage page(*d.dm, LockerSide::Women, d.clock);
    page.FormActivate(level);
    QCOMPARE(page.btnCreate->isEnabled(), enabled.contains(u'c'));
    QCOMPARE(page.btnClear->isEnabled(), enabled.contains(u'x'));
    QCOMPARE(page.btnView->isEnabled(), enabled.contains(u'v'));
    QCOMPARE(page.btnLeft->isEnabled(), enabled.contains(u'v'));
    QCOMPARE(page.btnRight->isEnabled(), enabled.contains(u'v'));
    QCOMPARE(page.map()->isEnabled(), enabled.contains(u'm'));
    QVERIFY(page.btnClose->isEnabled());
}

// Starts with only 1000 lockers so that paging forward has to create the rest.
void TestLockerWindows::pagesAndTopUp()
{
    Desk d;
    d.lockers(u"Raca"_s, 1, 1000);
    LockerMapPage page(*d.dm, LockerSide::Men, d.clock);
    page.show();
    page.FormActivate(App::CurrentLevel);
    page.map()->setFocus();
    // Leaving page 0 fills the table up to 1620 without duplicating 1…1000, as the DISTINCT count
    // shows.
    QTest::keyClick(page.map(), Qt::Key_PageDown); // tops up to 1620, then page 1
    QCOMPARE(page.currentPage(), 1);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca"_s).toInt(), 1620);
    QCOMPARE(d.value(u"SELECT COUNT(DISTINCT RacaNo) FROM Raca"_s).toInt(), 1620);
    QCOMPARE(page.lblRange->text(), u"0271 ~ 0540  (2 / 6 쪽)"_s);
    // Six more presses would reach page 7, but the page stops at 5, the last of 6.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(page.map(), Qt::Key_PageDown);
    QCOMPARE(page.currentPage(), 5);
    QTest::keyClick(page.map(), Qt::Key_PageUp);
    QCOMPARE(page.currentPage(), 4);
    // Typing a number goes to its cell on its page; the arrows move from there.
    QTest::keyClicks(page.map(), u"541"_s);
    QCOMPARE(page.currentPage(), 2);
    QCOMPARE(page.model()->numberAt(page.map()->currentIndex()), 541);
    QTest::keyClick(page.map(), Qt::Key_Right);
    QTest::keyClick(page.map(), Qt::Key_Down);
    // Right adds 1 and Down adds 10: 541 → 542 → 552.
    QCOMPARE(page.model()->numberAt(page.map()->currentIndex()), 552);
    // View returns to page 0; Left on page 0 stays put.
    QTest::mouseClick(page.btnView, Qt::LeftButton);
    QCOMPARE(page.currentPage(), 0);
    QTest::mouseClick(page.btnLeft, Qt::LeftButton);
    QCOMPARE(page.currentPage(), 0);
}

// Each refusal is shown before any dialog opens and writes nothing.
void TestLockerWindows::refusalsBeforeTheDialog()
{
    Desk d;
    d.member(u"100"_s, u"홍길순"_s, u"여"_s);
    d.member(u"200"_s, u"김철수"_s, u"남"_s);
    LockerMapPage men(*d.dm, LockerSide::Men, d.clock);
    men.show();
    men.FormActivate(App::CurrentLevel);
    // No lockers yet.
    men.map()->setFocus();
    QTest::keyClick(men.map(), Qt::Key_Return);
    // Return on a map with no lockers shows the side's message instead of a dialog.
    QCOMPARE(d.prompter.shown().last().text, SideTexts(LockerSide::Men).noLockers);
    QTest::mouseClick(men.btnCreate, Qt::LeftButton);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca"_s).toInt(), 1620);
    QVERIFY(!men.btnCreate->isEnabled());
    // A woman on the men's side.
    d.current(u"100"_s);
    doubleClickCell(men, 0, 0);
    QCOMPARE(d.prompter.shown().last().text, SideTexts(LockerSide::Men).wrongSex);
    // A man who holds a locker on the women's side (his Sex was changed).
    d.lockers(u"Raca1"_s, 1, 10);
    d.program.db.exec(
        u"UPDATE Raca1 SET Gono = '200', Name = '김철수', Status = ? WHERE RacaNo = 3"_s, { true });
    d.current(u"200"_s);
    doubleClickCell(men, 0, 1);
    QCOMPARE(d.prompter.shown().last().text, LockerMessages::AlreadyHolding);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca WHERE Status"_s).toInt(), 0);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 0);
}

// Renting and taking back through the member window, using only the keyboard on the map.
void TestLockerWindows::rentAndTakeBackByKeyboard()
{
    Desk d;
    d.member(u"100"_s, u"홍길동"_s, u"남"_s, u"2024-06-01"_s, u"2024-12-31"_s);
    // Called before TFrmCustomer is built, so both locker tabs already contain a map page.
    JoinLockersToMemberWindow();
    auto w = std::make_unique<TFrmCustomer>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* map = w->tsRacaMan->findChild<LockerMapPage*>();
    QVERIFY(map);
    QVERIFY(w->tsRacaWoman->findChild<LockerMapPage*>());
    w->pgMain->setCurrentWidget(w->tsRacaMan);
    QVERIFY(map->btnCreate->isEnabled());
    QTest::mouseClick(map->btnCreate, Qt::LeftButton);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca"_s).toInt(), 1620);

    map->map()->setFocus();
    // Typing 12 selects row 1, column 1 on page 0.
    QTest::keyClicks(map->map(), u"12"_s);
    QCOMPARE(map->model()->numberAt(map->map()->currentIndex()), 12);
    bool checked = false;
    onDialog<TFrmManRaca>([&](TFrmManRaca* dlg) {
        if (!dlg)
            return;
        // A new rental opens with the rent/cancel buttons and the member's own period filled in.
        checked = dlg->btnOk->text() == u"부여"_s && dlg->btnSecond->text() == u"취소"_s
            && dlg->edtGono->text() == u"100"_s && dlg->dtStart->dateText() == u"2024-06-01"_s
            && dlg->dtEnd->dateText() == u"2024-12-31"_s;
        // A thousands separator is accepted; it is stored as 30000.
        retype(dlg->edtPay, u"30,000"_s);
        retype(dlg->edtPrePay, u"50000"_s);
        dlg->btnOk->click();
    });
    QTest::keyClick(map->map(), Qt::Key_Return);
    QTRY_VERIFY(checked);
    QCOMPARE(d.value(u"SELECT Gono FROM Raca WHERE RacaNo = 12"_s).toString(), u"100"_s);
    QCOMPARE(d.value(u"SELECT prePay FROM Raca WHERE RacaNo = 12"_s).toLongLong(), 50000);
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '100'"_s).toString(), u"12"_s);
    // A rental writes one sale row carrying both the fee and the deposit.
    QCOMPARE(
        d.value(u"SELECT COUNT(*) FROM RacaUsed WHERE Gubun = '판매' AND Pay = 30000 AND prePay = 50000"_s)
            .toInt(),
        1);
    QCOMPARE(w->detailBox(u"RacaNo"_s)->text(), u"12"_s);
    QCOMPARE(d.dm->DbRacaUsed->recordCount(), 1);
    QVERIFY(d.prompter.allUsed());

    // The window became active again: the members page as always, the map on page 0.
    QTRY_VERIFY(w->isActiveWindow());
    // After the dialog closes, the window goes back to the members page.
    QTRY_COMPARE(w->pgMain->currentWidget(), w->tsCustomer);
    // Back on the map: the cell shows the holder; Enter opens it for take-back.
    w->pgMain->setCurrentWidget(w->tsRacaMan);
    QCOMPARE(map->model()->index(1, 1).data().toString(), u"0012 홍길동"_s);
    map->map()->setFocus();
    QTest::keyClicks(map->map(), u"12"_s);
    onDialog<TFrmManRaca>([&](TFrmManRaca* dlg) {
        if (dlg && dlg->btnOk->text() == u"회수"_s && dlg->btnSecond->text() == u"변경"_s)
            dlg->btnOk->click();
    });
    // Keypad Enter opens the cell just like Return.
    QTest::keyClick(map->map(), Qt::Key_Enter);
    QTRY_COMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 2);
    // Take-back adds a refund row that returns the deposit as a negative amount and no fee.
    QCOMPARE(d.value(u"SELECT prePay FROM RacaUsed WHERE Gubun = '환불'"_s).toLongLong(), -50000);
    QCOMPARE(d.value(u"SELECT Pay FROM RacaUsed WHERE Gubun = '환불'"_s).toLongLong(), 0);
    QVERIFY(!d.value(u"SELECT Status FROM Raca WHERE RacaNo = 12"_s).toBool());
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '100'"_s).toString(), QString());
    QCOMPARE(d.dm->DbGomast->asString(u"Gono"_s), u"100"_s); // the list stands on the former holder
    w->reject();
}

// Covers a draft that is cancelled, and checks that each refused input stays in its box with the
// dialog open.
void TestLockerWindows::draftIsNotWrittenAndBadInputKeepsTheBox()
{
    Desk d;
    d.member(u"100"_s, u"홍길동"_s, u"남"_s); // no period
    d.lockers(u"Raca"_s, 1, 1620);
    LockerMapPage page(*d.dm, LockerSide::Men, d.clock);
    page.show();
    page.FormActivate(App::CurrentLevel);
    QStringList kept;
    bool done = false;
    onDialog<TFrmManRaca>([&](TFrmManRaca* dlg) {
        if (!dlg)
            return;
        // A member without a period: today, and no end.
        kept << dlg->dtStart->dateText() << dlg->dtEnd->dateText();
        d.prompter.expect(Answer::Ok);
        // Refused with the end-date message; the dialog stays open.
        dlg->btnOk->click(); // no end date
        dlg->dtEnd->setDateText(u"2024-07-11"_s);
        const struct {
            QLineEdit* box;
            QString text;
        } bad[] = { { dlg->edtPay, u"abc"_s }, { dlg->edtPay, u"1.5"_s },
            { dlg->edtPrePay, u"1234567890123"_s } };
        for (const auto& b : bad) {
            // Pay is reset to a valid 0 each time, so only the box under test is invalid. Prompts
            // 1, 2 and 3 are for "abc", "1.5" and the 13-digit deposit.
            retype(dlg->edtPay, u"0"_s);
            retype(b.box, b.text);
            d.prompter.expect(Answer::Ok);
            dlg->btnOk->click();
            kept << b.box->text();
        }
        // Cancelling writes nothing, as the checks below confirm.
        dlg->reject(); // Esc / cancel: nothing written
        done = true;
    });
    doubleClickCell(page, 0, 0);
    QTRY_VERIFY(done);
    QCOMPARE(kept, QStringList({ u"2024-06-12"_s, QString(), u"abc"_s, u"1.5"_s, u"1234567890123"_s }));
    QCOMPARE(d.prompter.shown().at(0).text, LockerMessages::EndDate);
    QVERIFY(d.prompter.shown().at(1).text.startsWith(u"대여료를 원 단위 숫자로"_s));
    QVERIFY(d.prompter.shown().at(3).text.startsWith(u"보증금을 원 단위 숫자로"_s));
    QVERIFY(d.prompter.allUsed());
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca WHERE Status OR Gono <> ''"_s).toInt(), 0);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 0);
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast"_s).toString(), QString());
}

// Locker 5 is rented through the service, so it sits at row 0, column 4.
void TestLockerWindows::changeInTheDialog()
{
    Desk d;
    d.member(u"300"_s, u"이영희"_s, u"여"_s);
    d.lockers(u"Raca1"_s, 1, 1620);
    LockerService(d.program.db, LockerSide::Women, d.clock)
        .rent({ 5, u"300"_s, u"2024-06-01"_s, u"2024-06-30"_s, 30000, 50000 });
    LockerMapPage page(*d.dm, LockerSide::Women, d.clock);
    page.show();
    page.FormActivate(App::CurrentLevel);
    for (const QString& deposit : { u"50,000"_s, u"70,000"_s }) {
        bool done = false;
        onDialog<TFrmWomanRaca>([&](TFrmWomanRaca* dlg) {
            if (!dlg)
                return;
            // The deposit still reads 50,000 on the second pass, because the first change left it
            // unchanged.
            done = dlg->windowTitle() == u"여성라카"_s && dlg->edtPrePay->text() == u"50,000"_s;
            dlg->dtEnd->setDateText(u"2024-08-31"_s);
            retype(dlg->edtPrePay, deposit);
            dlg->btnSecond->click(); // "변경"
        });
        doubleClickCell(page, 0, 4);
        QTRY_VERIFY(done);
        QCOMPARE(d.value(u"SELECT eDate FROM Raca1 WHERE RacaNo = 5"_s).toString(), u"2024-08-31"_s);
        // Changing only the period adds no history row. The end date is then put back so the
        // second pass changes it again.
        if (deposit == u"50,000"_s) {
            QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 1); // period only: no row
            d.program.db.exec(u"UPDATE Raca1 SET eDate = '2024-06-30' WHERE RacaNo = 5"_s);
        }
    }
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 2);
    // The newest row holds the deposit difference: 70000 − 50000 = 20000.
    QCOMPARE(d.value(u"SELECT prePay FROM RacaUsed ORDER BY No DESC"_s).toLongLong(), 20000);
    QCOMPARE(d.value(u"SELECT prePay FROM Raca1 WHERE RacaNo = 5"_s).toLongLong(), 70000);
}

// The holder '999' has no GoMast row, so take-back shows a warning first. Answering No keeps the
// locker rented; Yes frees it without writing a history row.
void TestLockerWindows::takeBackWithoutHolderAsks()
{
    Desk d;
    d.lockers(u"Raca"_s, 1, 1620);
    d.program.db.exec(
        u"UPDATE Raca SET Gono = '999', Name = '퇴회', prePay = 50000, Status = ? WHERE RacaNo = 3"_s,
        { true });
    LockerMapPage page(*d.dm, LockerSide::Men, d.clock);
    page.show();
    page.FormActivate(App::CurrentLevel);
    for (const Answer answer : { Answer::No, Answer::Yes }) {
        d.prompter.expect(answer);
        onDialog<TFrmManRaca>([](TFrmManRaca* dlg) {
            if (dlg)
                dlg->btnOk->click(); // "회수"
        });
        doubleClickCell(page, 0, 2);
        QTRY_VERIFY(d.prompter.allUsed());
        QCOMPARE(d.prompter.shown().last().text, LockerMessages::HolderMissing);
        QCOMPARE(d.prompter.shown().last().kind, MsgKind::Warning);
        QCOMPARE(d.value(u"SELECT Status FROM Raca WHERE RacaNo = 3"_s).toBool(), answer == Answer::No);
    }
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 0);
    QCOMPARE(cellText(page, 0, 2), u"0003"_s);
}

// Clearing the men's lockers asks first. No keeps all 1620; Yes deletes them and clears the locker
// number only for the men's holder.
void TestLockerWindows::clearAsksFirst()
{
    Desk d;
    d.member(u"100"_s, u"홍길동"_s, u"남"_s);
    d.member(u"300"_s, u"이영희"_s, u"여"_s);
    d.lockers(u"Raca"_s, 1, 1620);
    d.lockers(u"Raca1"_s, 1, 1620);
    LockerService(d.program.db, LockerSide::Men, d.clock)
        .rent({ 1, u"100"_s, u"2024-06-01"_s, u"2024-06-30"_s, 0, 10000 });
    LockerService(d.program.db, LockerSide::Women, d.clock)
        .rent({ 1, u"300"_s, u"2024-06-01"_s, u"2024-06-30"_s, 0, 10000 });
    LockerMapPage page(*d.dm, LockerSide::Men, d.clock);
    page.show();
    page.FormActivate(App::CurrentLevel);
    d.prompter.expect(Answer::No);
    QTest::mouseClick(page.btnClear, Qt::LeftButton);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca"_s).toInt(), 1620);
    d.prompter.expect(Answer::Yes);
    QTest::mouseClick(page.btnClear, Qt::LeftButton);
    QCOMPARE(d.prompter.shown().last().text, SideTexts(LockerSide::Men).clearQuestion);
    QCOMPARE(d.prompter.shown().last().buttons, Buttons::YesNoDefaultNo);
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM Raca"_s).toInt(), 0);
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '100'"_s).toString(), QString());
    // The women's holder keeps locker 1, since only the men's table was cleared.
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '300'"_s).toString(), u"1"_s);
    // Both rows come from the two rentals; clearing adds none.
    QCOMPARE(d.value(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), 2);
    QVERIFY(page.btnCreate->isEnabled());
    QVERIFY(!page.btnClear->isEnabled() && !page.btnRight->isEnabled());
    QCOMPARE(cellText(page, 0, 0), QString());
}

// Deleting a member's locker number is refused while a locker row still names that member, and
// allowed when the number is stale.
void TestLockerWindows::lockerNumberDelete()
{
    Desk d;
    d.member(u"100"_s, u"홍길동"_s, u"남"_s);
    d.member(u"200"_s, u"김철수"_s, u"남"_s);
    d.lockers(u"Raca"_s, 1, 1620);
    LockerService(d.program.db, LockerSide::Men, d.clock)
        .rent({ 7, u"100"_s, u"2024-06-01"_s, u"2024-06-30"_s, 0, 0 });
    // Member 200 now points at locker 7, which is held by member 100.
    d.program.db.exec(u"UPDATE GoMast SET RacaNo = '7' WHERE Gono = '200'"_s); // stale
    d.dm->DbGomast->refresh();
    JoinLockersToMemberWindow();
    auto w = std::make_unique<TFrmCustomer>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QVERIFY(w->mnuRacaDelete->isEnabled());
    d.current(u"100"_s);
    // Only the refusal for member 100 uses this answer; the stale number for 200 is cleared
    // without consuming another one.
    d.prompter.expect(Answer::Ok);
    w->mnuRacaDelete->trigger();
    QCOMPARE(d.prompter.shown().last().text, LockerMessages::NumberNotDeletable);
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '100'"_s).toString(), u"7"_s);
    d.current(u"200"_s);
    w->mnuRacaDelete->trigger();
    QCOMPARE(d.value(u"SELECT RacaNo FROM GoMast WHERE Gono = '200'"_s).toString(), QString());
    QCOMPARE(w->detailBox(u"RacaNo"_s)->text(), QString());
    QVERIFY(d.prompter.allUsed());
    w->reject();
}

QTEST_MAIN(TestLockerWindows)
#include "tst_lockerwindows.moc"
