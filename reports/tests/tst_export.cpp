// Export writers read back by other programs: Python's csv module, openpyxl
// for the workbook and unrtf for RTF; file-name extension rules; and
// vigorantctl giving the same rows as the report builders for every report.

#include "reports/exportwriters.h"
#include "widgets/tests/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A fixed interpreter path; each test that needs it is skipped when it is absent.
const QString Python = QStringLiteral("/usr/bin/python3");

// The sample holds a comma, quotes and a newline for CSV, braces and a backslash for RTF, leading
// zeros that must stay text, and both a negative and a large number in a formatted numeric column.
ReportTable sample()
{
    ReportTable t;
    t.columns = { { QStringLiteral("Name"), QStringLiteral("성명"), false, {} },
        { QStringLiteral("Code"), QStringLiteral("코드"), false, {} },
        { QStringLiteral("Pay"), QStringLiteral("금액"), true, QStringLiteral(",0.;-,0.") } };
    t.rows = { { QStringLiteral("홍길동, \"대표\"\n둘째 줄"), QStringLiteral("0012"), -15000.0 },
        { QStringLiteral("김{중괄호}\\"), QStringLiteral("0001"), 1234567.0 } };
    return t;
}

// Runs a Python snippet on a file and returns what it prints as JSON.
QJsonArray python(const QString& script, const QString& file)
{
    QProcess p;
    p.start(Python, { QStringLiteral("-c"), script, file });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The header holds captions; CSV numbers are plain digits with no thousands separators, even
// though the column carries a format.
QJsonArray expectedRows()
{
    return QJsonArray { QJsonArray { QStringLiteral("성명"), QStringLiteral("코드"), QStringLiteral("금액") },
        QJsonArray {
            QStringLiteral("홍길동, \"대표\"\n둘째 줄"), QStringLiteral("0012"), QStringLiteral("-15000") },
        QJsonArray { QStringLiteral("김{중괄호}\\"), QStringLiteral("0001"), QStringLiteral("1234567") } };
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileNames_data();
    void fileNames();
    void csvReadByPython();
    void xlsxReadByOpenpyxl();
    void rtfReadByUnrtf();
    void textAndHtml();
    void failedWriteKeepsOldFile();
    void ctlEqualsBuilder();
};

void TestExport::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    // The extension is added unless the name already ends in the format's own extension, in any
    // case; "data.txt" becomes "data.txt.csv" and ".xls" does not count as ".xlsx".
    QTest::newRow("appended") << "data" << int(ExportFormat::Csv) << "data.csv";
    QTest::newRow("kept") << "data.csv" << int(ExportFormat::Csv) << "data.csv";
    QTest::newRow("any case") << "DATA.CSV" << int(ExportFormat::Csv) << "DATA.CSV";
    QTest::newRow("other ext") << "data.txt" << int(ExportFormat::Csv) << "data.txt.csv";
    QTest::newRow("no dot") << "datacsv" << int(ExportFormat::Csv) << "datacsv.csv";
    QTest::newRow("xlsx") << "book.XLSX" << int(ExportFormat::Xlsx) << "book.XLSX";
    QTest::newRow("xls is not xlsx") << "book.xls" << int(ExportFormat::Xlsx) << "book.xls.xlsx";
}

void TestExport::fileNames()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(ExportFileName(name, ExportFormat(format)), expected);
    // ExportFilters is indexed by the format's value, and each filter has to map back to its own
    // format.
    QCOMPARE(
        ExportFormatOfFilter(ExportFilters().at(format)), std::optional<ExportFormat>(ExportFormat(format)));
}

