/*
 * Drives the sales windows through the keyboard and mouse and checks what they write to the
 * database. Each test builds its own `Env`: a fresh program database seeded with one setup row,
 * one member and one product, a scripted prompter and a clock fixed at 2026-12-15 10:00. A modal
 * window is handled by the lambda given to `onModal` before the call that opens it; that lambda
 * sets a flag on its last line so the test can prove it ran to the end. Every
 * `env.prompter.expect` queues one answer, and `allUsed` confirms each queued answer was consumed
 * by a warning or question.
 */
#include "attendance/checkindispatch.h"
#include "attendance/uDayIn.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "members/uCustomer.h"
#include "programs/clock.h"
#include "sales/money.h"
#include "sales/salescommands.h"
#include "sales/tests/salestestsupport.h"
#include "sales/uDansunPay.h"
#include "sales/uInpay.h"
#include "sales/uSangPum.h"
#include "sales/uSangpumInput.h"
#include "widgets/dateedit.h"
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Test fixture that owns the database, the data module, the prompter and the clock for one test;
// members are built in declaration order, so the prompter exists before its guard.
struct Env {
    TestProgram program;
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    PrompterGuard guard { &prompter };
    FixedClock clock { QDateTime(QDate(2026, 12, 15), QTime(10, 0)) };

    Env()
    {
        // The clock is installed before `TDm` is created so that every window and service built
        // later reads 2026-12-15.
        SetProgramClock(&clock);
        App::Reset();
        App::CurrentLevel = u"제한없음"_s;
        // Points accrue on the amount paid, at `CashRate` for the default payment kind and
        // `CreditRate` for a card, e.g. 5 % of 20,000 gives 1,000 and 3.5 % of 90,000 gives 3,150.
        program.db.exec(u"INSERT INTO Setup (CashRate, CreditRate, BirthChk) VALUES (5, 3.5, 0)"_s);
        program.db.exec(u"INSERT INTO GoMast (Gono, Name, Gubun, OutPay, MiPay, BonusJanPay) "
                        "VALUES ('0001', '홍길동', '일반회원', 0, 0, 0)"_s);
        program.db.exec(
            u"INSERT INTO SangMast (SangCode, SangPumName, Pay) VALUES ('0001', '음료', 30000)"_s);
        // Built after the inserts so its datasets open with the seeded rows already present.
        dm = std::make_unique<TDm>(program.db);
    }
    ~Env()
    {
        // The clock is cleared first so nothing still alive while `dm` is destroyed keeps pointing
        // at this stack-owned clock.
        SetProgramClock(nullptr);
        dm.reset();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return program.db.scalar(sql, params);
    }
    // Rounds the result to a whole number so that money columns stored as floating point compare
    // exactly with integer literals.
    qint64 num(const QString& sql) { return qRound64(scalar(sql).toDouble()); }
};

} // namespace

class TestSalesWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void productCatalog();
    void partPaidSale();
    void quantityAfterPaymentInTheWindow();
    void badInputKeepsTheBoxAndCancelWritesNothing_data();
    void badInputKeepsTheBoxAndCancelWritesNothing();
    void receivablePayment();
    void checkInOfAGeneralMemberSells();
    void memberWindowSellsPaysAndDeletes();
};

