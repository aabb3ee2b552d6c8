/*
 * Turns a member list into address label rows and paints them onto label sheets. BuildLabelRows
 * puts `skip` placeholder rows marked "N" first, then one row per member with each field cut by
 * Cp949Truncate; LabelDocument keeps those rows in order, PositionMm maps a row's index to its
 * place on a sheet, and paintPage draws six fixed boxes for every row whose card number is not
 * "N". The boxes come from the Item constants and are drawn by drawItem, so labels need no layout
 * pass.
 */
#include "reports/labels.h"

#include "common/textutil.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// A text box in mm from the label's top-left corner, with its font pixel size, weight and
// horizontal alignment; drawItem always adds vertical centring.
struct Item {
    double left, top, width, height; // mm within the label
    int px;
    bool bold;
    Qt::Alignment align;
};

const Item Juso1 { 10.0, 3.4, 80.0, 3.9, 13, false, Qt::AlignLeft };
const Item Juso2 { 10.0, 9.9, 80.0, 3.9, 13, false, Qt::AlignLeft };
const Item CardNo { 10.1, 17.2, 27.0, 3.4, 11, false, Qt::AlignLeft };
const Item GName { 39.5, 17.0, 34.0, 4.1, 13, true, Qt::AlignRight };
const Item Sir { 74.8, 17.2, 12.8, 3.4, 13, false, Qt::AlignLeft };
const Item ZipCode { 52.0, 22.7, 35.6, 5.3, 17, true, Qt::AlignRight };

// A column the query lacks reads as an empty string, so the label prints a blank field instead of
// failing.
QString field(const Query& q, int row, const char* name)
{
    const int c = q.columnIndex(QString::fromLatin1(name));
    return c < 0 ? QString() : q.value(row, c).toString();
}

// Draws a text inside its box: what does not fit is cut off.
void drawItem(QPainter& p, const QPointF& origin, const Item& item, const QString& text)
{
    const QFont font = ReportFont(QStringLiteral("굴림"), item.px, item.bold);
    p.setFont(font);
    const QRectF box(origin.x() + MmToPx(item.left), origin.y() + MmToPx(item.top), MmToPx(item.width),
        MmToPx(item.height));
    const QFontMetricsF fm(font);
    QString shown = text;
    // Drops trailing characters until the text fits the box width; a text too wide even for one
    // character ends empty.
    while (!shown.isEmpty() && fm.horizontalAdvance(shown) > box.width())
        shown.chop(1);
    p.save();
    p.setClipRect(box);
    // Clipping is done by the painter's clip rectangle, so TextDontClip only stops drawText from
    // clipping a second time.
    p.drawText(box, int(item.align | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    p.restore();
}

} // namespace

std::vector<LabelRow> BuildLabelRows(
    const Query& list, int skip, const std::function<void(int, int)>& progress)
{
    std::vector<LabelRow> rows;
    // The placeholders come first so members start at position `skip`; with skip 3 the first
    // member lands on the fourth label of the first column.
    for (int i = 0; i < skip; ++i)
        rows.push_back({ QStringLiteral("N"), {}, {}, {}, {} });
    const int n = list.rowCount();
    for (int r = 0; r < n; ++r) {
        LabelRow l;
        l.cardno = Cp949Truncate(field(list, r, "gono"), 16);
        const bool work = field(list, r, "dmto") == QStringLiteral("직장");
        l.zipcode = Cp949Truncate(field(list, r, work ? "post2" : "post1"), 7);
        l.juso1 = Cp949Truncate(field(list, r, work ? "juso21" : "juso11"), 40);
        l.juso2 = Cp949Truncate(field(list, r, work ? "juso22" : "juso12"), 40);
        l.gname = Cp949Truncate(field(list, r, "name"), 20);
        rows.push_back(l);
        if (progress)
            progress(r + 1, n);
    }
    return rows;
}

LabelDocument::LabelDocument(std::vector<LabelRow> rows)
    : m_rows(std::move(rows))
{
}

// Label positions are fixed in mm, so there is nothing to measure.
void LabelDocument::layout(const QSizeF&) { }

int LabelDocument::pageCount() const
{
    // Rounds up to whole sheets with at least one page: 17 rows give (17 + 15) / 16 = 2 pages, and
    // no rows still give one empty page.
    return std::max<int>(1, (int(m_rows.size()) + PerSheet - 1) / PerSheet);
}

QPointF LabelDocument::PositionMm(int index)
{
    const int onSheet = index % PerSheet;
    // Fills column by column: index 9 is sheet position 9, column 9 / 8 = 1 and row 9 % 8 = 1, so
    // it sits at (101.5, 33.9) mm.
    return { (onSheet / PerColumn) * ColumnWidthMm, (onSheet % PerColumn) * LabelHeightMm };
}

void LabelDocument::paintPage(QPainter& painter, int page)
{
    painter.setPen(Qt::black);
    const int end = std::min<int>(int(m_rows.size()), (page + 1) * PerSheet);
    for (int i = page * PerSheet; i < end; ++i) {
        const LabelRow& l = m_rows[i];
        if (l.cardno == QStringLiteral("N"))
            continue;
        const QPointF mm = PositionMm(i);
        const QPointF origin(MmToPx(mm.x()), MmToPx(mm.y()));
        drawItem(painter, origin, Juso1, l.juso1);
        drawItem(painter, origin, Juso2, l.juso2);
        drawItem(painter, origin, CardNo, l.cardno);
        drawItem(painter, origin, GName, l.gname);
        drawItem(painter, origin, Sir, QStringLiteral("님 귀하 "));
        drawItem(painter, origin, ZipCode, l.zipcode);
    }
}
