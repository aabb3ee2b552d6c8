// The report window driven as the desk uses it: conditions and sort from the
// pop-up menu, the mailing commands by report, export through "저장" and the
// printout of "출력" read back from its PDF.

#include "common/appconfig.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "reports/printlayer.h"
#include "reports/uAnalyze.h"
#include "reports/uFillter.h"
#include "widgets/tests/testsupport.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>

#include <memory>

namespace {

// Each test gets a fresh program with five members, 00001 to 00005, named 회원1 to 회원5 with MiPay
// 1000 to 5000, plus scripted prompts and the data module.
struct Env {
    TestProgram program;
    ScriptedPrompter prompts;
    // Members are built in declaration order, so the guard is created after the prompts it routes
    // to and destroyed before them.
    PrompterGuard guard { &prompts };
    std::unique_ptr<TDm> dm;

    Env()
    {
        // For i = 3 this inserts Gono "00003", Name "회원3" and MiPay 3000.
        for (int i = 1; i <= 5; ++i)
            program.db.exec(
                QStringLiteral("INSERT INTO GoMast (Gono, Name, MiPay, Dmyn) VALUES (?, ?, ?, '발송함')"),
                { QStringLiteral("0000%1").arg(i), QStringLiteral("회원%1").arg(i), i * 1000 });
        // The data module is built over program.db only after the member rows are in place.
        dm = std::make_unique<TDm>(program.db);
    }
    ~Env()
    {
        // Clears any output hooks a test installed, since those hooks capture that test's locals
        // by reference.
        ReportOutput() = {};
        dm.reset();
    }
};

// Every window is opened on the period 2026-01-01 to 2026-01-31, and that period shows up in the
// printed title.
ReportRequest request(int code)
{
    ReportRequest r;
    r.code = code;
    r.startDate = QStringLiteral("2026-01-01");
    r.endDate = QStringLiteral("2026-01-31");
    return r;
}

int columnOf(TFrmAnalyze& w, const QString& field)
{
    // Uses the query's column index as the grid's column, and gives -1 while the grid has no
    // model.
    return w.Grid->model() ? Dm->QrAnalyze->columnIndex(field) : -1;
}

// Reads the rows in the grid's current order, so the result reflects both filtering and sorting.
QStringList gonos(TFrmAnalyze& w)
{
    QStringList out;
    const int c = columnOf(w, QStringLiteral("Gono"));
    for (int r = 0; r < w.Grid->model()->rowCount(); ++r)
        out << w.Grid->model()->index(r, c).data().toString();
    return out;
}

// Runs the filter dialog from the pop-up on a cell and answers it.
void filterOn(TFrmAnalyze& w, int row, const QString& field, const std::function<void(TFrmFillter*)>& answer)
{
    // The cell is selected first because the dialog takes its start text and its title from the
    // current cell.
    w.Grid->setCurrentIndex(w.Grid->model()->index(row, columnOf(w, field)));
    // The handler runs while the dialog is open; if the answer leaves it visible, it is rejected
    // so that trigger() can return.
    onModal([answer](QWidget* modal) {
        auto* d = qobject_cast<TFrmFillter*>(modal);
        QVERIFY(d);
        answer(d);
        if (d->isVisible())
            d->reject();
    });
    w.mnuFilter->trigger();
}

// Only standard output is returned; a tool that does not finish within 30 seconds gives whatever
// it has written so far.
QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestAnalyze : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conditionsFromThePopup();
    void sortFromThePopup();
    void mailingCommandsByReport_data();
    void mailingCommandsByReport();
    void saveWritesVisibleColumns();
    void printoutReadBack();
    void layoutKeptPerCaption();
    void ctrlEnterOpensMember();
};

