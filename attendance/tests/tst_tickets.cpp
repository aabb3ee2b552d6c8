/*
 * Qt Test cases for the day-ticket feature: the ticket catalog window, the sale window with its
 * confirmation dialog, the persons check, which printer types print, the printer settings file,
 * the ESC/POS bytes and the PDF page. Each case builds an Env first. Env seeds the test database
 * and fixes the program clock, so stored dates, times and the printed timestamp are predictable.
 * Modal dialogs are driven from handlers given to onModal before the key or click that opens them.
 * Printed output is compared with a stored reference file, once in memory and once as it arrives
 * through a pair of pseudo-terminals.
 */
#include "attendance/ticketcommands.h"
#include "attendance/ticketprint.h"
#include "attendance/ticketprintsettings.h"
#include "attendance/ticketsale.h"
#include "attendance/uDayIn.h"
#include "attendance/uDayInPrint.h"
#include "attendance/uTicket.h"
#include "attendance/uTicketInput.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "members/uCustomer.h"
#include "sales/tests/salestestsupport.h"
#include "widgets/dbgrid.h"

#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every test reads this moment through the fixed clock, and sampleTicket stamps the same moment.
// The bytes built in memory and those printed through the sale window can therefore both match one
// reference file.
const QDateTime SaleMoment(QDate(2026, 12, 15), QTime(14, 5, 9));

// Per-test setup. The Setup, User and Program2 rows are inserted before TDm is built on the
// database, so the data module opens them already filled. The catalog starts with one ticket, code
// 0001 at 12000.
struct Env {
    TestProgram program;
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    PrompterGuard guard { &prompter };
    FixedClock clock { SaleMoment };

    // printerType goes into Setup.Printer. The default NONE makes sales print nothing, so tests
    // that need real output pass a printing type explicitly.
    explicit Env(const QString& printerType = u"NONE"_s)
    {
        // The clock is installed here and removed in the destructor, so no later test sees this
        // fixed moment.
        SetProgramClock(&clock);
        App::Reset();
        App::CurrentLevel = u"제한없음"_s;
        program.db.exec(u"INSERT INTO Setup (Printer, BirthChk) VALUES (?, 0)"_s, { printerType });
        program.db.exec(u"INSERT INTO User (Sangho) VALUES ('비고란트 헬스')"_s);
        program.db.exec(
            u"INSERT INTO Program2 (ProgramCode, ProgramName, Pay) VALUES ('0001', '헬스 1일', 12000)"_s);
        dm = std::make_unique<TDm>(program.db);
    }
    ~Env()
    {
        SetProgramClock(nullptr);
        dm.reset();
    }
    QVariant scalar(const QString& sql) { return program.db.scalar(sql); }
    // Rounds through double so integer and floating stored values both compare as whole numbers;
    // for example, 12000.0 gives 12000.
    qint64 num(const QString& sql) { return qRound64(scalar(sql).toDouble()); }
};

// A connected pair of pseudo-terminals: the program writes to `a`, the test
// reads what arrives at `b`.
struct PtyPair {
    // Holds the two links socat creates; they go away with the pair.
    QTemporaryDir dir { testTempBase() + u"/pty-XXXXXX"_s };
    QProcess socat;
    QString a, b;

    // socat creates the links only after it has started, so this polls every 20 ms for up to 5 s
    // until both exist. It returns false if socat does not start or the links never appear.
    bool start()
    {
        a = dir.filePath(u"a"_s);
        b = dir.filePath(u"b"_s);
        socat.start(u"socat"_s, { u"pty,raw,echo=0,link="_s + a, u"pty,raw,echo=0,link="_s + b });
        if (!socat.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(5000);
        while (!(QFile::exists(a) && QFile::exists(b)) && !deadline.hasExpired())
            QTest::qWait(20);
        return QFile::exists(a) && QFile::exists(b);
    }
    // Reads until `count` bytes came or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 5000)
    {
        QByteArray got;
        // Opened non-blocking and without becoming the controlling terminal, so neither open nor
        // read can hang; poll waits at most 20 ms per round. If open fails, the empty result can
        // never equal a non-empty expected value.
        const int fd = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < count && !deadline.hasExpired()) {
            // Events are processed each round so that queued work in this thread keeps running
            // while the test waits for bytes.
            QCoreApplication::processEvents();
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0) {
                char buf[512];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
            }
        }
        ::close(fd);
        // The result may be shorter than count when time runs out; the caller's comparison then
        // fails instead of waiting forever.
        return got;
    }
    // Terminates first and kills only if the process has not ended within 2 s, then waits again.
    // This destructor body runs before the members are destroyed, so socat has stopped before the
    // temporary directory is removed.
    ~PtyPair()
    {
        if (socat.state() != QProcess::NotRunning) {
            socat.terminate();
            if (!socat.waitForFinished(2000))
                socat.kill();
            socat.waitForFinished(2000);
        }
    }
};

