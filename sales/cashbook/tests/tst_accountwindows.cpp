// The cash book windows driven as the desk uses them: entries with "계속F8"
// and "취 소", the period kept after a dialog, the edit dialog's text limit,
// deleting a row and a period, export, and the three reports read back
// from their PDFs.

#include "common/prompt.h"
#include "data/dm.h"
#include "reports/printlayer.h"
#include "reports/uAnalyze.h"
#include "sales/cashbook/uAcDelete.h"
#include "sales/cashbook/uAccount.h"
#include "sales/cashbook/uAccountEdit.h"
#include "sales/cashbook/uAccountInPut.h"
#include "sales/cashbook/uAccountPrint.h"
#include "widgets/dateedit.h"
#include "widgets/tests/testsupport.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <memory>

namespace {

// Each test gets a fresh program database with a scripted prompter installed. The chart holds
// "0001" (income) and "0002" (expense) before TDm is built over it. The destructor resets
// ReportOutput, so output hooks that capture a test's locals do not outlive that test.
struct Env {
    TestProgram program;
    ScriptedPrompter prompts;
    PrompterGuard guard { &prompts };
    std::unique_ptr<TDm> dm;
    Env()
    {
        program.db.exec(QStringLiteral("INSERT INTO GAEJUNG (GaejungCode, GaejungName, InorOut) VALUES "
                                       "('0001', '회비', '수입'), ('0002', '전기료', '지출')"));
        dm = std::make_unique<TDm>(program.db);
    }
    ~Env()
    {
        ReportOutput() = {};
        dm.reset();
    }
};

// Follows the keyboard path: Enter in the code box goes to the list, and Enter there takes the
// account and moves to the text. Enter in the text goes to the amount box that the account's kind
// chooses. selectAll makes the typed amount replace whatever the box held.
void typeEntry(TFrmAccountInPut* d, const QString& code, const QString& text, const QString& amount)
{
    d->edtCode->setFocus();
    typeText(d->edtCode, code);
    QTest::keyClick(d->edtCode, Qt::Key_Return); // to the list
    QTest::keyClick(d->lstAccounts, Qt::Key_Return); // take the account, on to the text
    QCOMPARE(d->focusWidget(), d->edtText);
    typeText(d->edtText, text);
    QTest::keyClick(d->edtText, Qt::Key_Return); // to the amount the account's kind asks for
    auto* box = qobject_cast<QLineEdit*>(d->focusWidget());
    QVERIFY(box == d->edtInPay || box == d->edtOutPay);
    box->selectAll();
    typeText(box, amount);
}

// "-" sends the text to standard output. The call waits up to 30 seconds for the extractor.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    p.waitForFinished(30000);
    // Blanks are left out: the text extractor guesses them from the gaps.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
}

// Both sides lose their spaces, so a spaced title such as "현 금   출 납 부" still matches.
bool has(const QString& text, const char* wanted)
{
    return text.contains(QString::fromUtf8(wanted).remove(QLatin1Char(' ')));
}

} // namespace

class TestAccountWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void continuedEntriesThenCancel();
    void periodKeptAfterDialog();
    void editDialogTextLimit();
    void deleteRowAndPeriod();
    void exportListedRows();
    void reportsReadBack();
};

// Two entries are posted with F8, and a third is typed but not posted. After the dialog the window
// lists two rows with recomputed balances, 100,000 and 100,000 - 30,000 = 70,000, and the
// difference box shows "70,000".
void TestAccountWindows::continuedEntriesThenCancel()
{
    Env env;
    TFrmAccount w(*env.dm, nullptr, QDate::currentDate());
    w.show();
    onModal([](QWidget* modal) {
        auto* d = qobject_cast<TFrmAccountInPut*>(modal);
        QVERIFY(d);
        // Typing "1" is enough for the list to move to the nearest code, "0001".
        typeEntry(d, QStringLiteral("1"), QStringLiteral("3월 회비"), QStringLiteral("100,000"));
        QTest::keyClick(d->focusWidget(), Qt::Key_F8);
        typeEntry(d, QStringLiteral("2"), QStringLiteral("전기"), QStringLiteral("30000"));
        QTest::keyClick(d->focusWidget(), Qt::Key_F8);
        QCOMPARE(d->postedCount(), 2);
        // A third entry is typed and abandoned.
        typeEntry(d, QStringLiteral("1"), QStringLiteral("버림"), QStringLiteral("5"));
        d->btnCancel->click();
    });
    w.btnInsert->click();
    QCOMPARE(int(w.rows().size()), 2);
    QCOMPARE(w.rows()[0].inPay, 100000);
    QCOMPARE(w.rows()[0].name, QStringLiteral("회비"));
    QCOMPARE(w.rows()[1].outPay, 30000);
    // Balanced when the dialog closed, although it closed with "취 소".
    QCOMPARE(w.rows()[0].balance, 100000);
    QCOMPARE(w.rows()[1].balance, 70000);
    QCOMPARE(w.edtDiff->text(), QStringLiteral("70,000"));
}

