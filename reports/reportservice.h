#pragma once
// The report builders: the conditions in force (TMyCollection), OpenReport
// and OpenMailingList over the report statements of the data layer, the
// typed values of a condition, and the result as a table of visible columns
// for the grid, the export writers and printing. No widgets.

#include "data/query.h"
#include "data/reportstatements.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// One condition in force: `Name` is the caption of its column (the key),
// `Field` the column's field, `From`/`To` the typed range, `FilterLabel` its
// readable form ("("1 <= 조건 <= 5")").
struct TMyCollectionItem {
    QString Name;
    QString Field;
    QVariant From;
    QVariant To;
    QString FilterLabel;
};

class TMyCollection {
public:
    void Add(const TMyCollectionItem& item);
    int IndexOf(const QString& name) const; // -1 when none
    void Remove(const QString& name);
    const TMyCollectionItem& Item(int index) const { return m_items.at(index); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // The conditions in the order added.
    std::vector<ReportCondition> Conditions() const;

private:
    std::vector<TMyCollectionItem> m_items;
};

// The readable form of a range.
QString FilterLabelOf(const QString& from, const QString& to);

// The typed value of a condition box for a column of the report: number
// columns take digits with thousands separators, a leading minus and a
// decimal point ("1,000" is 1000, "-5" is -5, "0.5" is 0.5; a whole number
// stays an integer); anything else is refused (error set, null returned);
// other columns take the trimmed text.
QVariant ConditionValue(
    const ReportStatement& statement, const QString& field, const QString& text, QString* error);

// Builds and opens `query` (a query on `db`) for the request (report 601 first gathers its day
// totals). Throws ReportError for a refused request and DbError for the engine.
void OpenReport(Database& db, Query& query, const ReportRequest& request);
// The report's rows straight from the engine, for writers that take them one
// at a time (report 601 first gathers its day totals). Throws like OpenReport.
std::unique_ptr<ReportRows> OpenReportRows(Database& db, const ReportRequest& request);
// Opens the mailing-list variant; false (query untouched) for a report without one.
bool OpenMailingList(Database& db, Query& query, const ReportRequest& request);

// A result as its visible columns: what the grid shows, the files hold and
// the printout lists.
struct ReportTable {
    struct Column {
        QString field;
        QString caption;
        bool numeric = false;
        QString format; // display format of a numeric column
    };
    std::vector<Column> columns;
    std::vector<std::vector<QVariant>> rows;
    // The value as the grid shows it.
    QString displayText(int row, int column) const;
};

// The display format of a numeric report column that names none.
extern const QString DefaultNumberFormat;

// Visible columns of an open report query in result order, with the
// report's captions.
ReportTable ReportTableOf(const Query& query, const ReportStatement& statement);