void TestAnalyze::conditionsFromThePopup()
{
    Env env;
    TFrmAnalyze w(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
    w.show();
    QCOMPARE(w.lblCount->text(), QStringLiteral("5"));
    // Start pre-filled with the cell's text; the end typed.
    filterOn(w, 1, QStringLiteral("Name"), [](TFrmFillter* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("조건지정 [ 성명 ]"));
        QCOMPARE(d->edtStart->text(), QStringLiteral("회원2"));
        typeText(d->edtEnd, QStringLiteral("회원4"));
        d->btnOk->click();
    });
    // The range 회원2 to 회원4 is inclusive at both ends, so three members remain.
    QCOMPARE(
        gonos(w), QStringList({ QStringLiteral("00002"), QStringLiteral("00003"), QStringLiteral("00004") }));
    QCOMPARE(w.lstFilter->item(0)->text(), QStringLiteral("성명  :  (\"회원2 <= 조건 <= 회원4\")"));

    // A number box without a digit is refused and the dialog stays.
    filterOn(w, 0, QStringLiteral("MiPay"), [&env](TFrmFillter* d) {
        d->edtStart->setText(QStringLiteral("abc"));
        d->edtEnd->setText(QStringLiteral("5,000"));
        // One Ok answer is scripted, for the message that refuses "abc".
        env.prompts.expect(Answer::Ok);
        d->btnOk->click();
        QVERIFY(d->isVisible());
        QCOMPARE(env.prompts.shown().last().text, QStringLiteral("숫자 항목의 조건에는 숫자를 입력하세요."));
        d->edtStart->setText(QStringLiteral("3,000"));
        d->btnOk->click();
    });
    QCOMPARE(gonos(w), QStringList({ QStringLiteral("00003"), QStringLiteral("00004") }));
    QCOMPARE(w.lstFilter->count(), 2);

    // A new range on the same column replaces the old one.
    filterOn(w, 0, QStringLiteral("Name"), [](TFrmFillter* d) {
        d->edtStart->setText(QStringLiteral("회원1"));
        d->edtEnd->setText(QStringLiteral("회원5"));
        d->btnOk->click();
    });
    // The old Name item is replaced and the new one comes second, after the MiPay item; MiPay of
    // at least 3000 now keeps 00003 to 00005.
    QCOMPARE(w.lstFilter->count(), 2);
    QVERIFY(w.lstFilter->item(1)->text().startsWith(QStringLiteral("성명")));
    QCOMPARE(
        gonos(w), QStringList({ QStringLiteral("00003"), QStringLiteral("00004"), QStringLiteral("00005") }));

    w.mnuClearFilter->trigger();
    QCOMPARE(w.lstFilter->count(), 0);
    QCOMPARE(w.lblCount->text(), QStringLiteral("5"));
    // Every scripted answer must have been used by this point.
    QVERIFY(env.prompts.allUsed());
}

void TestAnalyze::sortFromThePopup()
{
    Env env;
    TFrmAnalyze w(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
    w.show();
    w.Grid->setCurrentIndex(w.Grid->model()->index(0, columnOf(w, QStringLiteral("MiPay"))));
    // A descending sort on MiPay puts 00005 first, since it has the largest value, 5000.
    w.mnuDesc->trigger();
    QCOMPARE(gonos(w).first(), QStringLiteral("00005"));
    QCOMPARE(w.lstSort->item(0)->text(), QStringLiteral("내림차순 정렬 : 미수금액"));
    // The grid stays on its column after the new result.
    QCOMPARE(w.Grid->currentIndex().column(), columnOf(w, QStringLiteral("MiPay")));
    w.mnuAsc->trigger();
    QCOMPARE(gonos(w).first(), QStringLiteral("00001"));
}

void TestAnalyze::mailingCommandsByReport_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("submenu");
    // Columns: whether the message button is enabled and whether the message submenu is enabled,
    // for each report code.
    QTest::newRow("101") << 101 << true << true;
    QTest::newRow("108") << 108 << true << true;
    QTest::newRow("205") << 205 << true << false;
    QTest::newRow("201") << 201 << false << false;
    QTest::newRow("601") << 601 << false << false;
}

void TestAnalyze::mailingCommandsByReport()
{
    QFETCH(int, code);
    QFETCH(bool, button);
    QFETCH(bool, submenu);
    Env env;
    TFrmAnalyze w(*env.dm, request(code), QStringLiteral("보고서"));
    w.show();
    QCOMPARE(w.btnMessage->isEnabled(), button);
    QCOMPARE(w.mnuMessage->isEnabled(), submenu);
    // The Croshot command is disabled for every report in the table.
    QVERIFY(!w.mnuCroshot->isEnabled());
    // Messaging is not installed yet: its commands stay disabled.
    QVERIFY(!w.mnuSms->isEnabled());
    QVERIFY(!w.mnuEmail->isEnabled());
}