// Reference bytes for 3 persons at 12000. The result is empty if the file cannot be opened, which
// is why the device test checks that it is non-empty before comparing.
QByteArray expectedEscPos()
{
    QFile f(QFINDTESTDATA("data/ticket_12000x3.escpos"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Product, unit price, persons, total (12000 × 3 = 36000), shop name and the fixed sale moment.
TicketData sampleTicket()
{
    return { u"헬스 1일"_s, 12000, 3, 36000, u"비고란트 헬스"_s, SaleMoment };
}

} // namespace

class TestTickets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketCatalog();
    void personsClearedAndCancel();
    void personsMustBeWhole_data();
    void personsMustBeWhole();
    void printerTypes_data();
    void printerTypes();
    void settingsRoundTrip();
    void escPosBytes();
    void pdfTicket();
    void saleAtTheDeskPrintsToTheDevice();
    void missingDeviceKeepsTheSale();
};

// The catalog proposes the next code from the highest existing one. An empty table gives 0001;
// after 0007 is inserted directly, the next code is 0008, not 0003. The price text "12,000" is
// stored as 12000.
void TestTickets::ticketCatalog()
{
    Env env;
    // Emptied and refreshed so the first Insert sees no existing codes.
    env.program.db.exec(u"DELETE FROM Program2"_s);
    env.dm->DbTicket->refresh();
    TFrmTicket window(*env.dm);
    window.show();
    QCOMPARE(window.windowTitle(), u"입장권 등록"_s);
    auto add = [&](const QString& expectCode, const QString& name, const QString& price) {
        bool seen = false;
        onModal([&](QWidget* modal) {
            CloseAtEnd close { modal };
            auto* input = qobject_cast<TFrmTicketInput*>(modal);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), u"입장권 [추가/수정]"_s);
            QCOMPARE(input->edtCode->text(), expectCode);
            typeText(input->edtName, name);
            input->edtPay->setText(price);
            QTest::mouseClick(input->btnOk, Qt::LeftButton);
            seen = true;
        });
        // Insert on the grid opens the input dialog; seen proves the handler ran.
        QTest::keyClick(window.grid(), Qt::Key_Insert);
        QVERIFY(seen);
    };
    add(u"0001"_s, u"헬스"_s, u"12,000"_s);
    env.program.db.exec(
        u"INSERT INTO Program2 (ProgramCode, ProgramName, Pay) VALUES ('0007', '수영', 8000)"_s);
    env.dm->DbTicket->refresh();
    add(u"0008"_s, u"사우나"_s, u"5000"_s);
    QCOMPARE(env.num(u"SELECT Pay FROM Program2 WHERE ProgramCode = '0001'"_s), 12000);
    QCOMPARE(
        env.scalar(u"SELECT ProgramName FROM Program2 WHERE ProgramCode = '0008'"_s).toString(), u"사우나"_s);

    // Answering No to the delete question keeps all three rows: 0001, 0007 and 0008.
    env.prompter.expect(Answer::No);
    QTest::keyClick(window.grid(), Qt::Key_Delete);
    QCOMPARE(env.prompter.shown().last().text, u"입장권을 삭제히시겠습니까?"_s);
    QCOMPARE(env.prompter.shown().last().buttons, Buttons::YesNoDefaultNo);
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Program2"_s), 3);
    QVERIFY(env.prompter.allUsed());
}

