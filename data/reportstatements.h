#pragma once
// The report statements: one table of the 26 reports (statement, what it
// needs, whether it takes conditions and a sort, column captions) that the
// report window and vigorantctl both build from. Every value a report needs
// (dates, the program code, fixed texts such as "매출" or "발송함", condition
// values) is bound as a parameter; a condition or sort names a field only
// when the field is one of the report's own result columns.

#include "data/database.h"
#include "data/schema.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vector>

// What a report asks for before it runs.
enum class ReportInput {
    None, // nothing (101, 102, 201, 301, 501, 502)
    Period, // start and end date
    Days, // report 103: a number of days, against today
    Today, // report 108: today
    Program, // report 205: period and a program code
};

struct ReportStatement {
    int code = 0;
    QString sql; // base statement; empty for 601 (built from its day totals)
    ReportInput input = ReportInput::None;
    bool filterable = false; // takes conditions and a sort
    bool hasWhere = false; // the base statement has a WHERE of its own
    QString table; // the table a filterable report reads
    QStringList resultFields; // the report's columns when it does not select every field
    QString order; // the order of a report that gives its own (grouped reports)
    QList<QPair<QString, QString>> captions; // field -> column caption
    QStringList hidden; // fields not shown
};

// The statements in menu order; Find gives null for an unknown code.
const std::vector<ReportStatement>& ReportStatements();
const ReportStatement* FindReportStatement(int code);

// A refused report request (unknown field, bad period); the text is for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A closed range on one result column; the values are typed (numbers for
// number columns, text otherwise).
struct ReportCondition {
    QString field;
    QVariant from;
    QVariant to;
};

struct ReportRequest {
    int code = 0;
    QString startDate; // "YYYY-MM-DD"
    QString endDate;
    QDate today = QDate::currentDate();
    int days = 0;
    QString programCode;
    QString sortField; // empty: the report's own order
    bool descending = false;
    std::vector<ReportCondition> conditions;
};

struct ReportQuery {
    QString sql;
    QVariantMap params;
};

// The columns a condition or sort may name: the report's result columns in
// result order (empty for reports without conditions).
QStringList ReportFields(const ReportStatement& statement);
// The stored type of one of those columns (Alpha when unknown).
FieldType ReportFieldType(const ReportStatement& statement, const QString& field);

// The statement and parameters of a report. Conditions and a sort on a report
// that takes none are ignored; a field that is not one of the report's
// columns is refused with ReportError. For 601 this is the statement over the
// day totals that PrepareDailyRevenue fills.
ReportQuery BuildReportQuery(const ReportRequest& request);
// The mailing-list variant (members who accept mailings, by postal code), or
// nothing for a report without one.
std::optional<ReportQuery> BuildMailingQuery(const ReportRequest& request);

// A report's result read one row at a time straight from the engine, for
// writers that need not hold the whole result. Values are as the engine
// gives them (null for an empty field); a row that cannot be read throws
// DbError.
class ReportRows {
public:
    ReportRows(const Database& db, const ReportQuery& query);
    const QStringList& columnNames() const { return m_columns; }
    bool next();
    QVariant value(int column) const { return m_query.value(column); }

private:
    QSqlQuery m_query;
    QStringList m_columns;
};

// Report 601's day totals for the period, into the day-total table of this
// connection, in one transaction. Each connection has its own table, so two
// desks running the report at the same time never see each other's days.
void PrepareDailyRevenue(Database& db, const QString& startDate, const QString& endDate);
// The statements report 601 runs (for benchmarks and tests): the nine sums and
// the final select.
QStringList DailyRevenueStatements();

// Caption of a result column (the field itself when the report names none)
// and whether it is shown.
QString ReportColumnCaption(const ReportStatement& statement, const QString& field);
bool ReportColumnHidden(const ReportStatement& statement, const QString& field);