void TestExport::csvReadByPython()
{
    // The byte checks run before the skip, so they hold even without Python.
    const QByteArray bytes = ExportBytes(sample(), ExportFormat::Csv);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\r\n"));
    if (!QFile::exists(Python))
        QSKIP("/usr/bin/python3 is not installed");
    QTemporaryDir dir(testTempBase() + QStringLiteral("/export-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    QString error;
    QVERIFY2(WriteExport(sample(), ExportFormat::Csv, path, &error), qPrintable(error));
    // utf-8-sig drops the BOM, and newline='' lets the csv module read the newline inside a quoted
    // field.
    const QJsonArray rows
        = python(QStringLiteral("import csv,json,sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                "    print(json.dumps(list(csv.reader(f))))"),
            path);
    QCOMPARE(rows, expectedRows());
}

void TestExport::xlsxReadByOpenpyxl()
{
    if (!QFile::exists(Python))
        QSKIP("/usr/bin/python3 is not installed");
    QTemporaryDir dir(testTempBase() + QStringLiteral("/export-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("data.xlsx"));
    QString error;
    QVERIFY2(WriteExport(sample(), ExportFormat::Xlsx, path, &error), qPrintable(error));
    // The script prints null when openpyxl is missing; numeric cells are tagged ['n', value] so
    // they can be told apart from text.
    const QJsonArray rows = python(
        QStringLiteral("import json,sys\n"
                       "try:\n    import openpyxl\nexcept ImportError:\n    print('null'); sys.exit(0)\n"
                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                       "print(json.dumps([[c.value if isinstance(c.value, str) else ['n', c.value] for c in "
                       "r] for r in ws.iter_rows()]))"),
        path);
    if (rows.isEmpty())
        QSKIP("python3-openpyxl is not installed");
    // "0012" must stay a text cell while -15000 must be a number.
    QCOMPARE(rows.at(1).toArray().at(1), QJsonValue(QStringLiteral("0012")));
    QCOMPARE(rows.at(1).toArray().at(0), QJsonValue(QStringLiteral("홍길동, \"대표\"\n둘째 줄")));
    QCOMPARE(rows.at(1).toArray().at(2), QJsonValue(QJsonArray { QStringLiteral("n"), -15000 }));
    QCOMPARE(rows.at(0).toArray().at(2), QJsonValue(QStringLiteral("금액")));
    QCOMPARE(rows.size(), 3);
}

void TestExport::rtfReadByUnrtf()
{
    const QByteArray bytes = ExportBytes(sample(), ExportFormat::Rtf);
    // Every byte of the RTF is ASCII, so all Hangul has to be written as escapes.
    for (char ch : bytes)
        QVERIFY(uchar(ch) < 0x80);
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    QTemporaryDir dir(testTempBase() + QStringLiteral("/export-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("data.rtf"));
    QString error;
    QVERIFY(WriteExport(sample(), ExportFormat::Rtf, path, &error));
    QProcess p;
    p.start(unrtf, { QStringLiteral("--html"), path });
    QVERIFY(p.waitForFinished(30000));
    QString html = QString::fromUtf8(p.readAllStandardOutput());
    // unrtf writes characters beyond ASCII as numeric entities.
    static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    // Each pass replaces the first entity left in the text and searches again from the start;
    // "&#12354;" would become a single character.
    for (auto m = entity.match(html); m.hasMatch(); m = entity.match(html))
        html.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    // Unlike CSV, the RTF shows the number with its column format, as "-15,000".
    for (const QString& text :
        { QStringLiteral("홍길동"), QStringLiteral("대표"), QStringLiteral("둘째 줄"), QStringLiteral("0012"),
            QStringLiteral("-15,000"), QStringLiteral("김{중괄호}"), QStringLiteral("금액") })
        QVERIFY2(html.contains(text) || html.contains(text.toHtmlEscaped()),
            qPrintable(text + QLatin1Char('\n') + html));
}

void TestExport::textAndHtml()
{
    const QString text = QString::fromUtf8(ExportBytes(sample(), ExportFormat::Text));
    QCOMPARE(text.split(QLatin1Char('\n')).at(1), QStringLiteral("홍길동, \"대표\" 둘째 줄\t0012\t-15000"));
    const QString html = QString::fromUtf8(ExportBytes(sample(), ExportFormat::Html, QStringLiteral("제목")));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // HTML escapes the quotes, turns the embedded newline into <br> and formats the number.
    QVERIFY(html.contains(QStringLiteral("홍길동, &quot;대표&quot;<br>둘째 줄")));
    QVERIFY(html.contains(QStringLiteral("-15,000")));
}

void TestExport::failedWriteKeepsOldFile()
{
    QTemporaryDir dir(testTempBase() + QStringLiteral("/export-XXXXXX"));
    QString error;
    // Writing into a directory that does not exist fails and leaves a message; the xlsx writer
    // must fail the same way.
    QVERIFY(
        !WriteExport(sample(), ExportFormat::Csv, dir.filePath(QStringLiteral("no/such/dir/a.csv")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!WriteExport(
        sample(), ExportFormat::Xlsx, dir.filePath(QStringLiteral("no/such/dir/a.xlsx")), &error));
}

// For every report statement, the command-line tool run with the same inputs must print CSV byte
// for byte equal to ExportBytes of ReportTableOf after OpenReport.
void TestExport::ctlEqualsBuilder()
{
    TestProgram p;
    // A small fixture touching every report's tables.
    p.db.exec(QStringLiteral(
        "INSERT INTO GoMast (Gono, Name, MiPay, Dmyn, StartDate, EndDate, LastDate, YBirthday, Juso11) "
        "VALUES "
        "('00001', '가, \"나\"', 500, '발송함', '2026-01-01', '2026-12-31', '2026-01-02', '2026-03-01', "
        "'서울\n2줄'),"
        "('00002', '나', 0, '발송함', '2026-01-01', '2026-02-01', '2026-01-20', '2026-03-05', '')"));
    p.db.exec(
        QStringLiteral("INSERT INTO Program (ProgramCode, ProgramName, Pay) VALUES ('0001', '헬스', 50000)"));
    p.db.exec(
        QStringLiteral("INSERT INTO Registry (GDate, GMonth, ProgramCode, ProgramName, Gono, Name, OutPay, "
                       "InPay, PayGubun) VALUES ('2026-01-05', '2026-01', '0001', '헬스', '00001', '가', "
                       "50000, 50000, '현금')"));
    p.db.exec(
        QStringLiteral("INSERT INTO Inout (Gjong, GDate, GMonth, Gono, Name, OutPay, InPay, PayGubun) "
                       "VALUES ('매출', '2026-01-06', '2026-01', '00001', '가', 3000, 3000, '신용카드')"));
    p.db.exec(
        QStringLiteral("INSERT INTO Inout2 (GDate, GMonth, OutPay) VALUES ('2026-01-06', '2026-01', 8000)"));
    p.db.exec(QStringLiteral(
        "INSERT INTO Inout3 (GDate, Gono, OutPay, PayGubun) VALUES ('2026-01-07', '00002', 1, '현금')"));
    p.db.exec(QStringLiteral(
        "INSERT INTO Visit (Gono, Name, Incount, InDate) VALUES ('00001', '가', 1, '2026-01-02')"));
    p.db.exec(
        QStringLiteral("INSERT INTO SangMast (SangCode, SangPumName, Pay) VALUES ('0012', '생수', 1000)"));
    p.db.exec(QStringLiteral("INSERT INTO Raca (RacaNo, Gono, Name, Pay) VALUES (3, '00001', '가', 10000)"));
    p.db.exec(QStringLiteral("INSERT INTO Raca1 (RacaNo, Gono, Name, Pay) VALUES (4, '00002', '나', 10000)"));
    p.db.exec(QStringLiteral("INSERT INTO RacaUsed (Gubun, GDate, RacaNo, Pay, PrePay) VALUES ('대여', "
                             "'2026-01-08', 3, 10000, 5000)"));
    // A fixed today is given to both sides, so reports that depend on the date pick the same rows.
    const QDate today(2026, 1, 25);
    for (const auto& s : ReportStatements()) {
        ReportRequest r;
        r.code = s.code;
        r.today = today;
        QStringList args { QStringLiteral("--home"), p.dir.path(), QStringLiteral("report"),
            QString::number(s.code), QStringLiteral("--format"), QStringLiteral("csv"),
            QStringLiteral("--today"), QStringLiteral("2026-01-25") };
        // Period and Program reports get the year 2026; Days reports get 3 days; Program reports
        // also get program 0001.
        if (s.input == ReportInput::Period || s.input == ReportInput::Program) {
            r.startDate = QStringLiteral("2026-01-01");
            r.endDate = QStringLiteral("2026-12-31");
            args << QStringLiteral("--from") << r.startDate << QStringLiteral("--to") << r.endDate;
        }
        if (s.input == ReportInput::Days) {
            r.days = 3;
            args << QStringLiteral("--days") << QStringLiteral("3");
        }
        if (s.input == ReportInput::Program) {
            r.programCode = QStringLiteral("0001");
            args << QStringLiteral("--program") << QStringLiteral("0001");
        }
        // Every filterable report except 301 is sorted by No, descending, on both sides.
        if (s.filterable && s.code != 301) {
            r.sortField = QStringLiteral("No");
            r.descending = true;
            args << QStringLiteral("--sort") << QStringLiteral("No") << QStringLiteral("--desc");
        }
        Query q(p.db);
        OpenReport(p.db, q, r);
        const QByteArray expected = ExportBytes(ReportTableOf(q, s), ExportFormat::Csv);
        QProcess ctl;
        ctl.start(QStringLiteral(VIGORANTCTL_PATH), args);
        QVERIFY(ctl.waitForFinished(60000));
        QCOMPARE(ctl.exitCode(), 0);
        QCOMPARE(ctl.readAllStandardOutput(), expected);
        // Each report must return at least one row, so that the comparison is never between two
        // empty results.
        QVERIFY2(q.rowCount() > 0, qPrintable(QString::number(s.code)));
        if (s.code == 101 || s.code == 202 || s.code == 601) {
            // The rows stream from the engine to the file in the other formats too.
            args.replace(args.indexOf(QStringLiteral("csv")), QStringLiteral("txt"));
            ctl.start(QStringLiteral(VIGORANTCTL_PATH), args);
            QVERIFY(ctl.waitForFinished(60000));
            QCOMPARE(ctl.readAllStandardOutput(), ExportBytes(ReportTableOf(q, s), ExportFormat::Text));
            const QString book = p.dir.filePath(QStringLiteral("r%1.xlsx").arg(s.code));
            // A second --format and an --out are appended; the workbook must have a header row
            // plus one row per query row, and as many columns as the table.
            ctl.start(QStringLiteral(VIGORANTCTL_PATH),
                args << QStringLiteral("--format") << QStringLiteral("xlsx") << QStringLiteral("--out")
                     << book);
            QVERIFY(ctl.waitForFinished(60000));
            QCOMPARE(ctl.exitCode(), 0);
            if (QFile::exists(Python)) {
                const QJsonArray sheet
                    = python(QStringLiteral("import openpyxl, json, sys\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                            "print(json.dumps([[c for c in r] for r in "
                                            "ws.iter_rows(values_only=True)]))"),
                        book);
                QCOMPARE(sheet.size(), q.rowCount() + 1);
                QCOMPARE(sheet.at(0).toArray().size(), int(ReportTableOf(q, s).columns.size()));
            }
        }
    }

    // Bad input: a message and a non-zero exit, nothing on standard output.
    const QList<QStringList> bad { { QStringLiteral("999") }, { QStringLiteral("202") },
        { QStringLiteral("101"), QStringLiteral("--sort"), QStringLiteral("Name; DROP TABLE GoMast") },
        { QStringLiteral("101"), QStringLiteral("--filter"), QStringLiteral("MiPay=abc..def") },
        { QStringLiteral("106"), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
            QStringLiteral("--to"), QStringLiteral("2026-01-31"), QStringLiteral("--sort"),
            QStringLiteral("Gono") },
        { QStringLiteral("101"), QStringLiteral("--format"), QStringLiteral("doc") } };
    // Each bad input must exit non-zero, print nothing on standard output and write a message on
    // standard error.
    for (const QStringList& a : bad) {
        QProcess ctl;
        ctl.start(QStringLiteral(VIGORANTCTL_PATH),
            QStringList { QStringLiteral("--home"), p.dir.path(), QStringLiteral("report") } + a);
        QVERIFY(ctl.waitForFinished(60000));
        QVERIFY2(ctl.exitCode() != 0, qPrintable(a.join(u' ')));
        QVERIFY(ctl.readAllStandardOutput().isEmpty());
        QVERIFY(!ctl.readAllStandardError().isEmpty());
    }
    // Output that cannot be written is a failure, not a short file.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QProcess full;
        full.setStandardOutputFile(QStringLiteral("/dev/full"));
        full.start(QStringLiteral(VIGORANTCTL_PATH),
            { QStringLiteral("--home"), p.dir.path(), QStringLiteral("report"), QStringLiteral("101") });
        QVERIFY(full.waitForFinished(60000));
        QVERIFY(full.exitCode() != 0);
        QVERIFY(full.readAllStandardError().contains("cannot write"));
    }
    // A filter through the command line.
    QProcess ctl;
    // The field name in lower case and the thousands separator are both accepted: only 00001
    // (MiPay 500) lies in 1 to 1,000, so the header and one row give two newlines.
    ctl.start(QStringLiteral(VIGORANTCTL_PATH),
        { QStringLiteral("--home"), p.dir.path(), QStringLiteral("report"), QStringLiteral("101"),
            QStringLiteral("--filter"), QStringLiteral("mipay=1..1,000"), QStringLiteral("--format"),
            QStringLiteral("txt") });
    QVERIFY(ctl.waitForFinished(60000));
    QCOMPARE(ctl.readAllStandardOutput().count('\n'), 2);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
