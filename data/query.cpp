/*
 * Runs SQL with named parameters over a Database and keeps SELECT results in memory. setSql
 * rewrites the ":name" markers to "?" once and records the names in order. open and execSql then
 * bind values from the parameter map in that order. open copies every row, judges which columns
 * are numeric, resets the per-column display formats and emits afterOpen and then rowsChanged, so
 * an afterOpen handler can set formats before views read the rows. A cursor (first, next, field)
 * walks the stored rows, while value and displayText address them by row and column.
 */
#include "data/query.h"

#include "data/displayformat.h"

#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The statement with every ":name" outside literals and comments replaced by
// "?", and the names in order of appearance.
QString positional(const QString& sql, QStringList* names)
{
    // Brackets, quotes and backticks are copied whole, and so are comments, so a colon inside them
    // is never taken for a parameter. For example, "WHERE a = :x AND b = ':y'" becomes "WHERE a =
    // ? AND b = ':y'" with names ["x"].
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')
            || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // A doubled quote inside a literal is part of it.
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed literal j stops at n. mid() then copies to the end of the text and
            // the loop ends.
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))
            && (i == 0 || !isIdentChar(sql.at(i - 1)))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            *names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool numericValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

struct Query::Private {
    Database& db;
    QString sql;
    QString positionalSql;
    QStringList names;
    // Keys are stored without the leading colon, so "SDATE", "sDate" and ":sdate" all set the same
    // value.
    QHash<QString, QVariant> params; // lower-case name -> value
    bool active = false;
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    QVector<QString> formats;
    QVector<bool> numeric;
    // Index into rows. Equal to rows.size() means past the end (eof).
    int cursor = 0;

    explicit Private(Database& database)
        : db(database)
    {
    }

    // One value per occurrence in names, so a parameter used twice is bound twice with the same
    // value. A parameter with no value throws before any SQL runs.
    QVariantList boundValues() const
    {
        QVariantList out;
        for (const auto& n : names) {
            const auto it = params.constFind(n.toLower());
            if (it == params.constEnd())
                throw DbError(QStringLiteral("No value for parameter '%1'").arg(n));
            out << *it;
        }
        return out;
    }

    // Unlike columnIndex, this throws DbError for an unknown column. field() and the as* readers
    // report an unknown column this way.
    int requireColumn(const QString& column) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                return i;
        throw DbError(QStringLiteral("Field '%1' not found").arg(column));
    }
};

Query::Query(Database& db, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(db))
{
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    // The old result and the old parameter values are both dropped, so setParam calls must come
    // after setSql.
    close();
    d->sql = sql;
    d->names.clear();
    d->positionalSql = positional(sql, &d->names);
    d->params.clear();
}

QString Query::sql() const
{
    return d->sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    QString key = name.toLower();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    d->params.insert(key, value);
}

QVariant Query::param(const QString& name) const
{
    QString key = name.toLower();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    return d->params.value(key);
}

QStringList Query::paramNames() const
{
    return d->names;
}

void Query::clearParams()
{
    d->params.clear();
}

void Query::open()
{
    // Values are bound before anything is run. A missing parameter throws here, and the previous
    // result is left untouched.
    const QVariantList values = d->boundValues();
    QSqlQuery q = d->db.exec(d->positionalSql, values);
    QStringList columns;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        columns << d->db.columnLabel(d->positionalSql, rec.fieldName(i));
    QVector<QVector<QVariant>> rows;
    while (Database::next(q)) {
        QVector<QVariant> row(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            QVariant v = q.value(i);
            // A null database value leaves the default QVariant in the row, which reads as null
            // elsewhere.
            if (!v.isNull())
                row[i] = std::move(v);
        }
        rows.push_back(std::move(row));
    }
    QVector<bool> numeric(columns.size(), false);
    // A column is numeric when every non-null value in it is an integer or floating type. Values
    // 3, null and 2.5 make it numeric; values 3 and "x" do not.
    for (int c = 0; c < columns.size(); ++c) {
        bool any = false;
        bool all = true;
        for (const auto& row : rows) {
            const QVariant& v = row[c];
            if (v.isNull())
                continue;
            any = true;
            if (!numericValue(v)) {
                all = false;
                break;
            }
        }
        if (any) {
            numeric[c] = all;
        } else {
            // No values to judge by: the declared type of the column.
            const int t = rec.field(c).metaType().id();
            numeric[c] = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double;
        }
    }
    // The new result replaces the old one only after every row has been read, so an exception
    // while reading leaves the previous result in place.
    d->columns = columns;
    d->rows = std::move(rows);
    d->numeric = numeric;
    // Each column's format starts empty here, before afterOpen, so formats set before open() do
    // not survive it.
    d->formats = QVector<QString>(columns.size());
    d->cursor = 0;
    d->active = true;
    Q_EMIT afterOpen();
    Q_EMIT rowsChanged();
}

