/*
 * Drives the program setup, trainer, registration and coupon-sale windows with simulated keys and
 * clicks, then checks the rows they stored. Env fixes the program clock and installs a
 * ScriptedPrompter. That prompter answers each message and input box in the order the test queued
 * them, and it records what was shown. onModal callbacks run inside a modal dialog opened by a
 * click or command. CloseAtEnd rejects a dialog that a failed QVERIFY left open, so exec returns
 * and the test can end. allUsed() confirms that every queued answer was consumed.
 */
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "programs/picklist.h"
#include "programs/registration.h"
#include "programs/registrationcommands.h"
#include "programs/uDamdang.h"
#include "programs/uDamdangInput.h"
#include "programs/uProRegistry.h"
#include "programs/uProgram.h"
#include "programs/uProgramInPut.h"
#include "programs/uProgramInit.h"
#include "programs/uRegistry2.h"
#include "widgets/dateedit.h"
#include "widgets/dbgrid.h"
#include "widgets/tests/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Closes a window a failed check left open, so the test goes on.
struct CloseAtEnd {
    QDialog* dialog;
    // Rejecting only a visible dialog leaves alone one that the callback already closed with OK or
    // Cancel.
    ~CloseAtEnd()
    {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
};

// The prompter is declared before the guard that installs it, so the guard is destroyed first and
// never points at a destroyed prompter.
struct Env {
    TestProgram program;
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    PrompterGuard guard { &prompter };
    // 2024-01-31 10:00 is the default "now". The registration window's date and the GMonth of a
    // stored row follow from it, and some tests move the clock with set().
    FixedClock clock { QDateTime(QDate(2024, 1, 31), QTime(10, 0)) };

    Env()
    {
        SetProgramClock(&clock);
        App::Reset();
        // An unrestricted level, so the edit commands open their windows.
        // registrationEditNeedsTheRight switches to "기능제한" to see them refused.
        App::CurrentLevel = u"제한없음"_s;
    }
    ~Env()
    {
        SetProgramClock(nullptr);
        // The data module is dropped in the body, before program and its database are destroyed.
        dm.reset();
    }
    TDm& open()
    {
        // The data module is built only here, so rows a test inserts before open() are already in
        // its datasets.
        dm = std::make_unique<TDm>(program.db);
        return *dm;
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return program.db.scalar(sql, params);
    }
};

void pressEnter(QWidget* w)
{
    // Focus is set first because the windows' Enter handling moves focus onward from the widget
    // that has it; the tests check focusWidget() after pressing Enter.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestProgramWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseItemsGetCodesAndValues();
    void weekdayAndMonthValuesAreChecked();
    void programEntryPicksBaseItems();
    void programAmountMustBeANumber();
    void trainerEntry();
    void registrationWindow();
    void registrationRefusesBadInput();
    void registrationEditNeedsTheRight();
    void couponSaleWindow();
};

void TestProgramWindows::baseItemsGetCodesAndValues()
{
    Env env;
    TDm& dm = env.open();
    TFrmProgramInit window(dm);
    window.show();
    env.prompter.expectInput(u"헬스"_s);
    env.prompter.expectInput(u"수영"_s);
    // The third click's input is cancelled and adds no row, so the codes run 0001 and 0002 and the
    // count stays 2.
    env.prompter.expectInput(QString(), false); // cancelled: no row
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(window.addButton(TFrmProgramInit::Classification), Qt::LeftButton);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.inputs().at(0).title, u"프로그램 분류"_s);
    QCOMPARE(env.prompter.inputs().at(0).prompt, u"프로그램명을 입력하세요"_s);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Gubun"_s).toInt(), 2);
    QCOMPARE(env.scalar(u"SELECT Gubun FROM Gubun WHERE GubunCode = '0002'"_s).toString(), u"수영"_s);