// The window opens on the week of the given day: for a Wednesday, Monday to Sunday as WeekOf gives
// it. A period typed afterwards must survive opening and closing the account dialog.
void TestAccountWindows::periodKeptAfterDialog()
{
    Env env;
    const QDate day(2026, 12, 16); // a Wednesday
    TFrmAccount w(*env.dm, nullptr, day);
    QCOMPARE(w.dtStart->dateText(), QStringLiteral("2026-12-14"));
    QCOMPARE(w.dtEnd->dateText(), QStringLiteral("2026-12-20"));
    w.show();
    w.dtStart->setDateText(QStringLiteral("2025-01-01"));
    w.dtEnd->setDateText(QStringLiteral("2025-12-31"));
    onModal([](QWidget* modal) { modal->close(); });
    w.btnGaejung->click();
    QCOMPARE(w.dtStart->dateText(), QStringLiteral("2025-01-01"));
    QCOMPARE(w.dtEnd->dateText(), QStringLiteral("2025-12-31"));
}

// Only 30 of the 40 typed characters are kept. The amount typed with a separator is saved as 2500,
// and saving recomputes the balance to 2500.
void TestAccountWindows::editDialogTextLimit()
{
    Env env;
    CashBook book(env.program.db);
    AccountEntry e;
    e.date = QStringLiteral("2026-01-01");
    e.code = QStringLiteral("0001");
    e.name = QStringLiteral("회비");
    e.inPay = 100;
    const qint64 num = book.Save(e);
    e.num = num;
    TFrmAccountEdit d(book, e);
    d.show();
    d.edtText->setFocus();
    typeText(d.edtText, QString(40, QLatin1Char('x')));
    QCOMPARE(d.edtText->text().size(), 30);
    d.edtInPay->setText(QStringLiteral("2,500"));
    d.btnSaveClick();
    const auto all = book.All();
    QCOMPARE(all[0].text, QString(30, QLatin1Char('x')));
    QCOMPARE(all[0].balance, 2500);
}

// Three entries of 1000 each are listed, and the row at index 2 is deleted after a Yes. The first
// period click, with no dates, only shows a message. Deleting the first year then replaces its two
// rows with one carry row, so the list keeps a single "자료삭제" row with a balance of 2000.
void TestAccountWindows::deleteRowAndPeriod()
{
    Env env;
    CashBook book(env.program.db);
    for (const char* d : { "2020-03-01", "2020-05-01", "2021-02-01" }) {
        AccountEntry e;
        e.date = QString::fromLatin1(d);
        e.inPay = 1000;
        book.Save(e);
    }
    TFrmAccount w(*env.dm, nullptr, QDate(2026, 1, 1));
    w.dtStart->setDateText(QStringLiteral("2020-01-01"));
    w.dtEnd->setDateText(QStringLiteral("2021-12-31"));
    w.show();
    QCOMPARE(int(w.rows().size()), 3);
    w.Grid->setCurrentCell(2, 0);
    env.prompts.expect(Answer::Yes);
    QTest::keyClick(&w, Qt::Key_Delete);
    QCOMPARE(int(w.rows().size()), 2);
    QCOMPARE(
        env.prompts.shown().last().text, QStringLiteral("출납내용을 삭제합니다.\r\r정말로 삭제 할까요?"));

    onModal([&env](QWidget* modal) {
        auto* d = qobject_cast<TFrmAcDelete*>(modal);
        QVERIFY(d);
        env.prompts.expect(Answer::Ok);
        d->btnDelete->click(); // no dates yet
        QCOMPARE(env.prompts.shown().last().text, QStringLiteral("기간을 정확히 선택하세요"));
        d->dtFrom->setDateText(QStringLiteral("2020-01-01"));
        d->dtTo->setDateText(QStringLiteral("2020-12-31"));
        env.prompts.expect(Answer::Yes);
        d->btnDelete->click();
    });
    w.btnAcDelete->click();
    QCOMPARE(int(w.rows().size()), 1);
    QCOMPARE(w.rows()[0].name, QStringLiteral("자료삭제"));
    QCOMPARE(w.rows()[0].balance, 2000);
    QVERIFY(env.prompts.allUsed());
}

