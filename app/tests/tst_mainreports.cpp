// The main window's report and cash-book commands with the real windows on a
// temporary program folder: the menu command, its date dialog answered, the
// report window's rows and count, and the cash book on its week.

#include "apptest.h"

#include "app/commands.h"
#include "app/menucommands.h"
#include "app/uMain.h"
#include "app/uSelectDate.h"
#include "reports/uAnalyze.h"
#include "sales/cashbook/cashbook.h"
#include "sales/cashbook/uAccount.h"
#include "widgets/dateedit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a report window showed before it was closed.
struct ShownReport {
    QString title;
    // The count label's text as shown, so "3" for three members; it is compared as a string.
    QString count;
    QString period;
    QStringList captions; // visible columns
    QList<QStringList> rows; // visible cells, row by row
};

// Reads the report window that opens next and closes it with "닫기".
std::shared_ptr<ModalWatch> ReadReport(ShownReport& shown)
{
    // The handler runs on the next TFrmAnalyze that opens and fills shown by reference, so shown
    // must still exist when the menu command runs; the caller reads it after trigger() returns.
    return OnModal<TFrmAnalyze>([&shown](TFrmAnalyze* w) {
        shown.title = w->windowTitle();
        shown.count = w->lblCount->text();
        shown.period = w->lblPeriod->text();
        const QAbstractItemModel* model = w->Grid->model();
        const QHeaderView* header = w->Grid->horizontalHeader();
        std::vector<int> visible;
        // v walks the header in screen order and logicalIndex maps it to a model column. Hidden
        // sections are skipped, so position i in captions and position i in every row name the
        // same column. For example, a hidden "No" column drops out of both.
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (!header->isSectionHidden(c)) {
                visible.push_back(c);
                shown.captions << model->headerData(c, Qt::Horizontal).toString();
            }
        }
        // Each row keeps only the visible columns, in the same order as captions.
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c : visible)
                cells << model->index(r, c).data().toString();
            shown.rows << cells;
        }
        // The window is closed through its own quit button, so the watch can report leftOpen as 0.
        QTest::mouseClick(w->btnQuit, Qt::LeftButton);
    });
}

QString Cell(const ShownReport& shown, int row, const QString& caption)
{
    const int c = int(shown.captions.indexOf(caption));
    return c < 0 || row >= shown.rows.size() ? u"<none>"_s : shown.rows[row].value(c);
}

} // namespace

class TestMainReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registers the subsystem commands once for all tests, so the report and cash-book menu items
    // have commands behind them and are enabled.
    void initTestCase() { RegisterSubsystemCommands(); }
    void memberList();
    void periodReportWithDates();
    void cashBookOpensOnItsWeek();
};

void TestMainReports::memberList()
{
    AppEnv env;
    QVERIFY(env.ok);
    // Only 00002 owes anything (MiPay 15000), so the outstanding-amount list further down must
    // show exactly one member.
    env.db.exec(u"INSERT INTO GoMast (Gono, Name, MiPay, HandPhone) VALUES "
                "('00001', '김민준', 0, '010-1111-2222'), ('00002', '이서연', 15000, ''), "
                "('00003', '박지호', 0, NULL)"_s);
    TFrmMain main;
    SignIn(main, u"제한없음"_s);

    ShownReport shown;
    auto watch = ReadReport(shown);
    QAction* item = main.menuItem(u"menuCustlist"_s);
    QVERIFY(item->isEnabled());
    item->trigger();
    // seen proves the report window opened; leftOpen of 0 proves it was closed again.
    QVERIFY(watch->seen);
    QCOMPARE(watch->leftOpen, 0);
    QCOMPARE(shown.title, u"회원 등록 현황"_s);
    QCOMPARE(shown.count, u"3"_s);
    QCOMPARE(shown.rows.size(), 3);
    QVERIFY(shown.captions.contains(u"회원번호"_s));
    QVERIFY(!shown.captions.contains(u"No"_s)); // hidden field
    QCOMPARE(Cell(shown, 0, u"회원번호"_s), u"00001"_s);
    QCOMPARE(Cell(shown, 0, u"성명"_s), u"김민준"_s);
    // Amounts are shown with thousands separators: 15000 appears as "15,000".
    QCOMPARE(Cell(shown, 1, u"미수금액"_s), u"15,000"_s);
    QCOMPARE(Cell(shown, 2, u"성명"_s), u"박지호"_s);

    // The outstanding-amount list: only the member who owes.
    shown = {};
    // shown was reset just above, so this report's rows don't append to the first report's rows.
    watch = ReadReport(shown);
    main.menuItem(u"menuCustMisuList"_s)->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(shown.count, u"1"_s);
    QCOMPARE(Cell(shown, 0, u"성명"_s), u"이서연"_s);
}