    // Edit through Enter in the grid, delete through the Delete key.
    dm.DbGubun->first();
    env.prompter.expectInput(u"헬스 GX"_s);
    pressEnter(window.grid(TFrmProgramInit::Classification));
    QCOMPARE(env.scalar(u"SELECT Gubun FROM Gubun WHERE GubunCode = '0001'"_s).toString(), u"헬스 GX"_s);
    // The first Delete is answered No and keeps the row (count still 2). The second is answered
    // Yes and removes it.
    env.prompter.expect(Answer::No);
    env.prompter.expect(Answer::Yes);
    QTest::keyClick(window.grid(TFrmProgramInit::Classification), Qt::Key_Delete);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Gubun"_s).toInt(), 2);
    QTest::keyClick(window.grid(TFrmProgramInit::Classification), Qt::Key_Delete);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Gubun"_s).toInt(), 1);
    QCOMPARE(env.prompter.shown().last().text, u"프로그램이 삭제 됩니다.\r\r 삭제할까요?"_s);
    QVERIFY(env.prompter.allUsed());
}

void TestProgramWindows::weekdayAndMonthValuesAreChecked()
{
    Env env;
    TDm& dm = env.open();
    TFrmProgramInit window(dm);
    window.show();
    // "매일" is refused with a warning, and the same click asks again; "월수금" is then stored as code
    // 0001.
    env.prompter.expectInput(u"매일"_s);
    env.prompter.expect(Answer::Ok); // the warning
    env.prompter.expectInput(u"월수금"_s);
    QTest::mouseClick(window.addButton(TFrmProgramInit::Weekdays), Qt::LeftButton);
    QVERIFY(env.prompter.allUsed());
    QVERIFY(env.prompter.shown().at(0).text.contains(u"월화수목금토일"_s));
    QCOMPARE(env.scalar(u"SELECT Week FROM Week"_s).toString(), u"월수금"_s);
    QCOMPARE(env.scalar(u"SELECT WeekCode FROM Week"_s).toString(), u"0001"_s);

    // "1.5" is not a whole number of months, so it is refused before "3" is accepted.
    env.prompter.expectInput(u"1.5"_s);
    env.prompter.expect(Answer::Ok);
    env.prompter.expectInput(u"3"_s);
    QTest::mouseClick(window.addButton(TFrmProgramInit::Months), Qt::LeftButton);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.inputs().last().prompt, u"프로그램 기간(숫자만)을 입력하세요"_s);
    QCOMPARE(env.scalar(u"SELECT ProgramTime FROM ProramTime"_s).toInt(), 3);

    // Editing a month value asks with the other prompt, and checks as well.
    env.prompter.expectInput(u"석달"_s);
    env.prompter.expect(Answer::Ok);
    // The edit prompt is compared at the second-to-last input, because the last input is the one
    // the test cancelled. The value stays 3 because the refused "석달" never reaches the row.
    env.prompter.expectInput(QString(), false);
    QTest::mouseClick(window.editButton(TFrmProgramInit::Months), Qt::LeftButton);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(
        env.prompter.inputs().at(env.prompter.inputs().size() - 2).prompt, u"프로그램 기간을 입력하세요"_s);
    QCOMPARE(env.scalar(u"SELECT ProgramTime FROM ProramTime"_s).toInt(), 3);
}

