/*
 * Writes report rows to text, csv, html, rtf or xlsx. ExportRows supplies one row at a time,
 * either from an in-memory ReportTable (TableRows) or from a ReportRows cursor (ReportStreamRows).
 * Cells wraps that source and renders each cell plainly for txt and csv, or as displayed for html
 * and rtf. The four text formats go through Sink, which encodes to UTF-8 and writes in 64 KiB
 * pieces. xlsx is written by libxlsxwriter to a hidden file that then replaces the target.
 */
#include "reports/exportwriters.h"

#include "data/displayformat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

struct Format {
    ExportFormat format;
    const char* extension;
    const char* filter;
};

// This order is the order of ExportFilters. Extension lookup ignores case, while filter lookup
// needs an exact match.
const Format formats[] = {
    { ExportFormat::Text, "txt", "Text files (*.txt)" },
    { ExportFormat::Csv, "csv", "Comma separated values (*.csv)" },
    { ExportFormat::Html, "htm", "HTML file (*.htm)" },
    { ExportFormat::Rtf, "rtf", "Rich Text Format (*.rtf)" },
    { ExportFormat::Xlsx, "xlsx", "Microsoft Excel Workbook (*.xlsx)" },
};

// Bytes for a device, handed over in large pieces; text is encoded as UTF-8
// straight into the buffer.
class Sink {
public:
    explicit Sink(QIODevice& device)
        : m_device(device)
    {
        // One chunk plus 4096 bytes leaves room for a piece that pushes the buffer past the flush
        // threshold.
        m_buffer.reserve(Chunk + 4096);
    }
    void add(const QByteArray& bytes)
    {
        m_buffer += bytes;
        flushIfFull();
    }
    void add(QStringView text)
    {
        const qsizetype used = m_buffer.size();
        // Grows by three bytes per UTF-16 unit, the most UTF-8 needs for one unit, then trims to
        // what the encoder wrote. E.g. 10 units reserve 30 bytes.
        m_buffer.resize(used + text.size() * 3);
        char* end = m_encoder.appendToBuffer(m_buffer.data() + used, text);
        m_buffer.resize(end - m_buffer.constData());
        flushIfFull();
    }
    // Writes what is left and reports whether every write took all of its bytes.
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    // A flush happens once the buffer reaches 65536 bytes.
    static constexpr qsizetype Chunk = 1 << 16;
    void flushIfFull()
    {
        if (m_buffer.size() >= Chunk)
            flush();
    }
    void flush()
    {
        // After a short write m_ok stays false and later data is dropped rather than written after
        // a gap.
        if (m_ok && !m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
            m_ok = false;
        // resize(0) keeps the allocated capacity for the next pieces.
        m_buffer.resize(0);
    }
    QIODevice& m_device;
    QByteArray m_buffer;
    QStringEncoder m_encoder { QStringEncoder::Utf8 };
    bool m_ok = true;
};

// One row of cells at a time, whatever the source.
struct Cells {
    // rows is the source. values is refilled by each next() and holds the current row, indexed by
    // column.
    ExportRows& rows;
    std::vector<QVariant> values;

