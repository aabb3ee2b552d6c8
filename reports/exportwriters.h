#pragma once
// One set of file writers for every "저장" command (report window, cash
// book): tab-separated text, CSV, HTML, RTF and Excel workbooks.
//
// - txt: UTF-8, one line per row, cells separated by a tab; a tab or line
//   break inside a cell becomes a blank so every row stays one line.
// - csv: UTF-8 with a byte-order mark, CRLF line ends, RFC 4180 quoting (a
//   cell with a comma, quote or line break is quoted, quotes doubled). The
//   byte-order mark is what makes Excel in Korea read the file as UTF-8
//   instead of the Windows code page.
// - htm: a UTF-8 HTML table.
// - rtf: an RTF table; every character beyond ASCII is written as a \u escape.
// - xlsx: an Excel 2007 workbook; numbers are number cells, text is text
//   cells (so "0012" keeps its zeros).
// txt, csv and xlsx hold plain numbers (no thousands separators); htm and rtf
// show numbers as the grid does. The first row holds the column captions.

#include "reports/reportservice.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class ExportFormat { Text, Csv, Html, Rtf, Xlsx };

class QIODevice;

// Rows for the writers, read one at a time: a listed table, or a report
// streamed from the engine without holding its rows.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual const std::vector<ReportTable::Column>& columns() const = 0;
    // The next row's values in column order; false at the end.
    virtual bool next(std::vector<QVariant>& values) = 0;
    // Whether a value of the column is written as a number, and whether the
    // formats that align cells put it on the right.
    virtual bool isNumber(int column, const QVariant& value) const = 0;
    virtual bool alignRight(int column, const QVariant& value) const = 0;
};

// A listed table as rows: a value is a number when its column is numeric,
// and a numeric column is aligned right.
class TableRows : public ExportRows {
public:
    explicit TableRows(const ReportTable& table)
        : m_table(table)
    {
    }
    const std::vector<ReportTable::Column>& columns() const override { return m_table.columns; }
    bool next(std::vector<QVariant>& values) override;
    bool isNumber(int column, const QVariant& value) const override;
    bool alignRight(int column, const QVariant& value) const override;

private:
    const ReportTable& m_table;
    std::size_t m_next = 0;
};

// A report straight from the engine (its visible columns in result order
// with the report's captions); a value is a number when the engine gives a
// number, so rows need not be held to judge their column.
class ReportStreamRows : public ExportRows {
public:
    ReportStreamRows(ReportRows& rows, const ReportStatement& statement);
    const std::vector<ReportTable::Column>& columns() const override { return m_columns; }
    bool next(std::vector<QVariant>& values) override;
    bool isNumber(int column, const QVariant& value) const override;
    bool alignRight(int column, const QVariant& value) const override { return isNumber(column, value); }
    qint64 count() const { return m_count; } // rows read so far

private:
    ReportRows& m_rows;
    std::vector<ReportTable::Column> m_columns;
    std::vector<int> m_source;
    qint64 m_count = 0;
};

QString ExportExtension(ExportFormat format); // "txt", "csv", "htm", "rtf", "xlsx"
// The save dialog's filters, in ExportFormat order, and the format of one.
QStringList ExportFilters();
std::optional<ExportFormat> ExportFormatOfFilter(const QString& filter);
// "csv", "txt", … (any case); nothing for an unknown name.
std::optional<ExportFormat> ExportFormatOfName(const QString& name);
// The file name with "." and the extension appended unless it already ends
// with them (dot included, any case).
QString ExportFileName(const QString& name, ExportFormat format);

// The file's bytes for the text formats (all but xlsx).
QByteArray ExportBytes(const ReportTable& table, ExportFormat format, const QString& title = {});
// Writes the file; an existing file is replaced only once the new one is
// complete. False with a Korean message on failure.
bool WriteExport(const ReportTable& table, ExportFormat format, const QString& path, QString* error,
    const QString& title = {});
bool WriteExport(
    ExportRows& rows, ExportFormat format, const QString& path, QString* error, const QString& title = {});
// Writes a text format (all but xlsx) onto an open device as the rows come.
// False when the device refuses the bytes.
bool WriteExport(ExportRows& rows, ExportFormat format, QIODevice& device, const QString& title = {});

// A number as the files hold it: whole numbers without a fraction.
QString PlainNumber(const QVariant& value);