void TestSalesWindows::productCatalog()
{
    Env env;
    // The catalogue starts empty so that the input dialog proposes the first code, "0001".
    env.program.db.exec(u"DELETE FROM SangMast"_s);
    env.dm->DbSangMast->refresh();
    TFrmSangPum window(*env.dm);
    window.show();
    QCOMPARE(window.windowTitle(), u"상품등록"_s);

    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* input = qobject_cast<TFrmSangpumInput*>(modal);
        // Created before the checks, so it is still in scope when a failing `QVERIFY` returns from
        // the lambda early.
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        QVERIFY(input);
        QCOMPARE(input->edtCode->text(), u"0001"_s);
        typeText(input->edtName, u"생수"_s);
        enterBox(input->edtPay, u"abc"_s); // refused, the dialog stays
        QTest::mouseClick(input->btnOk, Qt::LeftButton);
        QVERIFY(input->isVisible());
        QCOMPARE(input->edtPay->text(), u"abc"_s);
        enterBox(input->edtPay, u"1,500"_s);
        QTest::mouseClick(input->btnOk, Qt::LeftButton);
        checked = true;
    });
    // Answers the warning raised for "abc"; the assertion after the key press reads its text.
    env.prompter.expect(Answer::Ok);
    QTest::keyClick(window.grid(), Qt::Key_Insert);
    QVERIFY(checked);
    // The warning text is taken over verbatim, including its "을(를)" particle.
    QCOMPARE(env.prompter.shown().last().text, u"판매가을(를) 숫자로 정확히 입력하세요."_s);
    QCOMPARE(env.scalar(u"SELECT SangPumName FROM SangMast WHERE SangCode = '0001'"_s).toString(), u"생수"_s);
    // The value "1,500" is accepted with its separator and stored as 1500.
    QCOMPARE(env.num(u"SELECT Pay FROM SangMast WHERE SangCode = '0001'"_s), 1500);

    // A second one is cancelled: nothing is stored.
    onModal([](QWidget* modal) {
        if (auto* input = qobject_cast<TFrmSangpumInput*>(modal)) {
            QCOMPARE(input->edtCode->text(), u"0002"_s);
            typeText(input->edtName, u"수건"_s);
            QTest::mouseClick(input->btnCancel, Qt::LeftButton);
        }
    });
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    // Still one row: the cancelled product "0002" was not stored.
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM SangMast"_s), 1);

    // "검색" with the Space key moves to the nearest name.
    env.program.db.exec(
        u"INSERT INTO SangMast (SangCode, SangPumName, Pay) VALUES ('0002', '단백질', 3000)"_s);
    env.dm->DbSangMast->refresh();
    // Starts at the first row so that the search has to move the cursor.
    env.dm->DbSangMast->first();
    env.prompter.expectInput(u"생"_s);
    QTest::keyClick(window.grid(), Qt::Key_Space);
    QCOMPARE(env.prompter.inputs().last().title, u"상품찾기"_s);
    QCOMPARE(env.prompter.inputs().last().prompt, u"상품명을 입력하세요"_s);
    // The prompter supplies "생" as the search text, and the cursor lands on "생수" rather than on
    // "단백질".
    QCOMPARE(env.dm->DbSangMast->asString(u"SangPumName"_s), u"생수"_s);

    env.prompter.expect(Answer::Yes);
    QTest::keyClick(window.grid(), Qt::Key_Delete);
    QCOMPARE(env.prompter.shown().last().text, u"상품을 삭제하시겠습니까?"_s);
    // Two rows before the confirmed delete, one after it.
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM SangMast"_s), 1);
    QVERIFY(env.prompter.allUsed());
}

