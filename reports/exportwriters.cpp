#include "reports/exportwriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <cmath>
#include <xlsxwriter.h>

namespace {

struct Format {
    ExportFormat format;
    const char* extension;
    const char* filter;
};

const Format formats[] = {
    { ExportFormat::Text, "txt", "Text files (*.txt)" },
    { ExportFormat::Csv, "csv", "Comma separated values (*.csv)" },
    { ExportFormat::Html, "htm", "HTML file (*.htm)" },
    { ExportFormat::Rtf, "rtf", "Rich Text Format (*.rtf)" },
    { ExportFormat::Xlsx, "xlsx", "Microsoft Excel Workbook (*.xlsx)" },
};

bool isNumber(const ReportTable& t, int column, const QVariant& v)
{
    if (!t.columns[column].numeric || v.isNull())
        return false;
    bool ok = false;
    v.toDouble(&ok);
    return ok;
}

// The cell as the plain formats hold it.
QString plainCell(const ReportTable& t, int row, int column)
{
    const QVariant& v = t.rows[row][column];
    if (isNumber(t, column, v))
        return PlainNumber(v);
    return v.isNull() ? QString() : v.toString();
}

QByteArray textFile(const ReportTable& t)
{
    auto clean = [](QString s) {
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (QChar& ch : s)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
                ch = QLatin1Char(' ');
        return s;
    };
    QString out;
    QStringList cells;
    for (const auto& col : t.columns)
        cells << clean(col.caption);
    out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r = 0; r < int(t.rows.size()); ++r) {
        cells.clear();
        for (int c = 0; c < int(t.columns.size()); ++c)
            cells << clean(plainCell(t, r, c));
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString csvCell(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QByteArray csvFile(const ReportTable& t)
{
    QString out;
    QStringList cells;
    for (const auto& col : t.columns)
        cells << csvCell(col.caption);
    out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < int(t.rows.size()); ++r) {
        cells.clear();
        for (int c = 0; c < int(t.columns.size()); ++c)
            cells << csvCell(plainCell(t, r, c));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString html(const QString& s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QByteArray htmlFile(const ReportTable& t, const QString& title)
{
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>")
                      .arg(html(title));
    for (const auto& col : t.columns)
        out += QStringLiteral("<th>") + html(col.caption) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < int(t.rows.size()); ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < int(t.columns.size()); ++c)
            out += (t.columns[c].numeric ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>"))
                + html(t.displayText(r, c)) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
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

QByteArray rtfFile(const ReportTable& t)
{
    QByteArray out
        = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0\\fs18\n";
    const int width = 1600;
    auto row = [&](const QList<QString>& cells, const std::vector<bool>& right) {
        out += "\\trowd\\trgaph60";
        for (int c = 0; c < cells.size(); ++c)
            out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                + QByteArray::number((c + 1) * width);
        out += '\n';
        for (int c = 0; c < cells.size(); ++c)
            out += QByteArray("\\pard\\intbl") + (right[c] ? "\\qr " : "\\ql ") + rtfText(cells[c])
                + "\\cell\n";
        out += "\\row\n";
    };
    QList<QString> cells;
    std::vector<bool> right(t.columns.size(), false);
    for (const auto& col : t.columns)
        cells << col.caption;
    row(cells, right);
    for (int c = 0; c < int(t.columns.size()); ++c)
        right[c] = t.columns[c].numeric;
    for (int r = 0; r < int(t.rows.size()); ++r) {
        cells.clear();
        for (int c = 0; c < int(t.columns.size()); ++c)
            cells << t.displayText(r, c);
        row(cells, right);
    }
    out += "}\n";
    return out;
}

bool writeXlsx(const ReportTable& t, const QString& path, QString* error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("파일을 만들 수 없습니다: ") + path;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* head = workbook_add_format(book);
    format_set_bold(head);
    for (int c = 0; c < int(t.columns.size()); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), t.columns[c].caption.toUtf8().constData(), head);
    for (int r = 0; r < int(t.rows.size()); ++r) {
        for (int c = 0; c < int(t.columns.size()); ++c) {
            const QVariant& v = t.rows[r][c];
            if (v.isNull())
                continue;
            if (isNumber(t, c, v))
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(
                    sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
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
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QString::number(value.toLongLong());
    const double x = value.toDouble();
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
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

QByteArray ExportBytes(const ReportTable& table, ExportFormat format, const QString& title)
{
    switch (format) {
    case ExportFormat::Text:
        return textFile(table);
    case ExportFormat::Csv:
        return csvFile(table);
    case ExportFormat::Html:
        return htmlFile(table, title);
    case ExportFormat::Rtf:
        return rtfFile(table);
    case ExportFormat::Xlsx:
        break;
    }
    return {};
}

bool WriteExport(
    const ReportTable& table, ExportFormat format, const QString& path, QString* error, const QString& title)
{
    if (format == ExportFormat::Xlsx) {
        // The workbook is written beside the target and renamed over it when complete.
        const QFileInfo info(path);
        const QString part = info.dir().filePath(QStringLiteral(".")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx"));
        if (!writeXlsx(table, part, error)) {
            QFile::remove(part);
            return false;
        }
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
    if (!file.open(QIODevice::WriteOnly) || file.write(ExportBytes(table, format, title)) < 0
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("파일을 저장할 수 없습니다: ") + path + QStringLiteral("\r")
                + file.errorString();
        return false;
    }
    return true;
}