void TestProgramWindows::programEntryPicksBaseItems()
{
    Env env;
    env.program.db.exec(
        u"INSERT INTO Week (WeekCode, Week) VALUES ('0001', '월화수목금'), ('0002', '월수금')"_s);
    env.program.db.exec(u"INSERT INTO ProramTime (TimeCode, ProgramTime) VALUES ('0001', 3)"_s);
    env.program.db.exec(
        u"INSERT INTO Program (ProgramCode, ProgramName) VALUES ('0001', 'A'), ('0007', 'B')"_s);
    TDm& dm = env.open();
    TFrmProgram window(dm);
    window.show();
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmProgramInPut*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        // Codes 0001 and 0007 exist, so the new code 0008 follows the highest one. A count-based
        // code would have given 0003.
        QCOMPARE(d->edtProgramCode->text(), u"0008"_s);
        typeText(d->edtProgramName, u"요가"_s);
        // Enter in the time-code box opens the pick list. Return takes its first row, code 0001
        // with 3 months, and focus jumps to the week code.
        pressEnter(d->edtTimeCode);
        QVERIFY(d->lstPick->isVisible());
        QTest::keyClick(d->lstPick, Qt::Key_Return);
        QCOMPARE(d->edtTimeCode->text(), u"0001"_s);
        QCOMPARE(d->edtProgramTime->text(), u"3"_s);
        QCOMPARE(d->focusWidget(), d->edtWeekCode);
        QTest::keyClick(d->edtWeekCode, Qt::Key_Return);
        // Down moves to the second week row, so code 0002 "월수금" is taken.
        QTest::keyClick(d->lstPick, Qt::Key_Down);
        QTest::keyClick(d->lstPick, Qt::Key_Return);
        QCOMPARE(d->edtWeek->text(), u"월수금"_s);
        QCOMPARE(d->focusWidget(), d->edtPay);
        // Esc in the list only hides it.
        pressEnter(d->edtGubunCode);
        QTest::keyClick(d->lstPick, Qt::Key_Escape);
        QVERIFY(!d->lstPick->isVisible());
        QVERIFY(d->isVisible());
        d->edtPay->setFocus();
        d->edtPay->selectAll();
        // The separators are dropped when the amount is stored, so "120,000" is checked as 120000
        // in the Program row.
        QTest::keyClicks(d->edtPay, u"120,000"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QVERIFY(checked);
    QSqlQuery q = env.program.db.exec(
        u"SELECT ProgramName, TimeCode, ProgramTime, WeekCode, Week, Pay FROM Program WHERE ProgramCode = '0008'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"요가"_s);
    QCOMPARE(q.value(1).toString(), u"0001"_s);
    QCOMPARE(q.value(2).toInt(), 3);
    QCOMPARE(q.value(3).toString(), u"0002"_s);
    QCOMPARE(q.value(4).toString(), u"월수금"_s);
    QCOMPARE(q.value(5).toLongLong(), 120000);
}

void TestProgramWindows::programAmountMustBeANumber()
{
    Env env;
    TDm& dm = env.open();
    TFrmProgram window(dm);
    window.show();
    env.prompter.expect(Answer::Ok);
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmProgramInPut*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        // With an empty Program table the first code is 0001.
        QCOMPARE(d->edtProgramCode->text(), u"0001"_s);
        typeText(d->edtProgramName, u"필라테스"_s);
        // "12만원" is not an amount. OK shows the message and keeps the window open, and Cancel then
        // stores nothing.
        d->edtPay->setText(u"12만원"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QVERIFY(checked);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, u"프로그램 금액을 숫자로 정확히 입력하세요."_s);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Program"_s).toInt(), 0);
}

void TestProgramWindows::trainerEntry()
{
    Env env;
    env.clock.set(QDate(2026, 5, 1));
    // Fifteen trainers 0001 to 0015 exist, so the new one is stored as 0016.
    for (int i = 1; i <= 15; ++i)
        env.program.db.exec(u"INSERT INTO DamDang (DamdangNo, DamdangName) VALUES (?, 'x')"_s,
            { u"%1"_s.arg(i, 4, 10, QLatin1Char('0')) });
    TDm& dm = env.open();
    TFrmDamdang window(dm);
    window.show();
    QCOMPARE(window.btnAdd->text(), u"신규"_s);
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmDamdangInput*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        typeText(d->edtDamdangName, u"김코치"_s);
        d->edtJuno->setFocus();
        QTest::keyClicks(d->edtJuno, u"850315"_s);
        // After six digits the box adds the separator itself and puts the cursor after it
        // (position 7), so the remaining seven digits follow it.
        QCOMPARE(d->edtJuno->text(), u"850315-"_s);
        QCOMPARE(d->edtJuno->cursorPosition(), 7);
        QTest::keyClicks(d->edtJuno, u"1234566"_s);
        QTest::keyClick(d->edtJuno, Qt::Key_Return); // leaves the box
        // The birth date comes from the first six digits: 850315 gives 1985-03-15.
        QCOMPARE(d->dtBirthDay->dateText(), u"1985-03-15"_s);
        d->cbEm->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // window's handler. With the clock on 2026-05-01, yBirthDay becomes that year's
        // 2026-03-15.
        Q_EMIT d->cbEm->activated(0);
        QCOMPARE(d->edtYBirthDay->text(), u"2026-03-15"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QVERIFY(checked);
    QSqlQuery q = env.program.db.exec(u"SELECT DamdangName, Juno, BirthDay, Em, yBirthDay FROM DamDang "
                                      "WHERE DamdangNo = '0016'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"김코치"_s);
    QCOMPARE(q.value(1).toString(), u"850315-1234566"_s);
    QCOMPARE(q.value(2).toString(), u"1985-03-15"_s);
    QCOMPARE(q.value(3).toString(), u"양"_s);
    QCOMPARE(q.value(4).toString(), u"2026-03-15"_s);

    // Cancelling a new trainer leaves the list as it was.
    onModal(
        [](QWidget* w) { QTest::mouseClick(static_cast<TFrmDamdangInput*>(w)->btnCancel, Qt::LeftButton); });
    // The count stays 16: the cancelled window adds no trainer.
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM DamDang"_s).toInt(), 16);
}

namespace {
void periodMember(Env& env)
{
    env.program.db.exec(
        u"INSERT INTO GoMast (Gono, Name, Gubun, OutPay, MiPay) VALUES ('0001', '홍길동', '기간회원', 0, 0)"_s);
    env.program.db.exec(u"INSERT INTO Program (ProgramCode, ProgramName, Week, WeekCode, ProgramTime, Pay) "
                        "VALUES ('0001', '헬스 1개월', '월화수목금', '0001', 1, 100000)"_s);
    env.program.db.exec(u"INSERT INTO DamDang (DamdangNo, DamdangName) VALUES ('0003', '김코치')"_s);
}
} // namespace

void TestProgramWindows::registrationWindow()
{
    Env env;
    periodMember(env);
    TDm& dm = env.open();
    dm.DbGomast->first();
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmProRegistry*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), u"프로그램 등록"_s);
        QCOMPARE(d->edtGono->text(), u"0001"_s);
        QCOMPARE(d->dtGDate->dateText(), u"2024-01-31"_s);
        QCOMPARE(d->edtStartTime->text(), u"00:00"_s);
        QCOMPARE(d->edtEndTime->text(), u"24:00"_s);
        pressEnter(d->edtProgramName);
        QVERIFY(d->lstPick->isVisible());
        QTest::keyClick(d->lstPick, Qt::Key_Return);
        QCOMPARE(d->edtProgramName->text(), u"헬스 1개월"_s);
        QCOMPARE(d->edtOutpay->text(), u"100,000"_s);
        QCOMPARE(d->focusWidget(), d->edtDamdangName);
        QTest::keyClick(d->edtDamdangName, Qt::Key_Return);
        QTest::keyClick(d->lstPick, Qt::Key_Return);
        QCOMPARE(d->edtDamdangName->text(), u"김코치"_s);
        QCOMPARE(d->focusWidget(), d->dtStartDate);
        d->dtStartDate->setDateText(u"2024-01-31"_s);
        // Enter on the start date fills the end date through PeriodEnd. 2024-01-31 plus one month
        // has no February 31, so it takes 2024-02-29; minus one day gives 2024-02-28.
        QTest::keyClick(d->dtStartDate, Qt::Key_Return);
        QCOMPARE(d->dtEndDate->dateText(), u"2024-02-28"_s);
        d->edtInPay->setFocus();
        d->edtInPay->selectAll();
        QTest::keyClicks(d->edtInPay, u"70,000"_s);
        QTest::keyClick(d->edtInPay, Qt::Key_Return);
        // The amount still owed is the charge minus the payment: 100,000 - 70,000 = 30,000.
        QCOMPARE(d->edtMiPay->text(), u"30,000"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        checked = true;
    });
    Register3(nullptr, dm);
    QVERIFY(checked);
    QVERIFY(env.prompter.allUsed());
    QSqlQuery q = env.program.db.exec(
        u"SELECT ProgramCode, Week, DamdangNo, DamdangName, StartDate, EndDate, Outpay, "
        "InPay, MiPay, GDate, GMonth, PayGubun FROM Registry WHERE Gono = '0001'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"0001"_s);
    QCOMPARE(q.value(1).toString(), u"월화수목금"_s);
    QCOMPARE(q.value(2).toString(), u"0003"_s);
    QCOMPARE(q.value(3).toString(), u"김코치"_s);
    QCOMPARE(q.value(4).toString(), u"2024-01-31"_s);
    QCOMPARE(q.value(5).toString(), u"2024-02-28"_s);
    QCOMPARE(q.value(6).toLongLong(), 100000);
    QCOMPARE(q.value(7).toLongLong(), 70000);
    QCOMPARE(q.value(8).toLongLong(), 30000);
    QCOMPARE(q.value(9).toString(), u"2024-01-31"_s);
    // GMonth is the month of the fixed clock's date, 2024-01.
    QCOMPARE(q.value(10).toString(), u"2024-01"_s);
    QCOMPARE(q.value(11).toString(), u"현금"_s);
    // The member table shows the new summary.
    QCOMPARE(dm.DbGomast->asString(u"EndDate"_s), u"2024-02-28"_s);
    // Status is "True" because the registration, running to 2024-02-28, has not ended on the
    // clock's 2024-01-31.
    QCOMPARE(dm.DbGomast->asString(u"Status"_s), u"True"_s);
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"OutPay"_s)), 100000);
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"MiPay"_s)), 30000);
    QCOMPARE(dm.DbRegistry->recordCount(), 1);

    // Edit: the amount from 100,000 to 80,000.
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmProRegistry*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), u"등록 내용 수정"_s);
        d->edtOutpay->setText(u"80,000"_s);
        d->edtMiPay->setText(u"10,000"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // The member totals move by the row's differences. OutPay goes 100,000 - 20,000 = 80,000 and
    // MiPay goes 30,000 - 20,000 = 10,000.
    EditRegistration(nullptr, dm);
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"OutPay"_s)), 80000);
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"MiPay"_s)), 10000);

    // Delete after the question.
    env.prompter.expect(Answer::Yes);
    DeleteRegistration(nullptr, dm);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().last().text, u"프로그램 등록 자료가 삭제됩니다.\r\r삭제 할까요?"_s);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Registry"_s).toInt(), 0);
    // Deleting removes the row's 80,000. With no registration left, the member's EndDate is empty
    // and Status is "False".
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"OutPay"_s)), 0);
    QCOMPARE(dm.DbGomast->asString(u"EndDate"_s), QString());
    QCOMPARE(dm.DbGomast->asString(u"Status"_s), u"False"_s);
}