int Query::execSql()
{
    const QVariantList values = d->boundValues();
    QSqlQuery q = d->db.exec(d->positionalSql, values);
    // numRowsAffected is -1 when the driver cannot tell.
    return q.numRowsAffected();
}

void Query::close()
{
    // Closing an inactive query emits nothing.
    if (!d->active)
        return;
    d->active = false;
    d->columns.clear();
    d->rows.clear();
    d->formats.clear();
    d->numeric.clear();
    d->cursor = 0;
    Q_EMIT rowsChanged();
}

bool Query::isActive() const
{
    return d->active;
}

int Query::rowCount() const
{
    return int(d->rows.size());
}

int Query::columnCount() const
{
    return int(d->columns.size());
}

QStringList Query::columnNames() const
{
    return d->columns;
}

QVariant Query::value(int row, int column) const
{
    // Out-of-range rows or columns give a null QVariant instead of throwing.
    if (row < 0 || row >= d->rows.size() || column < 0 || column >= d->columns.size())
        return {};
    return d->rows[row][column];
}

QVariant Query::value(int row, const QString& column) const
{
    return value(row, d->requireColumn(column));
}

int Query::columnIndex(const QString& column) const
{
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Query::displayText(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.isNull())
        return {};
    // Only values of numeric types go through the format. A number held as text is shown as it
    // stands.
    if (numericValue(v))
        return FormatNumber(v.toDouble(), displayFormat(column));
    return v.toString();
}

void Query::setDisplayFormat(int column, const QString& format)
{
    if (column >= 0 && column < d->formats.size())
        d->formats[column] = format;
}

QString Query::displayFormat(int column) const
{
    return column >= 0 && column < d->formats.size() ? d->formats[column] : QString();
}

bool Query::isNumericColumn(int column) const
{
    return column >= 0 && column < d->numeric.size() && d->numeric[column];
}

void Query::first()
{
    d->cursor = 0;
}

void Query::next()
{
    if (d->cursor < d->rows.size())
        ++d->cursor;
}

bool Query::eof() const
{
    return d->cursor >= d->rows.size();
}

int Query::recNo() const
{
    // Past the end, this reports the last row rather than rows.size(). An empty result gives -1.
    return d->rows.isEmpty() ? -1 : std::min(d->cursor, int(d->rows.size()) - 1);
}

bool Query::isEmpty() const
{
    return d->rows.isEmpty();
}

QVariant Query::field(const QString& column) const
{
    const int c = d->requireColumn(column);
    if (d->cursor >= d->rows.size())
        return {};
    return d->rows[d->cursor][c];
}

QString Query::asString(const QString& column) const
{
    const QVariant v = field(column);
    if (v.isNull())
        return {};
    // Doubles go through FormatNumber with no format, so the text has up to 15 significant digits
    // and no trailing zeros; 2.50 reads as "2.5".
    if (v.typeId() == QMetaType::Double)
        return FormatNumber(v.toDouble(), QString());
    return v.toString();
}

double Query::asFloat(const QString& column) const
{
    const QVariant v = field(column);
    bool ok = false;
    const double x
        = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? x : 0;
}

int Query::asInteger(const QString& column) const
{
    const QVariant v = field(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    // Doubles round with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    const int x = v.toInt(&ok);
    if (ok)
        return x;
    // When an integer conversion fails, the text is read as a number and rounded, so "12.6" gives
    // 13. Anything else gives 0.
    const double f = v.toString().trimmed().toDouble(&ok);
    return ok ? int(qRound64(f)) : 0;
}