void TestSalesWindows::partPaidSale()
{
    Env env;
    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrmDansunPay*>(modal);
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        QVERIFY(w);
        QCOMPARE(w->edtGono->text(), u"0001"_s);
        QCOMPARE(w->edtName->text(), u"홍길동"_s);
        QCOMPARE(w->dtGDate->dateText(), u"2026-12-15"_s);
        w->grdSangPum->setFocus();
        QTest::keyClick(w->grdSangPum, Qt::Key_Return);
        // Enter on the product grid copies the product into the form and moves focus to the
        // quantity box.
        QCOMPARE(w->focusWidget(), w->edtSu);
        // With the quantity still 1, the paid amount is preset to the full price.
        QCOMPARE(w->edtInPay->text(), u"30,000"_s);
        enterBox(w->edtSu, u"2"_s);
        QCOMPARE(w->edtOutPay->text().remove(u','), u"60000"_s); // entered: no separators
        // A new quantity recomputes the total (2 × 30,000) and presets the paid amount to that
        // total again.
        QCOMPARE(w->edtInPay->text(), u"60,000"_s);
        enterBox(w->edtInPay, u"20,000"_s);
        // Unpaid = total − paid = 60,000 − 20,000.
        QCOMPARE(w->edtMiPay->text(), u"40,000"_s);
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        checked = true;
    });
    // No parent window, so the sale is for the member on which `DbGomast` is positioned, the only
    // seeded member "0001".
    SellProduct(nullptr, *env.dm);
    QVERIFY(checked);
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout"_s), 1);
    QCOMPARE(env.num(u"SELECT OutPay FROM Inout"_s), 60000);
    QCOMPARE(env.num(u"SELECT InPay FROM Inout"_s), 20000);
    QCOMPARE(env.num(u"SELECT MiPay FROM Inout"_s), 40000);
    QCOMPARE(env.scalar(u"SELECT SangPumName FROM Inout"_s).toString(), u"음료"_s);
    QCOMPARE(env.num(u"SELECT OutPay FROM GoMast"_s), 60000);
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 40000);
    // 5 % cash rate on the 20,000 paid.
    QCOMPARE(env.num(u"SELECT BonusJanPay FROM GoMast"_s), 1000);
    // The member table shows the new totals.
    QCOMPARE(qRound64(env.dm->DbGomast->asFloat(u"MiPay"_s)), 40000);
    QVERIFY(env.prompter.allUsed());
}

void TestSalesWindows::quantityAfterPaymentInTheWindow()
{
    Env env;
    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrmDansunPay*>(modal);
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        QVERIFY(w);
        QTest::keyClick(w->grdSangPum, Qt::Key_Return);
        enterBox(w->edtInPay, u"20000"_s);
        // Paid 20,000 against a single unit of 30,000 leaves 10,000 unpaid.
        QCOMPARE(w->edtMiPay->text(), u"10,000"_s);
        enterBox(w->edtSu, u"3"_s);
        QCOMPARE(w->edtOutPay->text().remove(u','), u"90000"_s);
        // Raising the quantity to 3 replaces the earlier 20,000 with the new total of 90,000.
        QCOMPARE(w->edtInPay->text(), u"90,000"_s);
        QCOMPARE(w->edtMiPay->text(), u"0"_s); // never left stale
        w->cbPayGubun->setCurrentText(PayKind::Card);
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        checked = true;
    });
    SellProduct(nullptr, *env.dm);
    QVERIFY(checked);
    QCOMPARE(env.num(u"SELECT OutPay FROM GoMast"_s), 90000);
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 0);
    QCOMPARE(env.scalar(u"SELECT BonusJanPay FROM GoMast"_s).toDouble(), 3150.0); // 3.5 %
}

// Each row names a box by object name, the text typed into it and the warning expected when that
// box is left.
void TestSalesWindows::badInputKeepsTheBoxAndCancelWritesNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("fraction") << u"edtSu"_s << u"1.5"_s << u"수량은(는) 소수 없이 정수로 입력하세요."_s;
    QTest::newRow("text") << u"edtDanga"_s << u"abc"_s << u"단가을(를) 숫자로 정확히 입력하세요."_s;
    // Thirteen digits is one more than the twelve the boxes accept.
    QTest::newRow("13 digits") << u"edtInPay"_s << u"1234567890123"_s
                               << u"입금액은(는) 12자리까지 입력할 수 있습니다."_s;
}