void TestTickets::personsClearedAndCancel()
{
    Env env;
    TFrmDayIn window(*env.dm);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Cancelled: nothing stored, the sale window stays for another choice.
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        auto* confirm = qobject_cast<TFrmDayInPrint*>(modal);
        QVERIFY(confirm);
        QTest::mouseClick(confirm->btnCancel, Qt::LeftButton);
    });
    // Return on the grid opens the confirmation dialog for the selected ticket.
    QTest::keyClick(window.dbGrid, Qt::Key_Return);
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout2"_s), 0);
    QVERIFY(window.isVisible());

    bool checked = false;
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        auto* confirm = qobject_cast<TFrmDayInPrint*>(modal);
        QVERIFY(confirm);
        QVERIFY(QTest::qWaitForWindowActive(modal));
        QCOMPARE(confirm->windowTitle(), u"입장권 출력"_s);
        QCOMPARE(confirm->focusWidget(), confirm->edtSu);
        // 3 persons gives 3 × 12000 = 36000. Commas are stripped because the total is shown
        // grouped. Clearing the box falls back to 1 person, giving 12000.
        enterBox(confirm->edtSu, u"3"_s);
        QCOMPARE(confirm->edtOutPay->text().remove(u','), u"36000"_s);
        enterBox(confirm->edtSu, QString()); // cleared: one person
        QCOMPARE(confirm->edtSu->text(), u"1"_s);
        QCOMPARE(confirm->edtOutPay->text().remove(u','), u"12000"_s);
        QTest::mouseClick(confirm->btnOk, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(window.btnSale, Qt::LeftButton);
    QVERIFY(checked);
    QVERIFY(!window.isVisible()); // one sale per opening
    QVERIFY(WaitForTicketPrints(5000));
    // The date columns come from the fixed clock. GTime keeps hours and minutes and drops the 9
    // seconds, and GWeek holds the weekday letter.
    QSqlQuery q = env.program.db.exec(
        u"SELECT GDate, GMonth, GWeek, GTime, SangCode, SangPumName, Danga, su, OutPay FROM Inout2"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"2026-12-15"_s);
    QCOMPARE(q.value(1).toString(), u"2026-12"_s);
    QCOMPARE(q.value(2).toString(), u"화"_s);
    QCOMPARE(q.value(3).toString(), u"14:05"_s);
    QCOMPARE(q.value(4).toString(), u"0001"_s);
    QCOMPARE(q.value(5).toString(), u"헬스 1일"_s);
    QCOMPARE(q.value(6).toLongLong(), 12000);
    QCOMPARE(q.value(7).toLongLong(), 1);
    QCOMPARE(q.value(8).toLongLong(), 12000);
    QVERIFY(!q.next());
    QVERIFY(env.prompter.allUsed()); // printer type "NONE": nothing printed, nothing said
}

void TestTickets::personsMustBeWhole_data()
{
    QTest::addColumn<QString>("persons");
    QTest::addColumn<QString>("message");
    // The third row has 13 digits, one over the 12-digit limit.
    QTest::newRow("fraction") << u"1.5"_s << u"인원수은(는) 소수 없이 정수로 입력하세요."_s;
    QTest::newRow("text") << u"abc"_s << u"인원수을(를) 숫자로 정확히 입력하세요."_s;
    QTest::newRow("13 digits") << u"1234567890123"_s << u"인원수은(는) 12자리까지 입력할 수 있습니다."_s;
}

// A bad persons entry shows its message and keeps both the typed text and the old total. Pressing
// OK then shows a message again, using the second scripted answer, and the dialog stays open. Zero
// is rejected with its own message and stores no row.
void TestTickets::personsMustBeWhole()
{
    QFETCH(QString, persons);
    QFETCH(QString, message);
    Env env;
    // The draft is chosen directly, so the confirmation dialog is tested without the sale window.
    TicketDraft draft;
    draft.choose(u"0001"_s, u"헬스 1일"_s, 12000);
    TFrmDayInPrint confirm(*env.dm, draft);
    confirm.show();
    QVERIFY(QTest::qWaitForWindowActive(&confirm));
    env.prompter.expect(Answer::Ok);
    enterBox(confirm.edtSu, persons);
    QCOMPARE(env.prompter.shown().last().text, message);
    QCOMPARE(confirm.edtSu->text(), persons);
    QCOMPARE(confirm.edtOutPay->text().remove(u','), u"12000"_s); // not recomputed
    env.prompter.expect(Answer::Ok);
    QTest::mouseClick(confirm.btnOk, Qt::LeftButton);
    QVERIFY(confirm.isVisible());

    // Zero persons is a whole number but no sale.
    confirm.edtSu->setText(u"0"_s);
    env.prompter.expect(Answer::Ok);
    QTest::mouseClick(confirm.btnOk, Qt::LeftButton);
    QCOMPARE(env.prompter.shown().last().text, u"인원수는 1명 이상 입력하세요."_s);
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout2"_s), 0);
    QVERIFY(env.prompter.allUsed());
}

void TestTickets::printerTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("prints");
    QTest::newRow("SRP-350") << u"SRP-350"_s << true;
    QTest::newRow("YJ_360S/T") << u"YJ_360S/T"_s << true;
    QTest::newRow("SEEID") << u"SEEID"_s << false;
    QTest::newRow("NONE") << u"NONE"_s << false;
    QTest::newRow("empty") << QString() << false;
}

