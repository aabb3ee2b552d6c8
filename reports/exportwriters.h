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

// A number as the files hold it: whole numbers without a fraction.
QString PlainNumber(const QVariant& value);