    bool next() { return rows.next(values); }
    int count() const { return int(rows.columns().size()); }
    // Whether a cell counts as a number is left to the source, per column and value.
    bool number(int c) const { return rows.isNumber(c, values[std::size_t(c)]); }
    // The cell as the plain formats hold it.
    QString plain(int c) const
    {
        const QVariant& v = values[std::size_t(c)];
        // Numbers come out unformatted, e.g. 1234.0 as "1234". A QString is returned straight from
        // the variant, and null gives an empty string.
        if (number(c))
            return PlainNumber(v);
        if (v.typeId() == QMetaType::QString)
            return *static_cast<const QString*>(v.constData());
        return v.isNull() ? QString() : v.toString();
    }
    // The cell as the grid shows it.
    QString shown(int c) const
    {
        const QVariant& v = values[std::size_t(c)];
        // Null shows as empty even in a numeric column. Numbers use the column's display format.
        if (v.isNull())
            return {};
        if (number(c))
            return FormatNumber(v.toDouble(), rows.columns()[std::size_t(c)].format);
        return v.toString();
    }
    bool right(int c) const { return rows.alignRight(c, values[std::size_t(c)]); }
};

// A txt cell: tabs and line breaks become blanks (a CRLF one blank) so the
// row stays one line.
void appendTextCell(QString& line, const QString& s)
{
    const auto special = [](QChar ch) {
        return ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r');
    };
    // A cell holding none of the three characters is appended whole.
    if (std::none_of(s.cbegin(), s.cend(), special)) {
        line += s;
        return;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        // For "a\r\nb" the \n is skipped and the \r becomes one blank, giving "a b". A lone \r or
        // \n also becomes one blank.
        if (ch == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
            ++i;
        line += special(ch) ? QLatin1Char(' ') : ch;
    }
}

// A csv cell: quoted (quotes doubled) when it holds a comma, quote or line break.
void appendCsvCell(QString& line, const QString& s)
{
    const auto special = [](QChar ch) {
        return ch == QLatin1Char(',') || ch == QLatin1Char('"') || ch == QLatin1Char('\n')
            || ch == QLatin1Char('\r');
    };
    if (std::none_of(s.cbegin(), s.cend(), special)) {
        line += s;
        return;
    }
    // E.g. He said "hi" becomes "He said ""hi""".
    line += QLatin1Char('"');
    for (const QChar ch : s) {
        if (ch == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += ch;
    }
    line += QLatin1Char('"');
}

// txt and csv: one line per row, the cells through `cell`, joined by `separator`.
void delimited(
    Cells& in, Sink& out, QChar separator, QStringView lineEnd, void (*cell)(QString&, const QString&))
{
    QString line;
    for (int c = 0; c < in.count(); ++c) {
        if (c > 0)
            line += separator;
        // Captions go through the same cell function as data, so they are escaped the same way.
        cell(line, in.rows.columns()[std::size_t(c)].caption);
    }
    line += lineEnd;
    out.add(line);
    while (in.next()) {
        line.resize(0); // keeps the capacity
        for (int c = 0; c < in.count(); ++c) {
            if (c > 0)
                line += separator;
            // Data cells use plain(), so numbers carry no grouping separators.
            cell(line, in.plain(c));
        }
        line += lineEnd;
        out.add(line);
    }
}

QString html(const QString& s)
{
    // Escapes &, <, > and quotes, then turns each \n into <br> so that multi-line cells keep their
    // breaks.
    return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

void htmlFile(Cells& in, Sink& out, const QString& title)
{
    QString head = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>")
                       .arg(html(title));
    for (const auto& col : in.rows.columns())
        head += QStringLiteral("<th>") + html(col.caption) + QStringLiteral("</th>");
    head += QStringLiteral("</tr>\n");
    out.add(head);
    QString line;
    while (in.next()) {
        line = QStringLiteral("<tr>");
        for (int c = 0; c < in.count(); ++c)
            line += (in.right(c) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>"))
                + html(in.shown(c)) + QStringLiteral("</td>");
        line += QStringLiteral("</tr>\n");
        out.add(line);
    }
    out.add(QByteArray("</table>\n</body>\n</html>\n"));
}

QByteArray rtfText(const QString& s)
{
    QByteArray out;
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes a signed 16-bit number; "?" is what older readers show.
            out += "\\u" + QByteArray::number(int(short(u))) + '?';
        }
    }
    return out;
}

void rtfFile(Cells& in, Sink& out)
{
    // Declares code page 949 and a Korean-charset font. rtfText escapes every character above
    // 0x7F, so the text itself is pure ASCII.
    out.add(QByteArray(
        "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0\\fs18\n"));
    // Each column is 1600 twips wide. \cellx takes a cell's right edge, so column c ends at
    // (c+1)*1600, e.g. the third column at 4800.
    const int width = 1600;
    QByteArray rowStart = "\\trowd\\trgaph60";
    for (int c = 0; c < in.count(); ++c)
        rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
            + QByteArray::number((c + 1) * width);
    rowStart += '\n';
    auto cell = [](QByteArray& row, bool right, const QString& text) {
        row += QByteArray("\\pard\\intbl") + (right ? "\\qr " : "\\ql ") + rtfText(text) + "\\cell\n";
    };
    // Every row, the caption row included, starts with the same row definition that precedes its
    // cells.
    QByteArray row = rowStart;
    for (const auto& col : in.rows.columns())
        cell(row, false, col.caption);
    out.add(row + "\\row\n");
    while (in.next()) {
        row = rowStart;
        for (int c = 0; c < in.count(); ++c)
            cell(row, in.right(c), in.shown(c));
        row += "\\row\n";
        out.add(row);
    }
    out.add(QByteArray("}\n"));
}

// The workbook is written row by row (constant memory: each row goes to the
// file as it is finished).
bool writeXlsx(Cells& in, const QString& path, QString* error)
{
    // encodeName gives the path in the local file-system encoding that the C library expects.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options {};
    // In constant-memory mode rows must be written in increasing order, which the loop below
    // keeps.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("파일을 만들 수 없습니다: ") + path;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* head = workbook_add_format(book);
    format_set_bold(head);
    for (int c = 0; c < in.count(); ++c)
        worksheet_write_string(
            sheet, 0, lxw_col_t(c), in.rows.columns()[std::size_t(c)].caption.toUtf8().constData(), head);
    // Row 0 holds the captions, so data starts at row 1.
    lxw_row_t r = 0;
    while (in.next()) {
        ++r;
        for (int c = 0; c < in.count(); ++c) {
            const QVariant& v = in.values[std::size_t(c)];
            // A null cell is left blank rather than written as an empty string.
            if (v.isNull())
                continue;
            if (in.number(c))
                worksheet_write_number(sheet, r, lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, r, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    // Closing writes the file out and frees the workbook; its result is what tells whether the
    // workbook was saved.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("엑셀 파일을 쓸 수 없습니다: ") + QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

} // namespace

QString PlainNumber(const QVariant& value)
{
    // Integers print exactly, whatever their size.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QString::number(value.toLongLong());
    const double x = value.toDouble();
    // A whole double below 1e15 prints without a decimal part, e.g. 2500.0 as "2500". Others use
    // 15 significant digits, e.g. 0.1 as "0.1" and 1e20 as "1e+20".
    if (std::isfinite(x) && std::fabs(x) < 1e15 && x == std::floor(x))
        return QString::number(qint64(x));
    return QString::number(x, 'g', 15);
}

QString ExportExtension(ExportFormat format)
{
    for (const auto& f : formats)
        if (f.format == format)
            return QString::fromLatin1(f.extension);
    return {};
}

QStringList ExportFilters()
{
    QStringList out;
    for (const auto& f : formats)
        out << QString::fromLatin1(f.filter);
    return out;
}

std::optional<ExportFormat> ExportFormatOfFilter(const QString& filter)
{
    for (const auto& f : formats)
        if (filter == QLatin1String(f.filter))
            return f.format;
    return std::nullopt;
}

std::optional<ExportFormat> ExportFormatOfName(const QString& name)
{
    for (const auto& f : formats)
        if (name.compare(QLatin1String(f.extension), Qt::CaseInsensitive) == 0)
            return f.format;
    return std::nullopt;
}

QString ExportFileName(const QString& name, ExportFormat format)
{
    const QString suffix = QLatin1Char('.') + ExportExtension(format);
    // A suffix already present in any case is kept, e.g. report.CSV stays as it is, while report
    // becomes report.csv.
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

bool TableRows::next(std::vector<QVariant>& values)
{
    if (m_next >= m_table.rows.size())
        return false;
    // Each row is copied into values, replacing the previous row.
    values = m_table.rows[m_next++];
    return true;
}

bool TableRows::isNumber(int column, const QVariant& value) const
{
    // A numeric column can still hold text or null. Only a value that converts to double counts as
    // a number.
    if (!m_table.columns[std::size_t(column)].numeric || value.isNull())
        return false;
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

bool TableRows::alignRight(int column, const QVariant&) const
{
    // Alignment depends on the column alone, so a text cell in a numeric column is also
    // right-aligned.
    return m_table.columns[std::size_t(column)].numeric;
}

ReportStreamRows::ReportStreamRows(ReportRows& rows, const ReportStatement& statement)
    : m_rows(rows)
{
    // Hidden columns are dropped here. m_source maps each exported column to its index in the
    // source row, e.g. with column 1 hidden, exported columns 0 and 1 read source columns 0 and 2.
    const QStringList& names = rows.columnNames();
    for (int c = 0; c < names.size(); ++c) {
        if (ReportColumnHidden(statement, names[c]))
            continue;
        m_source.push_back(c);
        m_columns.push_back(
            { names[c], ReportColumnCaption(statement, names[c]), false, DefaultNumberFormat });
    }
}

bool ReportStreamRows::next(std::vector<QVariant>& values)
{
    if (!m_rows.next())
        return false;
    values.resize(m_source.size());
    for (std::size_t i = 0; i < m_source.size(); ++i)
        values[i] = m_rows.value(m_source[i]);
    ++m_count;
    return true;
}

bool ReportStreamRows::isNumber(int, const QVariant& value) const
{
    // What the engine gives for numbers (text, dates and null are not).
    static constexpr int numbers[] = { QMetaType::Int, QMetaType::UInt, QMetaType::LongLong,
        QMetaType::ULongLong, QMetaType::Double, QMetaType::Float };
    // Anything else, such as a numeric string, is exported as text.
    return std::find(std::begin(numbers), std::end(numbers), value.typeId()) != std::end(numbers);
}

bool WriteExport(ExportRows& rows, ExportFormat format, QIODevice& device, const QString& title)
{
    Cells in { rows, {} };
    Sink out(device);
    switch (format) {
    case ExportFormat::Text:
        // txt ends lines with \n only, while csv uses \r\n.
        delimited(in, out, QLatin1Char('\t'), u"\n", &appendTextCell);
        break;
    case ExportFormat::Csv:
        // A UTF-8 byte order mark goes first so that readers can detect the encoding.
        out.add(QByteArray("\xEF\xBB\xBF"));
        delimited(in, out, QLatin1Char(','), u"\r\n", &appendCsvCell);
        break;
    case ExportFormat::Html:
        htmlFile(in, out, title);
        break;
    case ExportFormat::Rtf:
        rtfFile(in, out);
        break;
    case ExportFormat::Xlsx:
        // xlsx cannot be written to a device; only the path overload writes it.
        return false;
    }
    // False when any write to the device fell short.
    return out.finish();
}

QByteArray ExportBytes(const ReportTable& table, ExportFormat format, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TableRows rows(table);
    // The buffer's bytes are returned whatever the write reports. For Xlsx nothing is written, so
    // the result is empty.
    WriteExport(rows, format, buffer, title);
    return buffer.data();
}

bool WriteExport(
    const ReportTable& table, ExportFormat format, const QString& path, QString* error, const QString& title)
{
    TableRows rows(table);
    return WriteExport(rows, format, path, error, title);
}

bool WriteExport(
    ExportRows& rows, ExportFormat format, const QString& path, QString* error, const QString& title)
{
    if (format == ExportFormat::Xlsx) {
        // The workbook is written beside the target and renamed over it when complete.
        const QFileInfo info(path);
        // A hidden, UUID-named file in the target's folder, so the rename stays within one
        // directory and a failed write never touches the target.
        const QString part = info.dir().filePath(QStringLiteral(".")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx"));
        Cells in { rows, {} };
        if (!writeXlsx(in, part, error)) {
            QFile::remove(part);
            return false;
        }
        // The old file is removed first, since QFile::rename does not overwrite an existing file.
        QFile::remove(path);
        if (!QFile::rename(part, path)) {
            QFile::remove(part);
            if (error)
                *error = QStringLiteral("파일을 저장할 수 없습니다: ") + path;
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // open, a short write or a failed commit therefore leaves any old file as it was.
    if (!file.open(QIODevice::WriteOnly) || !WriteExport(rows, format, file, title) || !file.commit()) {
        if (error)
            *error = QStringLiteral("파일을 저장할 수 없습니다: ") + path + QStringLiteral("\r")
                + file.errorString();
        return false;
    }
    return true;
}