void TestAnalyze::saveWritesVisibleColumns()
{
    Env env;
    TFrmAnalyze w(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
    w.show();
    QTemporaryDir dir(testTempBase() + QStringLiteral("/analyze-XXXXXX"));
    // The hook returns a name with no extension and picks the CSV filter, so the writer has to add
    // ".csv" itself.
    ReportOutput().saveFileName = [&](QWidget*, QString* filter) {
        *filter = QStringLiteral("Comma separated values (*.csv)");
        return dir.filePath(QStringLiteral("members"));
    };
    w.Grid->setCurrentIndex(w.Grid->model()->index(0, columnOf(w, QStringLiteral("Name"))));
    w.mnuHide->trigger();
    w.btnSave->click();
    QFile f(dir.filePath(QStringLiteral("members.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes);
    QVERIFY(text.contains(QStringLiteral("회원번호,")));
    QVERIFY(!text.contains(QStringLiteral("성명")));
    QVERIFY(!text.contains(QStringLiteral("회원3")));
    // One header line and five member rows, each ending in CRLF, make six line ends; the hidden
    // Name column (and with it 회원3) is absent.
    QCOMPARE(text.count(QStringLiteral("\r\n")), 6);
    w.mnuShowAll->trigger();
    QVERIFY(!w.Grid->isColumnHidden(columnOf(w, QStringLiteral("Name"))));
    // Show all brings Name back, but the No column stays hidden.
    QVERIFY(w.Grid->isColumnHidden(columnOf(w, QStringLiteral("No"))));
}

void TestAnalyze::printoutReadBack()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdftotext.isEmpty() || pdffonts.isEmpty())
        QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
    Env env;
    // Visit rows 00006 to 00120 (115 rows, each padded to five digits) make the printout run over
    // more than one page.
    for (int i = 6; i <= 120; ++i)
        env.program.db.exec(
            QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate) VALUES (?, '방문자', 1, "
                           "'2026-01-05')"),
            { QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')) });
    TFrmAnalyze w(*env.dm, request(401), QStringLiteral("기간 방문 현황"));
    w.show();
    QTemporaryDir dir(testTempBase() + QStringLiteral("/analyze-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    int pages = 0;
    // The preview hook writes the PDF instead of showing a window, and records the page count
    // after layout.
    ReportOutput().preview = [&](PageDocument& doc, const QString&, QWidget*) {
        QString error;
        QVERIFY2(WritePdf(doc, pdf, &error), qPrintable(error));
        pages = doc.pageCount();
    };
    w.btnPrint->click();
    QVERIFY(pages >= 2);
    QString text = run(pdftotext, { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // The title is the caption followed by the request's period in brackets.
    QVERIFY2(
        text.contains(QStringLiteral("기간 방문 현황[2026-01-01~2026-01-31]")), qPrintable(text.left(500)));
    QVERIFY(text.contains(
        QStringLiteral("출력일 : ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY(text.contains(QStringLiteral("Page. 1")));
    QVERIFY(text.contains(QStringLiteral("Page. %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("방문자")));
    const QString fonts = run(pdffonts, { pdf });
    QVERIFY2(fonts.contains(QStringLiteral("Nanum")), qPrintable(fonts));
    // In the output of pdffonts, " yes " on a Nanum line is the embedded column.
    for (const QString& line : fonts.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Nanum")))
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line)); // embedded

    // A long print can be cancelled.
    GridDocument doc(w.visibleTable(), QStringLiteral("x"));
    QString error;
    QVERIFY(!WritePdf(
        doc, dir.filePath(QStringLiteral("cancel.pdf")), &error, [](int done, int) { return done < 1; }));
}

void TestAnalyze::layoutKeptPerCaption()
{
    Env env;
    QVERIFY(
        IniFile::writeString(IniPath(), QStringLiteral("Main"), QStringLiteral("x"), QStringLiteral("1")));
    {
        TFrmAnalyze w(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
        w.show();
        w.Grid->setCurrentIndex(w.Grid->model()->index(0, columnOf(w, QStringLiteral("Juno"))));
        w.mnuHide->trigger();
        // Quitting closes the shared analysis query and stores the hidden column under this
        // caption.
        w.btnQuit->click();
        QVERIFY(!Dm->QrAnalyze->isActive());
    }
    // The same caption brings the hidden Juno column back as hidden; a different caption starts
    // with every column shown.
    TFrmAnalyze again(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
    again.show();
    QVERIFY(again.Grid->isColumnHidden(columnOf(again, QStringLiteral("Juno"))));
    TFrmAnalyze other(*env.dm, request(101), QStringLiteral("다른 제목"));
    QVERIFY(!other.Grid->isColumnHidden(columnOf(other, QStringLiteral("Juno"))));
}

void TestAnalyze::ctrlEnterOpensMember()
{
    Env env;
    TFrmAnalyze w(*env.dm, request(101), QStringLiteral("회원 등록 현황"));
    w.show();
    w.Grid->setCurrentIndex(w.Grid->model()->index(0, columnOf(w, QStringLiteral("MiPay"))));
    w.mnuDesc->trigger(); // 00005 first
    // After the descending sort the rows are 00005, 00004 and 00003, so row 2 is 00003 whatever
    // column is current.
    w.Grid->setCurrentIndex(w.Grid->model()->index(2, columnOf(w, QStringLiteral("Name"))));
    QString seen;
    onModal([&](QWidget* modal) {
        QVERIFY(modal);
        // This is read while the modal is open, so it shows the member record the dialog was
        // opened on.
        seen = env.dm->DbGomast->asString(QStringLiteral("Gono"));
        modal->close();
    });
    QTest::keyClick(w.Grid, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(seen, QStringLiteral("00003"));
    // After the dialog closes, the grid is still on the row of the member that was opened.
    QCOMPARE(gonos(w).at(w.Grid->currentIndex().row()), QStringLiteral("00003"));
}

QTEST_MAIN(TestAnalyze)
#include "tst_analyze.moc"
