// The five clear-data commands of the main menu and their period dialog.

#include "apptest.h"

#include "app/uMain.h"
#include "app/uSelecetVisitDelete.h"
#include "widgets/dateedit.h"
#include "widgets/widgetprompter.h"

#include <QAction>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the first column of every row as text, in the query's order; no rows give an empty list.
QStringList Column(const Database& db, const QString& sql)
{
    QStringList values;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// A non-template overload, so a one-argument call picks it over the apptest.h template; it always
// signs in at the level "제한없음".
void SignIn(TFrmMain& main)
{
    App::CurrentUser = u"마스터"_s;
    App::CurrentLevel = u"제한없음"_s;
    App::LoggedIn = true;
    main.EnableMenusByLevel();
}

// Fills the period dialog with the two texts (empty: left empty) and presses "적용".
std::shared_ptr<ModalWatch> FillPeriod(const QString& start, const QString& end, QStringList* seen = nullptr)
{
    // Runs once the dialog is the active modal widget; it records the dialog's initial texts
    // before changing the dates.
    return OnModal<TFrmSelecetVisitDelete>([=](TFrmSelecetVisitDelete* d) {
        if (seen)
            *seen << d->windowTitle() << d->gbPeriod->title() << d->StartDate->dateText() << d->EndDate->dateText()
                  << d->btnApply->text() << d->btnCancel->text();
        d->StartDate->setDateText(start);
        d->EndDate->setDateText(end);
        d->btnApply->click();
        // Still visible after "적용" means the period was refused; "취소" then closes the dialog so
        // that trigger() can return.
        if (d->isVisible()) {
            if (seen)
                *seen << u"still open"_s;
            d->btnCancel->click();
        }
    });
}

}  // namespace

// Drives the clear-data menu items through the main window, with prompts answered by the scripted
// prompter unless a test installs the on-screen one.
class TestClearData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodDialog();
    void deleteQuestionEnterKeepsRows();
    void deletePeriod_data();
    void deletePeriod();
    void registryAmountsZeroed();
    void refusedPeriod_data();
    void refusedPeriod();
    void customerPay_data();
    void customerPay();
};

// With both dates empty, "적용" is refused with one message (answered by the queued Ok), and the
// dialog stays open until it is cancelled.
void TestClearData::periodDialog()
{
    AppEnv env;
    TFrmMain main;
    SignIn(main);
    QStringList seen;
    auto watch = FillPeriod(QString(), QString(), &seen);
    env.prompts.expect(Answer::Ok);
    main.menuItem(u"menuClearVisit"_s)->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(seen, (QStringList{u"자료 삭제 "_s, u"기간 선택"_s, QString(), QString(), u"적용"_s, u"취소"_s,
                                u"still open"_s}));
}

void TestClearData::deletePeriod_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("dateField");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("remaining");

    // Four rows: one on each edge of the period and one just outside each side, so exactly two
    // fall inside 2024-01-01~2024-01-10.
    const QStringList all = {u"2023-12-31"_s, u"2024-01-01"_s, u"2024-01-10"_s, u"2024-01-11"_s};
    const QStringList outside = {u"2023-12-31"_s, u"2024-01-11"_s};
    QTest::newRow("visits")
        << u"menuClearVisit"_s << u"Visit"_s << u"InDate"_s << u"DbVisit"_s
        << u"방문 자료 [2024-01-01~2024-01-10]을 삭제합니다.\r\n대상 자료: 2건\r\n삭제할까요?"_s << true
        << outside;
    // Answering No keeps all four rows.
    QTest::newRow("visits, answered No")
        << u"menuClearVisit"_s << u"Visit"_s << u"InDate"_s << u"DbVisit"_s
        << u"방문 자료 [2024-01-01~2024-01-10]을 삭제합니다.\r\n대상 자료: 2건\r\n삭제할까요?"_s << false
        << all;
    QTest::newRow("day tickets")
        << u"menuClearTicket"_s << u"Inout2"_s << u"GDate"_s << u"DbInout2"_s
        << u"입장권 판매 자료 [2024-01-01~2024-01-10]를 삭제합니다.\r\n대상 자료: 2건\r\n삭제할까요?"_s
        << true << outside;
    QTest::newRow("product sales")
        << u"menuClearSalesList"_s << u"Inout"_s << u"GDate"_s << u"DbInout"_s
        << u"상품 판매 자료 [2024-01-01~2024-01-10]를 삭제합니다.\r\n대상 자료: 2건\r\n삭제할까요?"_s << true
        << outside;
}