void TestSalesWindows::badInputKeepsTheBoxAndCancelWritesNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Env env;
    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrmDansunPay*>(modal);
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        QVERIFY(w);
        QTest::keyClick(w->grdSangPum, Qt::Key_Return);
        // The box is looked up by object name, so the data rows depend on the dialog's
        // `setObjectName` calls.
        auto* edit = w->findChild<QLineEdit*>(box);
        env.prompter.expect(Answer::Ok);
        enterBox(edit, text);
        QCOMPARE(env.prompter.shown().last().text, message);
        // The rejected text stays in the box so that it can be corrected.
        QCOMPARE(edit->text(), text);
        // The total keeps the value set by choosing the product, so the rejected entry changed
        // nothing.
        QCOMPARE(w->edtOutPay->text(), u"30,000"_s);
        env.prompter.expect(Answer::Ok); // "적용" refuses it as well
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        checked = true;
    });
    SellProduct(nullptr, *env.dm);
    QVERIFY(checked);
    // Cancelling after two refusals leaves both the ledger and the member's totals untouched.
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout"_s), 0);
    QCOMPARE(env.num(u"SELECT OutPay FROM GoMast"_s), 0);
}

void TestSalesWindows::receivablePayment()
{
    Env env;
    // The member starts with 50,000 unpaid and 700 points so that the payment has a balance to
    // reduce.
    env.program.db.exec(u"UPDATE GoMast SET MiPay = 50000, BonusJanPay = 700"_s);
    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrmInpay*>(modal);
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"미수금 입금"_s);
        QCOMPARE(w->dtGDate->dateText(), u"2026-12-15"_s);
        typeText(w->edtContent, u"잔금"_s);
        enterBox(w->edtInPay, u"40,000"_s);
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        checked = true;
    });
    PayReceivable(nullptr, *env.dm);
    QVERIFY(checked);
    // 50,000 − 40,000 = 10,000 left unpaid.
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 10000);
    // Points stay at 700: this receivable payment earned none.
    QCOMPARE(env.num(u"SELECT BonusJanPay FROM GoMast"_s), 700);
    QCOMPARE(env.scalar(u"SELECT LastDate FROM GoMast"_s).toString(), u"2026-12-15"_s);
    // The ledger row for a payment is marked `Gjong = '입금'` and carries the typed memo in
    // `SangPumName`.
    QCOMPARE(env.scalar(u"SELECT SangPumName FROM Inout WHERE Gjong = '입금'"_s).toString(), u"잔금"_s);

    // Cancel writes nothing.
    onModal([](QWidget* modal) {
        if (auto* w = qobject_cast<TFrmInpay*>(modal)) {
            // `setText` without leaving the box, so no value is committed before the cancel.
            w->edtInPay->setText(u"5000"_s);
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        }
    });
    PayReceivable(nullptr, *env.dm);
    // The cancelled payment adds no second row.
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout"_s), 1);
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 10000);
}

void TestSalesWindows::checkInOfAGeneralMemberSells()
{
    Env env;
    QStringList menus;
    // The registration callback captures nothing, so it reaches the local list through this static
    // pointer.
    static QStringList* registered = nullptr;
    registered = &menus;
    RegisterSalesCommands(
        [](const QString& name, std::function<void(QWidget*)>) { registered->append(name); });
    QVERIFY(menus.contains(u"menuGoods"_s));
    // Registering the sales commands also fills the entry points that the member screens call for
    // a sale and a payment.
    QVERIFY(CustomerEntries().productSale);
    QVERIFY(CustomerEntries().payment);

    bool opened = false;
    onModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrmDansunPay*>(modal);
        CloseAtEnd close { modal };
        QVERIFY(modal && QTest::qWaitForWindowActive(modal));
        opened = w != nullptr;
        if (w)
            QTest::keyClick(w, Qt::Key_Escape);
    });
    // Checking in a general member opens the product sale window; Escape closes it and nothing is
    // sold.
    CheckInMember(nullptr, *env.dm, true);
    QVERIFY(opened);
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout"_s), 0);
}

// The member window's own activation may arrive after its modal window came
// up: the modal window is made the active one again.
static bool activate(QWidget* modal)
{
    // Requests activation, then polls for up to 2000 ms until the window reports itself active.
    modal->activateWindow();
    return QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, 2000);
}

