// Address labels read back from their PDF: the skip count, two sheets of
// 2 by 8, item positions within half a millimetre, the address by the
// member's choice, a long address cut at its box, and A4 paper.

#include "common/prompt.h"
#include "data/dm.h"
#include "reports/labels.h"
#include "reports/uAnalyze.h"
#include "reports/uLabelPrint.h"
#include "widgets/tests/testsupport.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// One word that pdftotext found: the page it sits on, counted from 0, its box in millimetres, and
// its text.
struct Word {
    int page = 0;
    QRectF mm; // from the page's top-left corner
    QString text;
};

// Words of a PDF with their boxes, by pdftotext -bbox.
QList<Word> words(const QString& pdf)
{
    // Runs pdftotext with "-" as the output file, so the XML arrives on standard output. If the
    // tool fails or takes longer than 30 s, the reader gets no words and the checks below fail on
    // missing cards.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    p.waitForFinished(30000);
    QList<Word> out;
    QXmlStreamReader xml(p.readAllStandardOutput());
    // Starts at -1 so that the first page element raises it to 0, matching the page numbers the
    // checks use.
    int page = -1;
    // PDF points are 1/72 inch, so one point is 25.4 / 72, about 0.353 mm. For example, xMin 72
    // becomes 25.4 mm.
    const double mm = 25.4 / 72.0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page"))
            ++page;
        if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            Word w;
            w.page = page;
            const double x0 = a.value(QLatin1String("xMin")).toDouble(),
                         y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble(),
                         y1 = a.value(QLatin1String("yMax")).toDouble();
            w.mm = QRectF(QPointF(x0 * mm, y0 * mm), QPointF(x1 * mm, y1 * mm));
            // readElementText takes the word's text and moves past its end tag, so the loop
            // resumes after this word.
            w.text = xml.readElementText();
            out << w;
        }
    }
    return out;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetsFromTheReportWindow();
};

