/*
 * Keeps the conditions in force in the order added, turns the text of a condition box into a typed
 * value chosen by the column's field type, opens a query for a built report request, and copies an
 * open query into a table of its visible columns. OpenReport and OpenReportRows both go through
 * prepared(), so report 601 gathers its day totals before either opens its statement.
 * ReportTableOf records which query columns survive hiding, so each copied row holds only those
 * values, in the same order as the table's column list.
 */
#include "reports/reportservice.h"

#include <QRegularExpression>

#include "data/displayformat.h"

// Appends without looking for an item of the same Name; with duplicates, IndexOf and Remove only
// ever see the first one.
void TMyCollection::Add(const TMyCollectionItem& item)
{
    m_items.push_back(item);
}

// Linear search from the front: the first item whose Name matches wins, and -1 means no match.
int TMyCollection::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].Name == name)
            return i;
    return -1;
}

// Removes at most one item, the first match; a name that is not present leaves the list unchanged.
void TMyCollection::Remove(const QString& name)
{
    const int i = IndexOf(name);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

// Copies only Field, From and To of each item, in insertion order; Name and FilterLabel are
// display data and are left out.
std::vector<ReportCondition> TMyCollection::Conditions() const
{
    std::vector<ReportCondition> out;
    for (const auto& item : m_items)
        out.push_back({ item.Field, item.From, item.To });
    return out;
}

// From "1" and "5" this gives ("1 <= 조건 <= 5"), the text shown after the caption in the filter
// list.
QString FilterLabelOf(const QString& from, const QString& to)
{
    return QStringLiteral("(\"") + from + QStringLiteral(" <= 조건 <= ") + to + QStringLiteral("\")");
}

QVariant ConditionValue(
    const ReportStatement& statement, const QString& field, const QString& text, QString* error)
{
    switch (ReportFieldType(statement, field)) {
    case FieldType::Number:
    case FieldType::Integer: {
        // Digits with thousands separators, an optional leading minus and an
        // optional decimal point (points are kept to the ten-thousandth).
        static const QRegularExpression form(QStringLiteral("^(-?)([0-9,]*)(?:\\.([0-9]*))?$"));
        // Group 1 is the sign, group 2 the digits with their commas, and group 3 the digits after
        // the point; commas are dropped before the digits are checked.
        const QRegularExpressionMatch m = form.match(text.trimmed());
        QString whole = m.hasMatch() ? m.captured(2) : QString();
        whole.remove(QLatin1Char(','));
        const QString fraction = m.hasMatch() ? m.captured(3) : QString();
        // Input with no digits on either side is refused: "", "-", "." and "," all end here, as
        // does any text the pattern does not match, such as "abc".
        if (!m.hasMatch() || (whole.isEmpty() && fraction.isEmpty())) {
            if (error)
                *error = QStringLiteral("숫자 항목의 조건에는 숫자를 입력하세요.");
            return {};
        }
        // More than 15 digits on either side is refused, which keeps the whole part well inside
        // the range of qint64.
        if (whole.size() > 15 || fraction.size() > 15) {
            if (error)
                *error = QStringLiteral("숫자가 너무 큽니다.");
            return {};
        }
        const bool negative = !m.captured(1).isEmpty();
        const qint64 integral = whole.isEmpty() ? 0 : whole.toLongLong();
        // An empty fraction, or one made only of zeros, gives an integer: "1,000" becomes 1000 and
        // "-5.00" becomes -5.
        if (fraction.count(QLatin1Char('0')) == fraction.size())
            return negative ? -integral : integral;
        // The leading "0" lets a number with no whole part parse: "-.5" becomes "0.5", which is
        // 0.5, then -0.5.
        const double value = (QStringLiteral("0") + whole + QLatin1Char('.') + fraction).toDouble();
        return negative ? -value : value;
    }
    default:
        // Text columns accept any input; the error string is not touched.
        return text.trimmed();
    }
}

namespace {

void openWith(Query& query, const ReportQuery& built)
{
    // The query is closed first so that one already open can take the new SQL; each named
    // parameter is then bound before open().
    query.close();
    query.setSql(built.sql);
    for (auto it = built.params.cbegin(); it != built.params.cend(); ++it)
        query.setParam(it.key(), it.value());
    query.open();
}

// The statement of a request, with report 601's day totals gathered.
ReportQuery prepared(Database& db, const ReportRequest& request)
{
    // The statement is built before the day totals are gathered, so the gathering only happens
    // once building has returned.
    ReportQuery built = BuildReportQuery(request);
    if (request.code == 601)
        PrepareDailyRevenue(db, request.startDate, request.endDate);
    return built;
}

} // namespace

// ReportTableOf gives this format to any column whose query reports no display format of its own.
const QString DefaultNumberFormat = QStringLiteral(",0.;-,0.");

void OpenReport(Database& db, Query& query, const ReportRequest& request)
{
    openWith(query, prepared(db, request));
}

std::unique_ptr<ReportRows> OpenReportRows(Database& db, const ReportRequest& request)
{
    // The caller owns the returned rows, which are built over the same db and statement that
    // OpenReport would use.
    return std::make_unique<ReportRows>(db, prepared(db, request));
}

bool OpenMailingList(Database&, Query& query, const ReportRequest& request)
{
    // When there is no mailing variant, the function returns before touching the query, so a query
    // that is already open stays as it was.
    const std::optional<ReportQuery> built = BuildMailingQuery(request);
    if (!built)
        return false;
    openWith(query, *built);
    return true;
}

QString ReportTable::displayText(int row, int column) const
{
    const QVariant& v = rows.at(row).at(column);
    if (v.isNull())
        return {};
    // A numeric column whose value cannot be read as a double falls through and is shown with
    // plain toString().
    if (columns.at(column).numeric) {
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (ok)
            return FormatNumber(x, columns.at(column).format);
    }
    return v.toString();
}

ReportTable ReportTableOf(const Query& query, const ReportStatement& statement)
{
    ReportTable t;
    // source maps each table column to its query column: if the query has A, B (hidden) and C,
    // then source is {0, 2}.
    std::vector<int> source;
    const QStringList names = query.columnNames();
    for (int c = 0; c < names.size(); ++c) {
        if (ReportColumnHidden(statement, names[c]))
            continue;
        source.push_back(c);
        // Every column stores a format, but displayText only applies it to numeric columns.
        t.columns.push_back({ names[c], ReportColumnCaption(statement, names[c]), query.isNumericColumn(c),
            query.displayFormat(c).isEmpty() ? DefaultNumberFormat : query.displayFormat(c) });
    }
    t.rows.reserve(query.rowCount());
    for (int r = 0; r < query.rowCount(); ++r) {
        std::vector<QVariant> row;
        row.reserve(source.size());
        // Values are copied in source order, so rows[r][i] always belongs to columns[i].
        for (int c : source)
            row.push_back(query.value(r, c));
        t.rows.push_back(std::move(row));
    }
    return t;
}