// Only the two named receipt types print; NONE, an empty type and the remaining type do not.
void TestTickets::printerTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, prints);
    QCOMPARE(TicketPrinterTypePrints(type), prints);
}

// Loading from a file that does not exist yet gives the defaults; values saved afterwards come
// back unchanged.
void TestTickets::settingsRoundTrip()
{
    QTemporaryDir dir(testTempBase() + u"/ini-XXXXXX"_s);
    const QString ini = dir.filePath(u"Vigorant.ini"_s);
    const TicketPrinterSettings defaults = TicketPrinterSettings::Load(ini);
    QCOMPARE(defaults.output, TicketPrinterSettings::Output::Queue);
    QCOMPARE(defaults.fontFamily, u"NanumGothicCoding"_s);
    QCOMPARE(defaults.paperWidthMm, 80);
    QCOMPARE(defaults.baud, 9600);
    TicketPrinterSettings s;
    s.output = TicketPrinterSettings::Output::EscPos;
    s.queue = u"receipt"_s;
    s.device = u"/dev/usb/lp0"_s;
    s.baud = 19200;
    s.paperHeightMm = 70;
    s.timeoutMs = 1500;
    QVERIFY(s.Save(ini));
    const TicketPrinterSettings r = TicketPrinterSettings::Load(ini);
    QCOMPARE(r.output, s.output);
    QCOMPARE(r.queue, s.queue);
    QCOMPARE(r.device, s.device);
    QCOMPARE(r.baud, 19200);
    QCOMPARE(r.paperHeightMm, 70);
    QCOMPARE(r.timeoutMs, 1500);
}

// The prefix and suffix are checked first, so a broken frame shows up apart from a content
// difference; then the whole output must equal the reference.
void TestTickets::escPosBytes()
{
    const QByteArray bytes = EscPosTicket(TicketLines(sampleTicket()));
    QVERIFY(bytes.startsWith(QByteArray("\x1b\x40\x1c\x26\x1d\x21\x11", 7)));
    QVERIFY(bytes.endsWith(QByteArray("\x1b\x64\x04\x1d\x56\x01", 6)));
    QVERIFY(bytes.contains(QByteArray("12,000")));
    QVERIFY(bytes.contains(QByteArray("36,000 \xbf\xf8"))); // "원" in CP949
    QCOMPARE(bytes, expectedEscPos());
}