void TestLabels::sheetsFromTheReportWindow()
{
    // Skips the whole test, rather than failing it, when either poppler tool is absent.
    for (const char* tool : { "pdftotext", "pdfinfo" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) are not installed");
    TestProgram program;
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    // Twenty mailable members, M0001 to M0020, with postal codes 10001 to 10020, so postal order
    // is number order. Member 2 takes mail at work, member 3 has an empty choice, and member 1 has
    // a first address line too long for its box.
    for (int i = 1; i <= 20; ++i) {
        const bool work = i == 2;
        program.db.exec(
            QStringLiteral("INSERT INTO GoMast (Gono, Name, Dmyn, Dmto, Post1, Juso11, Juso12, Post2, "
                           "Juso21, Juso22) VALUES (?, ?, '발송함', ?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("회원%1").arg(i),
                work ? QStringLiteral("직장") : (i == 3 ? QString() : QStringLiteral("자택")),
                QStringLiteral("1%1").arg(i, 4, 10, QLatin1Char('0')),
                i == 1 ? QStringLiteral("서울특별시 강남구 테헤란로 아주아주긴주소가이어지는동네 123번길 45")
                       : QStringLiteral("집주소%1").arg(i),
                QStringLiteral("집상세%1").arg(i), QStringLiteral("99999"),
                QStringLiteral("회사주소%1").arg(i), QStringLiteral("회사상세%1").arg(i) });
    }
    // One member who takes no mail.
    program.db.exec(
        QStringLiteral("INSERT INTO GoMast (Gono, Name, Dmyn) VALUES ('X0001', '거부', '발송안함')"));
    TDm dm(program.db);

    QTemporaryDir dir(testTempBase() + QStringLiteral("/labels-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    // Replaces the on-screen preview with writing the PDF. A failed QVERIFY here leaves only this
    // lambda, so a missing file shows up later as pdfinfo or word failures.
    ReportOutput().preview = [&](PageDocument& doc, const QString&, QWidget*) {
        QString error;
        QVERIFY2(WritePdf(doc, pdf, &error), qPrintable(error));
    };
    {
        ReportRequest r;
        r.code = 101;
        TFrmAnalyze w(dm, r, QStringLiteral("회원 등록 현황"));
        QVERIFY(w.mnuLabel->isEnabled());
        // Registered before the menu is triggered, because the label dialog is modal. The callback
        // sets 3 skipped positions, prints, and closes the dialog.
        onModal([](QWidget* modal) {
            auto* d = qobject_cast<TFrmLabelPrint*>(modal);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("DM 라벨 출력"));
            d->edtSkip->setValue(3);
            d->btnPrint->click();
            d->btnClose->click();
        });
        w.mnuLabel->trigger();
        QVERIFY(!dm.DmQuery->isActive()); // closed with the label window
    }
    // Resets the output hooks so that later previews no longer write into this test's file.
    ReportOutput() = {};

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { pdf });
    info.waitForFinished(30000);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(infoText.contains(QStringLiteral("(A4)")), qPrintable(infoText));
    // 3 skipped positions plus 20 labels make 23, which needs two sheets of 16.
    QVERIFY(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));

    const QList<Word> all = words(pdf);
    QMap<int, int> perPage;
    QMap<QString, Word> cards;
    for (const Word& w : all)
        if (w.text.startsWith(QLatin1Char('M')) && w.text.size() == 5) {
            ++perPage[w.page];
            cards[w.text] = w;
        }
    // 16 positions less 3 skipped leaves 13 on the first sheet, and the other 7 go on the second.
    QCOMPARE(perPage.value(0), 13);
    QCOMPARE(perPage.value(1), 7);
    QVERIFY(!cards.contains(QStringLiteral("X0001")));
    // Postal-code order: M0001 first, in position 4 (after 3 skipped); the
    // first column holds 8, so M0006 heads the second column.
    auto expectLeft = [&](const QString& card, int position, int page) {
        const Word& w = cards.value(card);
        QCOMPARE(w.page, page);
        const QPointF label = LabelDocument::PositionMm(position);
        const double left = 5 + label.x() + 10.1;
        const double top = 16 + label.y() + 17.2;
        QVERIFY2(qAbs(w.mm.left() - left) <= 0.5,
            qPrintable(QStringLiteral("%1 x %2 vs %3").arg(card).arg(w.mm.left()).arg(left)));
        const double centre = (w.mm.top() + w.mm.bottom()) / 2;
        QVERIFY2(qAbs(centre - (top + 3.4 / 2)) <= 0.5,
            qPrintable(QStringLiteral("%1 y %2 vs %3").arg(card).arg(centre).arg(top + 1.7)));
    };
    // Position is member index less 1, plus 3. For example, M0013 gives 12 + 3 = 15, the last
    // position of sheet 0, and M0014 wraps to position 0 of sheet 1.
    expectLeft(QStringLiteral("M0001"), 3, 0);
    expectLeft(QStringLiteral("M0005"), 7, 0);
    expectLeft(QStringLiteral("M0006"), 8, 0);
    expectLeft(QStringLiteral("M0013"), 15, 0);
    expectLeft(QStringLiteral("M0014"), 0, 1);
    expectLeft(QStringLiteral("M0020"), 6, 1);

    QSet<QString> texts;
    for (const Word& w : all)
        texts << w.text;
    // Work address for "직장", home address otherwise (also when empty).
    QVERIFY(texts.contains(QStringLiteral("회사주소2")));
    QVERIFY(!texts.contains(QStringLiteral("집주소2")));
    QVERIFY(texts.contains(QStringLiteral("집주소3")));
    QVERIFY(texts.contains(QStringLiteral("님")));
    // The postal code ends at the right edge of its box (right-aligned).
    for (const Word& w : all)
        if (w.text == QStringLiteral("10004")) {
            const QPointF label = LabelDocument::PositionMm(6);
            QVERIFY2(qAbs(w.mm.right() - (5 + label.x() + 52.0 + 35.6)) <= 0.5,
                qPrintable(QString::number(w.mm.right())));
        }
    // The long address is cut at its box.
    const QPointF first = LabelDocument::PositionMm(3);
    const double boxRight = 5 + first.x() + 10.0 + 80.0;
    bool sawLong = false;
    for (const Word& w : all)
        if (w.page == 0 && qAbs(w.mm.top() - (16 + first.y() + 3.4)) < 3
            && w.mm.left() < 5 + first.x() + 101.5) {
            sawLong = sawLong || w.text == QStringLiteral("서울특별시");
            QVERIFY2(w.mm.right() <= boxRight + 0.5, qPrintable(w.text));
        }
    // Guards against an empty selection, which would pass the box check without testing anything.
    QVERIFY(sawLong);
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