void TestMainReports::periodReportWithDates()
{
    AppEnv env;
    QVERIFY(env.ok);
    // Dated Feb 28, Mar 2, Mar 31 and Apr 1. With the range Mar 1 to Mar 31, both ends included,
    // only the middle two fall inside, so the count is 2.
    env.db.exec(u"INSERT INTO Registry (GDate, GMonth, ProgramCode, ProgramName, Gono, Name, OutPay, InPay) "
                "VALUES ('2024-02-28', '2024-02', '0001', '헬스', '00001', '김민준', 90000, 90000), "
                "('2024-03-02', '2024-03', '0001', '헬스', '00002', '이서연', 120000, 100000), "
                "('2024-03-31', '2024-03', '0002', '요가', '00003', '박지호', 70000, 70000), "
                "('2024-04-01', '2024-04', '0002', '요가', '00001', '김민준', 70000, 70000)"_s);
    TFrmMain main;
    SignIn(main, u"제한없음"_s);

    // The date dialog answered as the user does, then the report window.
    auto dates = OnModal<TFrmSelectDate>([](TFrmSelectDate* d) {
        d->StartDate->setDateText(u"2024-03-01"_s);
        d->EndDate->setDateText(u"2024-03-31"_s);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ShownReport shown;
    auto report = ReadReport(shown);
    main.menuItem(u"menuProgRegistList"_s)->trigger();
    QVERIFY(dates->seen);
    QVERIFY(report->seen);
    QCOMPARE(report->leftOpen, 0);
    QCOMPARE(shown.title, u"기간 프로그램 등록 현황"_s);
    QCOMPARE(shown.period, u"2024-03-01 ~ 2024-03-31"_s);
    QCOMPARE(shown.count, u"2"_s);
    QCOMPARE(Cell(shown, 0, u"성명"_s), u"이서연"_s);
    QCOMPARE(Cell(shown, 0, u"등록금액"_s), u"120,000"_s);
    // No MiPay was inserted, so the column reads empty, not the 20,000 gap between OutPay and
    // InPay.
    QCOMPARE(Cell(shown, 0, u"미수금액"_s), QString());
    QCOMPARE(Cell(shown, 1, u"프로그램명"_s), u"요가"_s);

    // Cancel in the date dialog opens no report.
    dates
        = OnModal<TFrmSelectDate>([](TFrmSelectDate* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    shown = {};
    report = ReadReport(shown);
    main.menuItem(u"menuProgRegistList"_s)->trigger();
    QVERIFY(dates->seen);
    // Gives a report window time to open before checking that none did.
    QTest::qWait(50);
    QVERIFY(!report->seen);
}

void TestMainReports::cashBookOpensOnItsWeek()
{
    AppEnv env;
    QVERIFY(env.ok);
    // Uses the real date, with WeekOf giving the week's first and last day. One entry lies 40 days
    // before the week and must stay out; one is on each end of the week and must show.
    const QDate today = QDate::currentDate();
    const auto week = WeekOf(today);
    CashBook book(env.db);
    auto add = [&](const QDate& day, const QString& text, qint64 in, qint64 out) {
        AccountEntry e;
        e.date = day.toString(u"yyyy-MM-dd"_s);
        e.code = u"0001"_s;
        e.name = u"회비수입"_s;
        e.text = text;
        e.inPay = in;
        e.outPay = out;
        book.Save(e);
    };
    add(week.first.addDays(-40), u"지난달 회비"_s, 500000, 0);
    add(week.first, u"이번 주 회비"_s, 200000, 0);
    add(week.second, u"수건 세탁비"_s, 0, 30000);
    TFrmMain main;
    SignIn(main, u"제한없음"_s);

    // Values are copied while the window is open, because it is closed before trigger() returns.
    struct Seen {
        QDate start, end;
        QStringList texts;
        QString in, out, diff;
    } seen;
    auto watch = OnModal<TFrmAccount>([&seen](TFrmAccount* w) {
        seen.start = w->dtStart->date();
        seen.end = w->dtEnd->date();
        for (const AccountEntry& e : w->rows())
            seen.texts << e.text;
        seen.in = w->edtInSum->text();
        seen.out = w->edtOutSum->text();
        seen.diff = w->edtDiff->text();
        QTest::mouseClick(w->btnQuit, Qt::LeftButton);
    });
    QAction* item = main.menuItem(u"menuAccount"_s);
    QVERIFY(item->isEnabled());
    item->trigger();
    QVERIFY(watch->seen);
    QCOMPARE(watch->leftOpen, 0);
    QCOMPARE(seen.start, week.first);
    QCOMPARE(seen.end, week.second);
    QCOMPARE(seen.texts, (QStringList { u"이번 주 회비"_s, u"수건 세탁비"_s }));
    QCOMPARE(seen.in, u"200,000"_s);
    QCOMPARE(seen.out, u"30,000"_s);
    // 200,000 in minus 30,000 out gives 170,000; the 500,000 entry from 40 days earlier is not
    // counted.
    QCOMPARE(seen.diff, u"170,000"_s);
}

QTEST_MAIN(TestMainReports)
#include "tst_mainreports.moc"