void TestSalesWindows::memberWindowSellsPaysAndDeletes()
{
    Env env;
    // Points the card reader settings at "NONE" with an empty port so that the member window opens
    // without a reader device.
    env.program.db.exec(u"UPDATE Setup SET Reader = 'NONE', Port = '', ReadStart = 1, ReadEnd = 4"_s);
    App::ImagePath = env.program.dir.filePath(u"Images"_s) + u'/';
    // Reloaded so the data module sees the changed setup row.
    env.dm->DbSetUp->refresh();
    RegisterSalesCommands([](const QString&, std::function<void(QWidget*)>) {});
    struct ResetEntries {
        // `CustomerEntries()` is global; clearing it when the test ends stops the registered entry
        // points from outliving `w` and `env`.
        ~ResetEntries() { CustomerEntries() = {}; }
    } resetEntries;
    TFrmCustomer w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // F4: the sale, part paid.
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        auto* sale = qobject_cast<TFrmDansunPay*>(modal);
        QVERIFY(sale && activate(modal));
        QTest::keyClick(sale->grdSangPum, Qt::Key_Return);
        enterBox(sale->edtSu, u"2"_s);
        enterBox(sale->edtInPay, u"20,000"_s);
        QTest::mouseClick(sale->btnOk, Qt::LeftButton);
    });
    QTest::keyClick(w.DBGridCust, Qt::Key_F4);
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 40000);
    // The detail panel refreshes after the key press returns, so it is polled rather than compared
    // once.
    QTRY_COMPARE(w.detailBox(u"MiPay"_s)->text(), u"40,000"_s);

    // F5: the receivable, paid with points beyond the balance.
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        auto* pay = qobject_cast<TFrmInpay*>(modal);
        QVERIFY(pay && activate(modal));
        enterBox(pay->edtInPay, u"40000"_s);
        pay->cbPayGubun->setCurrentText(PayKind::Points);
        QTest::mouseClick(pay->btnOk, Qt::LeftButton);
    });
    QTest::keyClick(w.DBGridCust, Qt::Key_F5);
    QCOMPARE(env.num(u"SELECT MiPay FROM GoMast"_s), 0);
    // Paying with points deducts them even beyond the balance: 1,000 earned − 40,000 spent =
    // −39,000.
    QCOMPARE(env.num(u"SELECT BonusJanPay FROM GoMast"_s), 1000 - 40000);

    // Deleting both ledger rows gives every total back.
    QVERIFY(activate(&w));
    for (int i = 0; i < 2; ++i) {
        // The history page and focus are set again on each pass because the confirmation question
        // takes focus away from the grid.
        w.pgHistory->setCurrentWidget(w.DBGridSales);
        w.DBGridSales->setFocus();
        QTRY_COMPARE(w.focusedGrid(), w.DBGridSales);
        env.prompter.expect(Answer::Yes);
        QTest::keyClick(w.DBGridSales, Qt::Key_Delete);
    }
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout"_s), 0);
    QCOMPARE(env.scalar(u"SELECT OutPay FROM GoMast"_s).toDouble(), 0.0);
    QCOMPARE(env.scalar(u"SELECT MiPay FROM GoMast"_s).toDouble(), 0.0);
    // Deleting the sale row and the payment row reverses their effects on the total, the unpaid
    // amount and the points, bringing each back to 0.
    QCOMPARE(env.scalar(u"SELECT BonusJanPay FROM GoMast"_s).toDouble(), 0.0);

    // F2: the day-ticket window opens (and closes with nothing sold).
    bool ticketWindow = false;
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        ticketWindow = qobject_cast<TFrmDayIn*>(modal) != nullptr;
    });
    QTest::keyClick(w.DBGridCust, Qt::Key_F2);
    QVERIFY(ticketWindow);
    // The day-ticket window writes to `Inout2`, not to `Inout`, and closing it sells nothing.
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout2"_s), 0);
    QVERIFY(env.prompter.allUsed());
}

QTEST_MAIN(TestSalesWindows)
#include "tst_saleswindows.moc"