void TestClearData::deletePeriod()
{
    QFETCH(QString, item);
    QFETCH(QString, table);
    QFETCH(QString, dateField);
    QFETCH(QString, dataset);
    QFETCH(QString, warning);
    QFETCH(bool, yes);
    QFETCH(QStringList, remaining);

    AppEnv env;
    QVERIFY(env.ok);
    // One member, so the member's detail tables show the rows.
    env.db.exec(u"INSERT INTO GoMast (Gono, Name) VALUES ('000001', '가')"_s);
    Dm->DbGomast->refresh();
    Dm->DbGomast->first();
    // A table with a Gono column gets the member's number on each row; otherwise only the date is
    // inserted.
    const bool perMember = env.db.hasColumn(table, u"Gono"_s);
    for (const QString& date : {u"2023-12-31"_s, u"2024-01-01"_s, u"2024-01-10"_s, u"2024-01-11"_s}) {
        if (perMember)
            env.db.exec(u"INSERT INTO %1 (Gono, %2) VALUES (?, ?)"_s.arg(table, dateField), {u"000001"_s, date});
        else
            env.db.exec(u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(table, dateField), {date});
    }
    Dataset* ds = Dm->table(dataset);
    QVERIFY(ds);
    ds->refresh();
    // The data module's dataset must see all four rows before the delete.
    QCOMPARE(ds->recordCount(), 4);

    TFrmMain main;
    SignIn(main);
    auto watch = FillPeriod(u"2024-01-01"_s, u"2024-01-10"_s);
    // Yes to the warning is followed by Ok on the count message; No ends after the warning.
    env.prompts.expect(yes ? Answer::Yes : Answer::No);
    if (yes)
        env.prompts.expect(Answer::Ok);
    main.menuItem(item)->trigger();
    QVERIFY(watch->seen);
    // Zero means the period dialog closed on its own after "적용".
    QCOMPARE(watch->leftOpen, 0);

    QCOMPARE(env.prompts.shown().size(), yes ? 2 : 1);
    QCOMPARE(env.prompts.shown().first().text, warning);
    QCOMPARE(env.prompts.shown().first().kind, MsgKind::Warning);
    QCOMPARE(env.prompts.shown().first().buttons, Buttons::YesNoDefaultNo);
    QVERIFY(env.prompts.allUsed());
    // After the delete the user learns how many rows went.
    if (yes)
        QCOMPARE(env.prompts.shown().at(1).text, u"%1건이 삭제되었습니다."_s.arg(4 - remaining.size()));
    QCOMPARE(Column(env.db, u"SELECT %1 FROM %2 ORDER BY %1"_s.arg(dateField, table)), remaining);
    // The data module's table shows the change at once.
    QCOMPARE(ds->recordCount(), remaining.size());
}

void TestClearData::registryAmountsZeroed()
{
    AppEnv env;
    QVERIFY(env.ok);
    env.db.exec(u"INSERT INTO GoMast (Gono, Name) VALUES ('000001', '가')"_s);
    Dm->DbGomast->refresh();
    Dm->DbGomast->first();
    // Only 2024-01-05 lies inside the period, so one row is zeroed and the other two keep
    // 100/70/30/5.
    for (const QString& date : {u"2023-12-31"_s, u"2024-01-05"_s, u"2024-01-11"_s})
        env.db.exec(u"INSERT INTO Registry (Gono, GDate, OutPay, InPay, MiPay, Point) VALUES (?, ?, 100, 70, 30, 5)"_s,
                    {u"000001"_s, date});
    TFrmMain main;
    SignIn(main);
    auto watch = FillPeriod(u"2024-01-01"_s, u"2024-01-10"_s);
    env.prompts.expect(Answer::Yes);
    env.prompts.expect(Answer::Ok);
    main.menuItem(u"menuClearRegist"_s)->trigger();
    QVERIFY(watch->seen);
    QVERIFY(env.prompts.allUsed());
    QCOMPARE(env.prompts.shown().at(1).text, u"1건이 초기화되었습니다."_s);
    QCOMPARE(env.prompts.shown().first().text,
        u"등록 자료 [2024-01-01~2024-01-10]의 금액을 \"0\" 으로 초기화 합니다.\r\n대상 자료: 1건\r\n실행할까요?"_s);
    // The amounts come back as reals rendered as text, for example 100.0 and 0.0.
    QCOMPARE(Column(env.db, u"SELECT GDate || ':' || OutPay || '/' || InPay || '/' || MiPay || '/' || Point "
                            "FROM Registry ORDER BY GDate"_s),
             (QStringList{u"2023-12-31:100.0/70.0/30.0/5.0"_s, u"2024-01-05:0.0/0.0/0.0/0.0"_s,
                          u"2024-01-11:100.0/70.0/30.0/5.0"_s}));
    // Zeroing keeps the rows, so the dataset still holds three.
    QCOMPARE(Dm->DbRegistry->recordCount(), 3);
}

void TestClearData::refusedPeriod_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    // An empty date on either side, or a start later than the end, is refused before any delete
    // question.
    QTest::newRow("both empty") << QString() << QString() << u"기간을 입력하세요."_s;
    QTest::newRow("end empty") << u"2024-01-01"_s << QString() << u"기간을 입력하세요."_s;
    QTest::newRow("start empty") << QString() << u"2024-01-10"_s << u"기간을 입력하세요."_s;
    QTest::newRow("start after end") << u"2024-01-10"_s << u"2024-01-01"_s << u"시작일이 종료일보다 늦습니다."_s;
}