// The save hook returns a name without an extension, and the file appears as "data.csv" after the
// chosen filter. The second check expects a quoted field with doubled quotes, CRLF line ends and a
// balance of -45000.
void TestAccountWindows::exportListedRows()
{
    Env env;
    CashBook book(env.program.db);
    AccountEntry e;
    e.date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    e.code = QStringLiteral("0002");
    e.name = QStringLiteral("전기료");
    e.text = QStringLiteral("12월, \"본관\"");
    e.outPay = 45000;
    book.Save(e);
    TFrmAccount w(*env.dm);
    QTemporaryDir dir(testTempBase() + QStringLiteral("/account-XXXXXX"));
    ReportOutput().saveFileName = [&](QWidget*, QString* filter) {
        *filter = QStringLiteral("Comma separated values (*.csv)");
        return dir.filePath(QStringLiteral("data"));
    };
    w.FlatSpeedButton1->click();
    QFile f(dir.filePath(QStringLiteral("data.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("월일,코드,계정명,출납 내용,수입 금액,지출 금액,잔 액\r\n")));
    QVERIFY(text.contains(QStringLiteral("0002,전기료,\"12월, \"\"본관\"\"\",0,45000,-45000\r\n")));
}

// The first DeletePeriod finds an empty year and adds nothing. The second replaces the 7-won entry
// with a carry row. The cash book then lists 4 rows: 1,200,000 + 50,000 + 7 = 1,250,007 in,
// 345,000 out and 905,007 left. The sums report has three groups, counting code "0000". The ledger
// shows 2 rows for "0001" and 3 rows in all.
void TestAccountWindows::reportsReadBack()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Env env;
    CashBook book(env.program.db);
    auto add = [&](const char* date, const char* code, const char* name, qint64 in, qint64 out) {
        AccountEntry e;
        e.date = QString::fromLatin1(date);
        e.code = QString::fromLatin1(code);
        e.name = QString::fromUtf8(name);
        e.text = QStringLiteral("내역");
        e.inPay = in;
        e.outPay = out;
        book.Save(e);
    };
    add("2026-02-01", "0001", "회비", 1200000, 0);
    add("2026-02-02", "0002", "전기료", 0, 345000);
    add("2026-02-03", "0001", "회비", 50000, 0);
    book.DeletePeriod(QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"), QDate(2026, 3, 1));
    add("2025-06-01", "0001", "회비", 7, 0);
    book.DeletePeriod(QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"), QDate(2026, 3, 1));
    QTemporaryDir dir(testTempBase() + QStringLiteral("/account-XXXXXX"));
    QStringList texts;
    // Each preview is written to its own PDF, named r0, r1 and so on after the count so far, and
    // its text is collected in order.
    ReportOutput().preview = [&](PageDocument& doc, const QString&, QWidget*) {
        const QString pdf = dir.filePath(QStringLiteral("r%1.pdf").arg(texts.size()));
        QString error;
        QVERIFY2(WritePdf(doc, pdf, &error), qPrintable(error));
        texts << pdfText(pdf);
    };
    for (int kind = 0; kind < 3; ++kind) {
        TFrmAccountPrint d(book, QStringLiteral("2025-01-01"), QStringLiteral("2026-12-31"));
        (kind == 0 ? d.rbCashBook : kind == 1 ? d.rbSums : d.rbLedger)->setChecked(true);
        // Each pass checks one radio button, so texts holds the cash book, the sums report and the
        // ledger, in that order.
        d.btnPrintClick();
    }
    QCOMPARE(texts.size(), 3);
    QVERIFY2(has(texts[0], "현 금   출 납 부"), qPrintable(texts[0]));
    for (const char* s : { "담당", "과장", "부장", "사장", "총 4 건", "수입합계: 1,250,007",
             "지출합계: 345,000", "잔금합계: 905,007", "Page. 1" })
        QVERIFY2(has(texts[0], s), s);
    QVERIFY(has(texts[1], "총 3 건입니다."));
    // The ledger leaves out the carry-forward row, whose code is not in the chart.
    QVERIFY(!has(texts[2], "자료삭제"));
    for (const char* s : { "계정코드: 0001", "계정명: 회비", "총 2 건 입니다.", "수입소계 1,250,000",
             "총 3 건 입니다.", "지출합계 345,000" })
        QVERIFY2(has(texts[2], s), s);

    // Invalid dates: a message and no report.
    TFrmAccountPrint d(book, QString(), QString());
    env.prompts.expect(Answer::Ok);
    d.btnPrintClick();
    QCOMPARE(texts.size(), 3);
    QCOMPARE(env.prompts.shown().last().text, QStringLiteral("기간을 설정하세요..."));
}

QTEST_MAIN(TestAccountWindows)
#include "tst_accountwindows.moc"