void TestProgramWindows::registrationRefusesBadInput()
{
    Env env;
    periodMember(env);
    TDm& dm = env.open();
    dm.DbGomast->first();
    env.prompter.expect(Answer::Ok);
    env.prompter.expect(Answer::Ok);
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmProRegistry*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        // The first OK has no start date and shows the check message. The second has the dates set
        // but the amount "십만원" refused. Each is answered by one queued Ok.
        QTest::mouseClick(d->btnOk, Qt::LeftButton); // no start date
        QVERIFY(d->isVisible());
        d->dtStartDate->setDateText(u"2024-02-01"_s);
        d->dtEndDate->setDateText(u"2024-02-29"_s);
        d->edtOutpay->setText(u"십만원"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        checked = true;
    });
    NewRegistration(nullptr, dm);
    QVERIFY(checked);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, u"기간시작일을 정확히 입력하세요"_s);
    QCOMPARE(env.prompter.shown().at(1).text, u"금액을 숫자로 정확히 입력하세요."_s);
    QCOMPARE(env.scalar(u"SELECT COUNT(*) FROM Registry"_s).toInt(), 0);
    // Nothing reached the database: no Registry row, and OutPay on the member still 0.
    QCOMPARE(env.scalar(u"SELECT OutPay FROM GoMast"_s).toInt(), 0);
}