void TestClearData::refusedPeriod()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    AppEnv env;
    // One visit inside every period tried here; it must survive each refusal.
    env.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, {u"000001"_s, u"2024-01-05"_s});
    TFrmMain main;
    SignIn(main);
    QStringList seen;
    auto watch = FillPeriod(start, end, &seen);
    env.prompts.expect(Answer::Ok);
    main.menuItem(u"menuClearVisit"_s)->trigger();
    QVERIFY(watch->seen);
    // The dialog stayed open after "적용", so the refusal kept it on screen.
    QCOMPARE(seen.last(), u"still open"_s);
    QCOMPARE(env.prompts.shown().size(), 1);
    QCOMPARE(env.prompts.shown().first().text, message);
    QCOMPARE(env.prompts.shown().first().kind, MsgKind::Warning);
    QCOMPARE(Column(env.db, u"SELECT InDate FROM Visit"_s), QStringList{u"2024-01-05"_s});
}

void TestClearData::customerPay_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("amounts");
    // Yes zeroes both members' OutPay, and No leaves 1500 and 2500.
    QTest::newRow("yes") << true << QStringList{u"0"_s, u"0"_s};
    QTest::newRow("no") << false << QStringList{u"1500"_s, u"2500"_s};
}

void TestClearData::customerPay()
{
    QFETCH(bool, yes);
    QFETCH(QStringList, amounts);
    AppEnv env;
    // MiPay differs from OutPay so that the test can show only OutPay is reset.
    env.db.exec(u"INSERT INTO GoMast (Gono, Name, OutPay, MiPay) VALUES ('000001', '가', 1500, 100)"_s);
    env.db.exec(u"INSERT INTO GoMast (Gono, Name, OutPay, MiPay) VALUES ('000002', '나', 2500, 200)"_s);
    Dm->DbGomast->refresh();
    TFrmMain main;
    SignIn(main);
    // There is no period dialog: the question comes at once and counts every member, here 2.
    env.prompts.expect(yes ? Answer::Yes : Answer::No);
    if (yes)
        env.prompts.expect(Answer::Ok);
    main.menuItem(u"menuClearCustomerPay"_s)->trigger();
    QCOMPARE(env.prompts.shown().size(), yes ? 2 : 1);
    QCOMPARE(env.prompts.shown().first().text,
        u"고객의 매출금액 \"0\"으로 초기화합니다.\r대상 회원: 2명\r\r초기화 할까요?"_s);
    QCOMPARE(env.prompts.shown().first().buttons, Buttons::YesNoDefaultNo);
    QVERIFY(env.prompts.allUsed());
    if (yes)
        QCOMPARE(env.prompts.shown().at(1).text, u"2명의 매출금액이 초기화되었습니다."_s);
    QCOMPARE(Column(env.db, u"SELECT OutPay FROM GoMast ORDER BY Gono"_s), amounts);
    // Only the sales amount: the outstanding balance stays.
    QCOMPARE(Column(env.db, u"SELECT MiPay FROM GoMast ORDER BY Gono"_s), (QStringList{u"100"_s, u"200"_s}));
    if (yes) {
        Dm->DbGomast->first();
        // The data module's member table shows the zeroed amount after the command.
        QCOMPARE(Dm->DbGomast->asFloat(u"OutPay"_s), 0.0);
    }
}

// The Enter that pressed "적용" and one more Enter on the question: the real
// message box defaults to "아니오", so the visits stay.
void TestClearData::deleteQuestionEnterKeepsRows()
{
    AppEnv env;
    QVERIFY(env.ok);
    for (const QString& date : {u"2024-01-01"_s, u"2024-01-05"_s, u"2024-01-10"_s})
        env.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, {u"000001"_s, date});
    // Real message boxes replace the scripted ones, so the keyboard default is what answers.
    WidgetPrompter screen;
    PrompterGuard onScreen(&screen);
    TFrmMain main;
    SignIn(main);
    QString question;
    // A shared holder, filled inside the first action, so that the test body can check the
    // question box's watch after trigger returns.
    auto box = std::make_shared<std::shared_ptr<ModalWatch>>();
    auto period = OnModal<TFrmSelecetVisitDelete>([&question, box](TFrmSelecetVisitDelete* d) {
        d->StartDate->setDateText(u"2024-01-01"_s);
        d->EndDate->setDateText(u"2024-01-10"_s);
        *box = OnModal<QMessageBox>([&question](QMessageBox* m) {
            question = m->text();
            // Return on the message box takes its default button.
            QTest::keyClick(m, Qt::Key_Return);
        });
        d->EndDate->setFocus();
        // The date field has focus, so this Return presses "적용" the way a user would.
        QTest::keyClick(d->EndDate, Qt::Key_Return);
    });
    main.menuItem(u"menuClearVisit"_s)->trigger();
    QVERIFY(period->seen);
    QVERIFY(*box && (*box)->seen);
    QVERIFY(question.startsWith(u"방문 자료 [2024-01-01~2024-01-10]"_s));
    QCOMPARE(Column(env.db, u"SELECT InDate FROM Visit ORDER BY InDate"_s),
             (QStringList{u"2024-01-01"_s, u"2024-01-05"_s, u"2024-01-10"_s}));
}

QTEST_MAIN(TestClearData)
#include "tst_cleardata.moc"
