/*
 * Shared print layer: report fonts with Korean substitutions, a loop that drives any PageDocument
 * onto a QPrinter for PDF files or the preview dialog, and two page documents. PaintDocument sets
 * the page from the document, calls layout with the printable area in units of 1/96 inch, then
 * paintPage for each page under a scale from those units to the printer's resolution. GridDocument
 * measures a ReportTable into column widths and row heights and splits its rows into pages;
 * LinesDocument splits prebuilt body lines the same way. Both fill page starts in layout, which
 * paintPage then reads, so layout must run first.
 */
#include "reports/printlayer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// Heights and padding in the documents' 1/96-inch units.
const double FooterHeight = 24;
const double TitleHeight = 40;
const double DateHeight = 22;
const double CellPad = 3;

} // namespace

void MapKoreanFonts()
{
    // The substitutions are process-wide, so they are registered only on the first call.
    static bool done = false;
    if (done)
        return;
    done = true;
    // NanumBarunGothic for both: NanumGothic and NanumGothicCoding give their
    // blank a glyph that PDF readers take for a control character, which
    // breaks searching and copying the printed text.
    for (const QString& name : { QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("굴림체"),
             QStringLiteral("GulimChe") })
        QFont::insertSubstitutions(
            name, { QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic") });
}

QFont ReportFont(const QString& family, int pixelSize, bool bold)
{
    MapKoreanFonts();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

bool PaintDocument(PageDocument& doc, QPrinter& printer, const PrintProgress& progress)
{
    printer.setPageSize(doc.pageSize());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(doc.marginsMm(), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Documents draw in 1/96-inch units; at 600 dpi the scale is 6.25, so 96 units print as one
    // inch.
    const double scale = printer.resolution() / 96.0;
    // The printable rectangle in inches times 96 gives the area in the same units the document
    // draws in.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Inch);
    doc.layout(QSizeF(area.width() * 96.0, area.height() * 96.0));
    const int pages = doc.pageCount();
    for (int p = 0; p < pages; ++p) {
        // Asked before each page; a false answer ends the painter and reports failure, so a cancel
        // looks like any other failure.
        if (progress && !progress(p, pages)) {
            painter.end();
            return false;
        }
        // The printer starts on the first page, so a new page is opened only between pages.
        if (p > 0)
            printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        doc.paintPage(painter, p);
        painter.restore();
    }
    // The last call reports every page done so a progress bar can close at its end.
    if (progress)
        progress(pages, pages);
    return painter.end();
}

bool WritePdf(PageDocument& doc, const QString& path, QString* error, const PrintProgress& progress)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Any failure of PaintDocument, including a cancelled progress, gives this one message with
    // the path.
    if (!PaintDocument(doc, printer, progress)) {
        if (error)
            *error = QStringLiteral("PDF 파일을 만들 수 없습니다: ") + path;
        return false;
    }
    return true;
}

void PreviewDocument(PageDocument& doc, const QString& title, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // The dialog asks for painting each time it refreshes; the progress bar appears only after 500
    // ms, and processEvents lets its cancel button be pressed, which stops the painting early.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        QProgressDialog bar(QStringLiteral("출력 준비 중입니다..."), QStringLiteral("취소"), 0, 1, &preview);
        bar.setWindowModality(Qt::WindowModal);
        bar.setMinimumDuration(500);
        PaintDocument(doc, *target, [&](int done, int total) {
            bar.setMaximum(total);
            bar.setValue(done);
            QApplication::processEvents();
            return !bar.wasCanceled();
        });
    });
    preview.exec();
}

GridDocument::GridDocument(ReportTable table, QString title, QDate printDate)
    : m_table(std::move(table))
    , m_title(std::move(title))
    , m_date(printDate)
{
}

// With either date given both brackets are written, so start "A" and an empty end give
// "caption[A~]".
QString GridDocument::TitleOf(const QString& caption, const QString& start, const QString& end)
{
    if (start.isEmpty() && end.isEmpty())
        return caption;
    return caption + QStringLiteral("[") + start + QStringLiteral("~") + end + QStringLiteral("]");
}

void GridDocument::layout(const QSizeF& area)
{
    m_area = area;
    const QFont body = ReportFont(QStringLiteral("굴림"), 12);
    const QFont head = ReportFont(QStringLiteral("굴림"), 12, true);
    const QFontMetricsF fm(body), hm(head);
    const int cols = int(m_table.columns.size());
    const int rows = int(m_table.rows.size());
    // Optimal widths: the widest of the caption and the rows (the first
    // thousand rows stand for a long report), then fitted to the page.
    m_widths.assign(cols, 0);
    for (int c = 0; c < cols; ++c) {
        double w = hm.horizontalAdvance(m_table.columns[c].caption);
        // Only the first thousand rows are measured; a wider text further down wraps in its cell.
        for (int r = 0; r < std::min(rows, 1000); ++r)
            w = std::max(w, fm.horizontalAdvance(m_table.displayText(r, c)));
        // Padding on both sides plus one unit for the cell border.
        m_widths[c] = w + 2 * CellPad + 1;
    }
    double total = 0;
    for (double w : m_widths)
        total += w;
    // Scales every column by the same factor: widths 300 and 500 on a 400-wide area become 150 and
    // 250; the total check avoids dividing by zero.
    if (total > area.width() && total > 0)
        for (double& w : m_widths)
            w = w * area.width() / total;
    // A text that fits on one line takes one line's height; otherwise it is measured with the same
    // wrap flags paintPage uses, in an unbounded height and a width of at least 1, since a shrunk
    // column minus its padding can drop to zero or below.
    auto heightOf = [&](const QFontMetricsF& m, const QString& text, double width) {
        if (text.isEmpty())
            return m.height();
        if (!text.contains(QLatin1Char('\n')) && m.horizontalAdvance(text) <= width)
            return m.height();
        return m
            .boundingRect(
                QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
            .height();
    };
    m_headHeight = 0;
    for (int c = 0; c < cols; ++c)
        m_headHeight
            = std::max(m_headHeight, heightOf(hm, m_table.columns[c].caption, m_widths[c] - 2 * CellPad));
    m_headHeight += 2 * CellPad;
    m_heights.assign(rows, 0);
    for (int r = 0; r < rows; ++r) {
        double h = fm.height();
        for (int c = 0; c < cols; ++c)
            h = std::max(h, heightOf(fm, m_table.displayText(r, c), m_widths[c] - 2 * CellPad));
        m_heights[r] = h + 2 * CellPad;
    }
    // Pages: the first carries the title and the date.
    m_pageStarts.clear();
    int r = 0;
    bool first = true;
    // The do-while gives an empty table one page starting at row 0, so the header still prints.
    do {
        m_pageStarts.push_back(r);
        // Room left for rows after the footer and the repeated header, and on the first page also
        // the title and date.
        double room = area.height() - FooterHeight - m_headHeight - (first ? TitleHeight + DateHeight : 0);
        double used = 0;
        const int start = r;
        // The `r == start` case puts at least one row on every page even when it is taller than
        // the room, so paging always moves forward.
        while (r < rows && (used + m_heights[r] <= room || r == start)) {
            used += m_heights[r];
            ++r;
        }
        first = false;
    } while (r < rows);
}

void GridDocument::paintPage(QPainter& painter, int page)
{
    double y = 0;
    const double width = m_area.width();
    if (page == 0) {
        painter.setFont(ReportFont(QStringLiteral("굴림"), 20, true));
        painter.drawText(QRectF(0, 0, width, TitleHeight), Qt::AlignCenter, m_title);
        y += TitleHeight;
        painter.setFont(ReportFont(QStringLiteral("굴림"), 12));
        painter.drawText(QRectF(0, y, width, DateHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("출력일 : ") + m_date.toString(QStringLiteral("yyyy-MM-dd")));
        y += DateHeight;
    }
    const int cols = int(m_table.columns.size());
    const int flags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    painter.setPen(QPen(Qt::black, 0.5));
    painter.setFont(ReportFont(QStringLiteral("굴림"), 12, true));
    double x = 0;
    for (int c = 0; c < cols; ++c) {
        const QRectF cell(x, y, m_widths[c], m_headHeight);
        painter.fillRect(cell, QColor(230, 230, 230));
        painter.drawRect(cell);
        painter.drawText(cell.adjusted(CellPad, CellPad, -CellPad, -CellPad), Qt::AlignCenter | flags,
            m_table.columns[c].caption);
        x += m_widths[c];
    }
    y += m_headHeight;
    painter.setFont(ReportFont(QStringLiteral("굴림"), 12));
    // A page's rows run up to the next page's start, or to the last row on the final page.
    const int end = page + 1 < pageCount() ? m_pageStarts[page + 1] : int(m_table.rows.size());
    for (int r = m_pageStarts[page]; r < end; ++r) {
        x = 0;
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, y, m_widths[c], m_heights[r]);
            painter.drawRect(cell);
            // Numeric columns are right aligned, all others left.
            const int align = m_table.columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft;
            painter.drawText(cell.adjusted(CellPad, CellPad, -CellPad, -CellPad),
                align | Qt::AlignVCenter | flags, m_table.displayText(r, c));
            x += m_widths[c];
        }
        y += m_heights[r];
    }
    // The footer sits at the bottom of the area laid out, on every page.
    painter.drawText(QRectF(0, m_area.height() - FooterHeight, width, FooterHeight), Qt::AlignCenter,
        QStringLiteral("Page. %1").arg(page + 1));
}

// Pages the body lines the same way as GridDocument: the heading repeats on every page, the title
// is only on the first, and a line taller than the room still gets a page of its own.
void LinesDocument::layout(const QSizeF& area)
{
    m_area = area;
    auto heightOf = [](const std::vector<PrintLine>& lines) {
        double h = 0;
        for (const auto& l : lines)
            h += l.height;
        return h;
    };
    const double head = heightOf(heading);
    m_pageStarts.clear();
    int i = 0;
    bool first = true;
    const int n = int(body.size());
    do {
        m_pageStarts.push_back(i);
        const double room = area.height() - FooterHeight - head - (first ? heightOf(title) : 0);
        double used = 0;
        const int start = i;
        while (i < n && (used + body[i].height <= room || i == start)) {
            used += body[i].height;
            ++i;
        }
        first = false;
    } while (i < n);
}

// Returns the y below the line so calls chain down the page; every cell of a line shares the
// line's height.
double LinesDocument::paintLine(QPainter& painter, const PrintLine& line, double y)
{
    for (const PrintCell& c : line.cells) {
        painter.setFont(ReportFont(c.family, c.pixelSize, c.bold));
        const QRectF cell(c.x, y, c.width, line.height);
        if (line.boxed)
            painter.drawRect(cell);
        // Padding is horizontal only; text is one vertically centred line and is not wrapped.
        painter.drawText(cell.adjusted(CellPad, 0, -CellPad, 0),
            int(c.align | Qt::AlignVCenter) | Qt::TextSingleLine, c.text);
    }
    // The rule spans the whole area width, not just the line's cells.
    if (line.ruleBelow)
        painter.drawLine(QPointF(0, y + line.height), QPointF(m_area.width(), y + line.height));
    return y + line.height;
}

void LinesDocument::paintPage(QPainter& painter, int page)
{
    painter.setPen(QPen(Qt::black, 0.5));
    double y = 0;
    if (page == 0)
        for (const auto& l : title)
            y = paintLine(painter, l, y);
    for (const auto& l : heading)
        y = paintLine(painter, l, y);
    // Same page end rule as GridDocument::paintPage, over the body lines.
    const int end = page + 1 < pageCount() ? m_pageStarts[page + 1] : int(body.size());
    for (int i = m_pageStarts[page]; i < end; ++i)
        y = paintLine(painter, body[i], y);
    painter.setFont(ReportFont(QStringLiteral("굴림"), 12));
    painter.drawText(QRectF(0, m_area.height() - FooterHeight, m_area.width(), FooterHeight), Qt::AlignCenter,
        QStringLiteral("Page. %1").arg(page + 1));
}
