#pragma once
// The one print layer of the reports: the report grid, the cash-book reports
// and the label sheet are page documents drawn in pixels of 1/96 inch (the
// unit the layouts are given in; 96 px = 25.4 mm). A document is shown in a
// print preview first, from which the user prints or saves a PDF; tests and
// headless jobs write the PDF directly. "굴림" and "굴림체" are drawn with the
// Korean font NanumBarunGothic (fonts-nanum), which goes into the PDF.

#include "reports/reportservice.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// Millimetres to pixels of 1/96 inch.
constexpr double MmToPx(double mm)
{
    return mm * 96.0 / 25.4;
}

// A document of pages. layout() is called with the printable area (pixels,
// origin at the top-left margin) before pages are counted or painted.
class PageDocument {
public:
    virtual ~PageDocument() = default;
    virtual QPageSize pageSize() const { return QPageSize(QPageSize::A4); }
    virtual QMarginsF marginsMm() const { return { 10, 10, 10, 10 }; }
    virtual void layout(const QSizeF& area) = 0;
    virtual int pageCount() const = 0;
    virtual void paintPage(QPainter& painter, int page) = 0; // page from 0
};

// Progress of a long print: pages done and total; false cancels.
using PrintProgress = std::function<bool(int done, int total)>;

// Maps the club's Windows font names to the installed Korean fonts (once).
void MapKoreanFonts();
// A font by the layouts' names ("굴림", "굴림체") and pixel size.
QFont ReportFont(const QString& family, int pixelSize, bool bold = false);

// Paints every page onto a printer that is set up already (page size and
// margins are set from the document). False when cancelled.
bool PaintDocument(PageDocument& doc, QPrinter& printer, const PrintProgress& progress = {});
// Writes the document as a PDF file. False with a message when it cannot be
// written or was cancelled.
bool WritePdf(PageDocument& doc, const QString& path, QString* error, const PrintProgress& progress = {});
// Shows the print preview (with a cancellable progress window while pages are
// drawn); printing or saving a PDF goes from there.
void PreviewDocument(PageDocument& doc, const QString& title, QWidget* parent);

// The report grid's printout: the title, "출력일 : " and today's date above
// the table, the columns fitted to the page width with rows as high as their
// text, and "Page. N" centred at the foot of every page.
class GridDocument : public PageDocument {
public:
    GridDocument(ReportTable table, QString title, QDate printDate = QDate::currentDate());
    void layout(const QSizeF& area) override;
    int pageCount() const override { return int(m_pageStarts.size()); }
    void paintPage(QPainter& painter, int page) override;

    // The report window's title: the caption, and "[start~end]" with a period.
    static QString TitleOf(const QString& caption, const QString& start, const QString& end);

private:
    ReportTable m_table;
    QString m_title;
    QDate m_date;
    QSizeF m_area;
    std::vector<double> m_widths;
    std::vector<double> m_heights; // per row
    double m_headHeight = 0;
    std::vector<int> m_pageStarts; // first row of each page
};

// A document of text lines laid out on a column grid: title lines on the
// first page, heading lines on every page, then the body lines, and
// "Page. N" at the foot. Used by the cash-book reports.
struct PrintCell {
    double x = 0; // px from the left margin
    double width = 0; // px
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    int pixelSize = 12;
    bool bold = false;
    QString family = QStringLiteral("굴림");
};
struct PrintLine {
    double height = 18; // px
    std::vector<PrintCell> cells;
    bool ruleBelow = false;
    bool boxed = false; // a frame around every cell
};

class LinesDocument : public PageDocument {
public:
    std::vector<PrintLine> title;
    std::vector<PrintLine> heading;
    std::vector<PrintLine> body;

    void layout(const QSizeF& area) override;
    int pageCount() const override { return int(m_pageStarts.size()); }
    void paintPage(QPainter& painter, int page) override;

private:
    double paintLine(QPainter& painter, const PrintLine& line, double y);
    QSizeF m_area;
    std::vector<int> m_pageStarts;
};