// Renders the ticket onto an 80 × 50 mm PDF page and reads it back with the poppler tools. The
// test is skipped when pdftotext is missing.
void TestTickets::pdfTicket()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir(testTempBase() + u"/pdf-XXXXXX"_s);
    const QString pdf = dir.filePath(u"ticket.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QSizeF(80, 50), QPageSize::Millimeter));
    QString error;
    QVERIFY2(
        DrawTicket(printer, TicketLines(sampleTicket()), u"NanumGothicCoding"_s, &error), qPrintable(error));

    QProcess text;
    text.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    QVERIFY(text.waitForFinished(10000));
    // The embedded font subset maps its blank glyph back to U+0001 as well as to
    // the space; the text extraction then shows control characters for blanks.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).replace(QChar(1), u' ');
    // simplified collapses the runs of blanks between spaced-out letters to single spaces, so the
    // lines compare regardless of layout widths.
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    QStringList simplified;
    for (const QString& l : lines)
        if (!l.simplified().isEmpty()) // the page's form feed
            simplified << l.simplified();
    const QStringList expected { u"일 일 입 장 권"_s, u"종 목: 헬스 1일"_s, u"금 액: 12,000"_s,
        u"인원수: 3 명"_s, u"합 계: 36,000 원"_s, u"저희 비고란트 헬스를"_s, u"이용해 주셔서 감사합니다."_s,
        u"2026-12-15 14:05:09"_s };
    QCOMPARE(simplified, expected);

    QProcess info;
    info.start(u"pdfinfo"_s, { pdf });
    QVERIFY(info.waitForFinished(10000));
    // The whole ticket must fit on one page, and the font list must name the family passed to
    // DrawTicket.
    QVERIFY(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    QProcess fonts;
    fonts.start(u"pdffonts"_s, { pdf });
    QVERIFY(fonts.waitForFinished(10000));
    QVERIFY(QString::fromUtf8(fonts.readAllStandardOutput()).contains(u"NanumGothicCoding"_s));
}

// End to end: the registered command opens the sale window, Return opens the confirmation, 3
// persons are entered, and the bytes arriving at end b must equal the reference. The printer type
// must be one that prints, and the settings send ESC/POS output to end a.
void TestTickets::saleAtTheDeskPrintsToTheDevice()
{
    if (QStandardPaths::findExecutable(u"socat"_s).isEmpty())
        QSKIP("socat is not installed");
    Env env(u"SRP-350"_s);
    PtyPair pty;
    QVERIFY(pty.start());
    TicketPrinterSettings s;
    s.output = TicketPrinterSettings::Output::EscPos;
    s.device = pty.a;
    s.baud = 19200;
    QVERIFY(s.Save());

    QStringList menus;
    // TicketMenuRegistrar is a plain function pointer, so the lambda cannot capture; the static
    // pointer lets it reach menus.
    static QStringList* registered = nullptr;
    registered = &menus;
    RegisterTicketCommands(
        [](const QString& name, std::function<void(QWidget*)>) { registered->append(name); });
    QCOMPARE(menus, QStringList { u"menuTicket"_s });
    // Nested handlers: the outer one drives the sale window, and the inner one, set up inside it,
    // drives the confirmation that Return opens.
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        auto* window = qobject_cast<TFrmDayIn*>(modal);
        QVERIFY(window);
        onModal([&](QWidget* confirmWindow) {
            CloseAtEnd closeConfirm { confirmWindow };
            auto* confirm = qobject_cast<TFrmDayInPrint*>(confirmWindow);
            QVERIFY(confirm && QTest::qWaitForWindowActive(confirm));
            enterBox(confirm->edtSu, u"3"_s);
            QTest::mouseClick(confirm->btnOk, Qt::LeftButton);
        });
        QTest::keyClick(window->dbGrid, Qt::Key_Return);
    });
    // Calls the dayTicket entry set by RegisterTicketCommands, which opens the sale window modally
    // for the handlers above.
    CustomerEntries().dayTicket(nullptr);
    const QByteArray expected = expectedEscPos();
    QVERIFY(!expected.isEmpty());
    // Bytes are collected while the print runs, and the print jobs are awaited only afterwards.
    const QByteArray got = pty.read(expected.size());
    QVERIFY(WaitForTicketPrints(5000));
    QCOMPARE(got, expected);
    QCOMPARE(env.num(u"SELECT OutPay FROM Inout2"_s), 36000);
    // SellDayTicket refreshes Inout2 and moves it to the saved row, so the current record is the
    // new sale.
    QCOMPARE(env.dm->DbInout2->asString(u"SangPumName"_s), u"헬스 1일"_s);
    QVERIFY(env.prompter.allUsed());
}

// When the device cannot be opened, the sale row is still stored. A single warning says the ticket
// was not printed, starting with fixed text and followed by the port details.
void TestTickets::missingDeviceKeepsTheSale()
{
    Env env(u"SRP-350"_s);
    TicketPrinterSettings s;
    s.output = TicketPrinterSettings::Output::EscPos;
    s.device = env.program.dir.filePath(u"no-such-port"_s);
    QVERIFY(s.Save());
    TFrmDayIn window(*env.dm);
    window.show();
    onModal([&](QWidget* modal) {
        CloseAtEnd close { modal };
        // OK is clicked only when the modal is the confirmation; any other dialog is simply closed
        // by CloseAtEnd.
        if (auto* confirm = qobject_cast<TFrmDayInPrint*>(modal))
            QTest::mouseClick(confirm->btnOk, Qt::LeftButton);
    });
    env.prompter.expect(Answer::Ok);
    QTest::mouseClick(window.btnSale, Qt::LeftButton);
    QVERIFY(WaitForTicketPrints(10000));
    QCOMPARE(env.num(u"SELECT COUNT(*) FROM Inout2"_s), 1);
    QVERIFY(!env.prompter.shown().isEmpty());
    QVERIFY(env.prompter.shown().last().text.startsWith(
        u"입장권 판매는 기록되었지만 입장권을 출력하지 못했습니다.\r\r프린터 포트 "_s));
    QCOMPARE(env.prompter.shown().last().kind, MsgKind::Warning);

    // A print queue that does not exist says so as well.
    TicketPrinterSettings queue;
    // Only the queue is set, and the default output is Queue, as settingsRoundTrip shows.
    // PrintTicket therefore looks up the queue and reports that it is missing.
    queue.queue = u"no-such-queue"_s;
    QString error;
    QVERIFY(!PrintTicket(sampleTicket(), queue, &error));
    QCOMPARE(error, u"프린터 no-such-queue을(를) 찾을 수 없습니다."_s);
}

QTEST_MAIN(TestTickets)
#include "tst_tickets.moc"