void TestProgramWindows::registrationEditNeedsTheRight()
{
    Env env;
    periodMember(env);
    // One registration and one coupon sale are stored so that both grids have a row. On an empty
    // grid the commands return before the permission check and show nothing.
    env.program.db.exec(u"INSERT INTO Registry (Gono, Name, StartDate, EndDate, Outpay) "
                        "VALUES ('0001', '홍길동', '2024-01-01', '2024-03-31', 5000)"_s);
    env.program.db.exec(
        u"INSERT INTO Inout3 (Gono, Name, GDate, OutPay, Cnt) VALUES ('0001', '홍길동', '2024-01-01', 1, 1)"_s);
    TDm& dm = env.open();
    dm.DbGomast->first();
    App::CurrentLevel = u"기능제한"_s;
    env.prompter.expect(Answer::Ok);
    env.prompter.expect(Answer::Ok);
    EditRegistration(nullptr, dm); // no window comes up
    EditCouponSale(nullptr, dm);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, u"사용할 권한이 없습니다."_s);
    QCOMPARE(env.prompter.shown().at(1).text, u"사용할 권한이 없습니다."_s);
}

void TestProgramWindows::couponSaleWindow()
{
    Env env;
    env.clock.set(QDateTime(QDate(2024, 6, 15), QTime(14, 30)));
    // Member 0002 has 4 uses left that expired on 2024-05-31, before the sale date 2024-06-15.
    env.program.db.exec(u"INSERT INTO GoMast (Gono, Name, Gubun, OutPay, Outcount, Jancount, ExpireDate) "
                        "VALUES ('0002', '성춘향', '쿠폰회원', 0, 4, 4, '2024-05-31')"_s);
    TDm& dm = env.open();
    dm.DbGomast->first();
    env.prompter.expect(Answer::Ok);
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TFrmRegistry2*>(w);
        CloseAtEnd guard { d };
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), u"쿠폰 판매"_s);
        QCOMPARE(d->dtGDate->dateText(), u"2024-06-15"_s);
        QVERIFY(d->dtExpireDate->isEmpty());
        typeText(d->edtSangPumName, u"10회 쿠폰"_s);
        d->edtOutPay->setText(u"100,000"_s);
        // "열번" is not a count, so the first OK shows the message and the window stays open.
        d->edtCnt->setText(u"열번"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QVERIFY(d->isVisible());
        d->edtCnt->setText(u"10"_s);
        d->dtExpireDate->setDateText(u"2024-12-31"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        checked = true;
    });
    Register3(nullptr, dm);
    QVERIFY(checked);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, u"이용횟수를 숫자로 정확히 입력하세요."_s);
    // The 4 expired uses are dropped rather than added, so Jancount is 10 and not 14.
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"Jancount"_s)), 10); // the expired remainder is gone
    QCOMPARE(dm.DbGomast->asString(u"ExpireDate"_s), u"2024-12-31"_s);
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"OutPay"_s)), 100000);
    QCOMPARE(dm.DbInout3->recordCount(), 1);
    // GTime is the clock's time, 14:30, and not a time typed in the window.
    QCOMPARE(dm.DbInout3->asString(u"GTime"_s), u"14:30"_s);

    env.prompter.expect(Answer::Yes);
    DeleteCouponSale(nullptr, dm);
    // Deleting the sale takes its 10 uses back off Jancount: 10 - 10 = 0.
    QCOMPARE(qRound64(dm.DbGomast->asFloat(u"Jancount"_s)), 0);
    QCOMPARE(dm.DbInout3->recordCount(), 0);
}

QTEST_MAIN(TestProgramWindows)
#include "tst_programwindows.moc"
