/*
 * Gives a cursor over one table: a current row, an order taken from a schema index, and a filter
 * built from a master row's key, a range over the order and a containment test. It moves, finds,
 * edits, inserts, posts and deletes rows through Database. Navigation uses a list of row keys in
 * the current order, loaded on first need, and fetches rows in batches into a page cache that is
 * dropped whenever Database::changeCounter() moves. Edits go into a buffer; a post or delete
 * writes only while the stored row still equals what was read, and otherwise the row is read again
 * and DbError::Kind::Conflict is thrown. Changes of order, range, filter or master first leave
 * edit mode through checkBrowseMode(), then rebuild the filter, drop the key list and emit
 * rowsChanged and currentChanged.
 */
#include "data/dataset.h"

#include "common/textutil.h"
#include "data/displayformat.h"

#include <QHash>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace {

using Row = QVector<QVariant>;

// Rows fetched in one statement when moving through the order or filling a grid.
constexpr int BatchSize = 64;
// Rows kept in the page cache before it starts over.
constexpr int CacheLimit = 4096;

// One component of the current order, built by buildOrder() from an index component: the column's
// position in cols, whether the text is compared folded through Database::foldCase, and whether it
// sorts descending.
struct OrderPart {
    int column = -1;
    bool nocase = false;
    bool descending = false;
};

// Alpha and Memo hold text; only these get case folding in an order and the "null or empty" test
// in locate().
bool isText(FieldType t)
{
    return t == FieldType::Alpha || t == FieldType::Memo;
}

// The field types whose display goes through FormatNumber with the field's display format in
// displayText().
bool isNumeric(FieldType t)
{
    return t == FieldType::Number || t == FieldType::Integer || t == FieldType::AutoInc;
}

// Brings a value as the driver returned it to one QVariant type per field type, so that cached
// rows and the fresh row in changedElsewhere() compare equal whatever form the engine used.
// Invalid and null both give a null QVariant.
QVariant normalize(const QVariant& raw, FieldType type)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Memo:
        return raw.toString();
    case FieldType::Number:
        return raw.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return raw.toInt();
    case FieldType::Logical: {
        // Logical text counts as true only for "true" in any letter case or "1" after trimming, so
        // " TRUE " is true while "yes" and "2" are false; a non-text value is true when it is
        // nonzero.
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed();
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
        }
        return raw.toLongLong() != 0;
    }
    }
    // Reached only for a type the switch does not name; the value passes unchanged.
    return raw;
}

// The engine's own text when the driver has one, else Qt's composed error text.
QString lastError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

// The whole state of one Dataset; every public method works through it.
struct Dataset::Private {
    Dataset* q = nullptr;
    Database& db;
    // Null for a table the schema does not know; then no index can be chosen and fieldDef() gives
    // null.
    const TableDef* def = nullptr;
    QString table;

    // Physical columns.
    std::vector<ColumnInfo> cols;
    // Filled by loadColumns(); column() looks names up lower-cased, so field names are
    // case-insensitive here.
    QHash<QString, int> colIndex; // lower-case name -> position
    QString key; // the row key expression (rowid on SQLite)
    QString selectList; // "rowid, "c1", ..."
    mutable int epoch = -1; // the connection the prepared statements belong to

    // The schema index chosen by setIndexName(); empty means rows follow the key alone.
    QString indexName;
    // Points into def; null when there is no def or no index by that name.
    const IndexDef* index = nullptr;
    std::vector<OrderPart> order;

    // Reads null once the master object is gone; currentMasterKey() checks it before every use.
    QPointer<Dataset> master;
    QStringList masterFields;
    QStringList detailFields;
    // The master's values of masterFields for its current row, paired by position with
    // detailFields in buildFilter() and insert().
    QVariantList masterKey;
    // Bounds matched to the order components by position; a null or missing entry leaves that side
    // open.
    QVariantList rangeLow;
    QVariantList rangeHigh;
    bool hasRange = false;
    QString containsField; // empty: no containment filter
    // Already escaped by Database::containsPattern, bound as the one value of the containment
    // condition.
    QString containsPattern;

    // The WHERE clause of the current master key and range.
    QString filter;
    // The values for the filter's "?" marks in their order; since where() puts the filter first,
    // every statement binds these before its own extra values.
    QVariantList filterParams;

    bool active = false;
    State state = State::Inactive;

    // The key of the current row; 0 means there is none (empty result, closed dataset, or the
    // current row left).
    qint64 curId = 0;
    Row cur;
    qint64 curStamp = -1; // this connection's writeCount() when cur was read
    // One value per column while editing or inserting; value() reads it instead of cur in those
    // states.
    Row buf;
    // The row as stored when the edit began, as the engine returned it: the
    // post writes only while the stored row still equals it.
    Row base;
    bool changedBeforeEdit = false; // another desk changed the row while it was shown
    // Per column: set by setValue() and by insert() for master-key columns; post() writes only
    // these columns.
    QVector<bool> modified;
    bool dirty = false; // setValue() since edit()/insert()
    qint64 savedId = 0; // current row before insert()
    // The current row before insert(), with its stamp, restored by cancel() of an insert.
    Row saved;
    qint64 savedStamp = -1;
    bool eof = true;
    bool bof = true;

    // Row ids of the current order and range, loaded on first need.
    std::vector<qint64> ids;
    bool idsValid = false;
    int pos = -1; // position of curId in ids, -1 when not known yet
    // The last position known for the current row, used to settle near it when the row leaves the
    // list.
    int posHint = 0;
    // -1 when unknown; filled by ensureIds() or recordCount() and dropped by invalidateRows().
    mutable qint64 countCache = -1;

    // Normalized rows by row key; cleared whole when changeCounter() moves or the limit is
    // reached.
    mutable QHash<qint64, Row> cache;
    // The changeCounter() value the cache belongs to; {-1, -1} makes the next checkCache() clear
    // it.
    mutable QPair<qint64, qint64> cacheVersion { -1, -1 };
    // Prepared once per connection and select list, on SQLite only.
    mutable std::optional<QSqlQuery> byIdQuery;

    Private(Dataset* owner, Database& database)
        : q(owner)
        , db(database)
    {
    }

    // The message carries the dataset's object name (the table name set by the constructor) first;
    // the error has Kind::Other.
    [[noreturn]] void fail(const QString& message) const
    {
        throw DbError(QStringLiteral("%1: %2").arg(q->objectName(), message));
    }

    void checkActive() const
    {
        if (!active)
            fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    // -1 when the table has no such column; callers that need one use requireColumn(), which
    // throws.
    int column(const QString& field) const { return colIndex.value(field.toLower(), -1); }

    int requireColumn(const QString& field) const
    {
        const int c = column(field);
        if (c < 0)
            fail(QStringLiteral("Field '%1' not found").arg(field));
        return c;
    }

    QString quoted(int c) const { return Database::quote(cols[c].name); }

    // Collation of a column in the current order (the index's), or binary.
    bool nocaseOf(int c) const
    {
        // A column that is not part of the order compares as stored (false).
        for (const auto& p : order)
            if (p.column == c)
                return p.nocase;
        return false;
    }

    QString expr(int c, bool nocase) const { return nocase ? db.foldCase(quoted(c)) : quoted(c); }

    // "<expr> = ?" with the bound value compared the same way.
    QString equalsValue(const QString& e, bool nocase) const
    {
        // On the server the bound value is wrapped in lower(?) so both sides are folded the same
        // way; elsewhere the mark stays a plain "?".
        return e + (nocase && db.isServer() ? QStringLiteral(" = lower(?)") : QStringLiteral(" = ?"));
    }

    // The key goes last in both directions so the order is total: with one component (name,
    // folded, ascending) the reverse form is "ORDER BY <folded name> DESC, <key> DESC". Reversing
    // lets last() take the last row with LIMIT 1.
    QString orderBy(bool reverse) const
    {
        QStringList parts;
        for (const auto& p : order)
            parts << expr(p.column, p.nocase)
                    + ((p.descending != reverse) ? QStringLiteral(" DESC") : QString());
        parts << (reverse ? key + QStringLiteral(" DESC") : key);
        return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
    }

    // Conditions comparing one order component with a value, aware of nulls
    // (they come first in ascending order).
    QString eqCond(const OrderPart& p, const QVariant& v, QVariantList& params) const
    {
        // A null value becomes IS NULL with nothing bound, because "= NULL" would match no row.
        if (v.isNull())
            return quoted(p.column) + QStringLiteral(" IS NULL");
        params << v;
        return equalsValue(expr(p.column, p.nocase), p.nocase);
    }

    // The rows at or after v in one component's direction, treating nulls as the first values of
    // ascending order. Ascending after a null takes every row (inclusive) or every non-null.
    // Descending puts nulls last: after 5, exclusive, gives "(<expr> < ? OR <col> IS NULL)" with 5
    // bound; after a null only nulls (inclusive) or nothing.
    QString afterCond(const OrderPart& p, const QVariant& v, bool inclusive, QVariantList& params) const
    {
        const QString e = expr(p.column, p.nocase);
        const QString mark = p.nocase && db.isServer() ? QStringLiteral("lower(?)") : QStringLiteral("?");
        if (!p.descending) {
            if (v.isNull())
                return inclusive ? QStringLiteral("1=1") : quoted(p.column) + QStringLiteral(" IS NOT NULL");
            params << v;
            return e + (inclusive ? QStringLiteral(" >= ") : QStringLiteral(" > ")) + mark;
        }
        if (v.isNull())
            return inclusive ? quoted(p.column) + QStringLiteral(" IS NULL") : QStringLiteral("1=0");
        params << v;
        return QStringLiteral("(%1 %2 %4 OR %3 IS NULL)")
            .arg(e, inclusive ? QStringLiteral("<=") : QStringLiteral("<"), quoted(p.column), mark);
    }

    // An empty column list is taken as a missing table. The select list starts with the key, so
    // readRaw() finds the key at result column 0 and column i at i + 1; the cached by-key
    // statement is dropped because its select list changed.
    void loadColumns()
    {
        cols = db.columns(table);
        if (cols.empty())
            fail(QStringLiteral("Table does not exist"));
        colIndex.clear();
        key = db.keyColumn(table);
        QStringList names { key };
        for (int i = 0; i < int(cols.size()); ++i) {
            colIndex.insert(cols[i].name.toLower(), i);
            names << quoted(i);
        }
        selectList = names.join(QStringLiteral(", "));
        byIdQuery.reset();
    }

    // Must run after loadColumns(), since components are matched to physical columns. A component
    // whose field the table lacks is skipped, so the order can be shorter than the index; folding
    // applies only to text columns of a case-insensitive index.
    void buildOrder()
    {
        order.clear();
        index = nullptr;
        if (def)
            index = def->index(indexName);
        if (!index)
            return;
        for (const auto& comp : index->components) {
            const int c = column(comp.field);
            if (c < 0)
                continue; // an older table without this field
            OrderPart p;
            p.column = c;
            p.nocase = index->caseInsensitive && isText(cols[c].type);
            p.descending = comp.descending;
            order.push_back(p);
        }
    }

    // Empty when there is no master, it is closed, or it is browsing an empty result. While the
    // master edits or inserts, its buffer counts, so a new master row without its number gives a
    // null entry; a field the master lacks gives a null as well.
    QVariantList currentMasterKey() const
    {
        QVariantList key;
        if (!master || !master->isActive())
            return key;
        const State ms = master->state();
        if (ms == State::Browse && master->isEmpty())
            return key;
        for (const auto& f : masterFields)
            key << (master->hasField(f) ? master->value(f) : QVariant());
        return key;
    }

    // Must run after buildOrder(), because range bounds and detail collation follow the order. An
    // empty master key or one with a null entry yields "1=0": no detail rows. With descending
    // components the bounds swap, so a low bound of 10 becomes "<expr> <= ?" with 10 bound. A
    // missing containment column throws through requireColumn().
    void buildFilter()
    {
        QStringList conds;
        filterParams.clear();
        if (master) {
            bool none = masterKey.isEmpty();
            for (const auto& v : masterKey)
                if (v.isNull())
                    none = true; // a member without a number has no detail rows
            if (none) {
                conds << QStringLiteral("1=0");
            } else {
                // Pairs stop at the shorter of detailFields and the master key; a detail field the
                // table lacks makes its pair "1=0".
                for (int i = 0; i < detailFields.size() && i < masterKey.size(); ++i) {
                    const int c = column(detailFields.at(i));
                    if (c < 0) {
                        conds << QStringLiteral("1=0");
                        continue;
                    }
                    conds << equalsValue(expr(c, nocaseOf(c)), nocaseOf(c));
                    filterParams << masterKey.at(i);
                }
            }
        }
        if (hasRange) {
            for (int i = 0; i < int(order.size()); ++i) {
                const OrderPart& p = order[i];
                const QString e = expr(p.column, p.nocase);
                const QString mark
                    = p.nocase && db.isServer() ? QStringLiteral("lower(?)") : QStringLiteral("?");
                if (i < rangeLow.size() && !rangeLow.at(i).isNull()) {
                    conds << e + (p.descending ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + mark;
                    filterParams << rangeLow.at(i);
                }
                if (i < rangeHigh.size() && !rangeHigh.at(i).isNull()) {
                    conds << e + (p.descending ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + mark;
                    filterParams << rangeHigh.at(i);
                }
            }
        }
        if (!containsField.isEmpty()) {
            conds << db.containsCondition(cols[requireColumn(containsField)].name);
            filterParams << containsPattern;
        }
        // Empty when no condition applies; where() then adds no WHERE at all.
        filter = conds.join(QStringLiteral(" AND "));
    }

    // The extra condition is put in parentheses because it can hold an OR (afterCond's descending
    // form).
    QString where(const QString& extra) const
    {
        if (filter.isEmpty() && extra.isEmpty())
            return {};
        if (filter.isEmpty())
            return QStringLiteral(" WHERE ") + extra;
        if (extra.isEmpty())
            return QStringLiteral(" WHERE ") + filter;
        return QStringLiteral(" WHERE ") + filter + QStringLiteral(" AND (") + extra + QLatin1Char(')');
    }

    Row readRow(const QSqlQuery& query, qint64* id) const { return normalized(readRaw(query, id)); }

    // Row values come back as the driver gave them; compared writes bind these, while display and
    // comparison use normalized().
    Row readRaw(const QSqlQuery& query, qint64* id) const
    {
        *id = query.value(0).toLongLong();
        Row r(int(cols.size()));
        for (int i = 0; i < int(cols.size()); ++i)
            r[i] = query.value(i + 1);
        return r;
    }

    // Stops at the shorter of the row and the column list, so a short row keeps its length.
    Row normalized(Row r) const
    {
        for (int i = 0; i < int(r.size()) && i < int(cols.size()); ++i)
            r[i] = normalize(r[i], cols[i].type);
        return r;
    }

    // First row in order (or reversed) that satisfies the filter and `extra`.
    bool fetchFirst(
        const QString& extra, const QVariantList& extraParams, bool reverse, qint64* id, Row* row) const
    {
        // LIMIT 1 over the full order gives the first row in that direction; the bound values are
        // the filter's then the extra ones, matching where(). On no row, id and row are left
        // untouched.
        const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT 1")
                                .arg(selectList, Database::quote(table), where(extra), orderBy(reverse));
        QSqlQuery query = db.exec(sql, filterParams + extraParams);
        if (!Database::next(query))
            return false;
        *row = readRow(query, id);
        return true;
    }

    std::optional<Row> fetchById(qint64 id) const
    {
        std::optional<Row> raw = fetchRaw(id);
        if (raw)
            return normalized(std::move(*raw));
        return raw;
    }

    // The stored row as the engine returns it (what a compared write binds).
    std::optional<Row> fetchRaw(qint64 id) const
    {
        // A connection made again since preparing invalidates the prepared statement, so it is
        // dropped and prepared anew below.
        if (epoch != db.connectionEpoch()) {
            byIdQuery.reset(); // prepared on a connection made again since
            epoch = db.connectionEpoch();
        }
        if (db.isServer()) {
            // One round trip either way on the server.
            QSqlQuery query = db.exec(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(selectList, Database::quote(table), key),
                { id });
            std::optional<Row> out;
            if (Database::next(query)) {
                qint64 got = 0;
                out = readRaw(query, &got);
            }
            return out;
        }
        // Prepared on first use; when prepare fails the statement is dropped so the next call
        // tries again, then the error is thrown.
        if (!byIdQuery) {
            byIdQuery.emplace(db.handle());
            if (!byIdQuery->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(selectList, Database::quote(table), key))) {
                const QString err = lastError(*byIdQuery);
                byIdQuery.reset();
                fail(err);
            }
        }
        QSqlQuery& query = *byIdQuery;
        query.bindValue(0, id);
        if (!query.exec())
            fail(lastError(query));
        std::optional<Row> out;
        if (Database::next(query)) {
            qint64 got = 0;
            out = readRaw(query, &got);
        }
        // Ends the result so the same prepared statement can be run again for the next key.
        query.finish();
        return out;
    }

    // True without a query when there is no filter; otherwise one look-up of the key under the
    // filter.
    bool inFilter(qint64 id) const
    {
        if (filter.isEmpty())
            return true;
        const QString sql = QStringLiteral("SELECT 1 FROM %1%2")
                                .arg(Database::quote(table), where(key + QStringLiteral(" = ?")));
        QSqlQuery query = db.exec(sql, filterParams + QVariantList { id });
        return Database::next(query);
    }

    // Changes made on this connection, and commits by other connections.
    QPair<qint64, qint64> dataVersion() const { return db.changeCounter(); }

    // Any change of the counter drops every cached row, own writes included; post() and remove()
    // set cacheVersion after their own write so their step does not clear it.
    void checkCache() const
    {
        const auto v = dataVersion();
        if (v != cacheVersion) {
            cache.clear();
            cacheVersion = v;
        }
    }

    // The cache is cleared whole rather than trimmed: 4050 rows cached plus a batch of 64 exceeds
    // 4096 and starts over. Keys that match no stored row stay absent, which rowAtPos() reports as
    // nullopt.
    void fetchBatch(const std::vector<qint64>& batch) const
    {
        if (batch.empty())
            return;
        if (cache.size() + int(batch.size()) > CacheLimit)
            cache.clear();
        QStringList marks;
        QVariantList params;
        for (qint64 id : batch) {
            marks << QStringLiteral("?");
            params << id;
        }
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %4 IN (%3)")
                                .arg(selectList, Database::quote(table), marks.join(QLatin1Char(',')), key);
        QSqlQuery query = db.exec(sql, params);
        while (Database::next(query)) {
            qint64 id = 0;
            Row r = readRow(query, &id);
            cache.insert(id, r);
        }
    }

    // The row at a position of the id list through the page cache; the batch
    // reaches ahead in the direction of travel.
    std::optional<Row> rowAtPos(int p, int direction) const
    {
        const qint64 id = ids[p];
        auto it = cache.constFind(id);
        if (it != cache.constEnd())
            return *it;
        std::vector<qint64> batch;
        // The batch window holds BatchSize keys. At p = 100: forward fetches 100..163, backward
        // 37..100, and direction 0 (a grid cell) 84..147, a quarter behind. Keys already cached
        // are left out.
        int from = direction >= 0 ? p : std::max(0, p - BatchSize + 1);
        if (direction == 0)
            from = std::max(0, p - BatchSize / 4);
        const int to = std::min(int(ids.size()), from + BatchSize);
        for (int i = from; i < to; ++i)
            if (!cache.contains(ids[i]))
                batch.push_back(ids[i]);
        fetchBatch(batch);
        it = cache.constFind(id);
        if (it != cache.constEnd())
            return *it;
        return std::nullopt;
    }

    // One pass over the keys in the current order and filter, which also gives the count; the
    // current row's position is found again afterwards.
    void ensureIds()
    {
        if (idsValid)
            return;
        ids.clear();
        const QString sql = QStringLiteral("SELECT %4 FROM %1%2%3")
                                .arg(Database::quote(table), where({}), orderBy(false), key);
        QSqlQuery query = db.exec(sql, filterParams);
        while (Database::next(query))
            ids.push_back(query.value(0).toLongLong());
        idsValid = true;
        countCache = qint64(ids.size());
        pos = -1;
        locatePos();
    }

    // Checks the remembered position first, then searches the list; -1 when the current row is not
    // in it (left the filter, or a new row not yet listed).
    void locatePos()
    {
        if (!idsValid || curId == 0) {
            pos = -1;
            return;
        }
        if (pos >= 0 && pos < int(ids.size()) && ids[pos] == curId)
            return;
        auto it = std::find(ids.begin(), ids.end(), curId);
        pos = it == ids.end() ? -1 : int(it - ids.begin());
    }

    // Loads the key list when needed, so it can cost a full pass over the result.
    int currentPos()
    {
        if (curId == 0)
            return -1;
        ensureIds();
        locatePos();
        return pos;
    }

    // Stamps the row with this connection's writeCount() so changedElsewhere() can tell another
    // desk's change from one of our own; a position of -1 leaves posHint as it was.
    void setCurrent(qint64 id, const Row& row, int position)
    {
        curId = id;
        cur = row;
        curStamp = db.writeCount();
        pos = position;
        if (position >= 0)
            posHint = position;
    }

    // cur gets one null per column so value() gives nulls rather than going out of range.
    void clearCurrent()
    {
        curId = 0;
        cur = Row(int(cols.size()));
        pos = -1;
        eof = bof = true;
    }

    // Moves to the first existing row from position p on in `direction`.
    bool moveToPos(int p, int direction)
    {
        // Clears the cache first when any commit happened since it was filled.
        checkCache();
        while (p >= 0 && p < int(ids.size())) {
            const std::optional<Row> r = rowAtPos(p, direction);
            if (r) {
                setCurrent(ids[p], *r, p);
                return true;
            }
            // A key whose row no longer exists is skipped in the direction of travel; direction 0
            // steps backward like -1. Running off either end returns false with the current row
            // unchanged.
            p += direction > 0 ? 1 : -1; // deleted behind our back
        }
        return false;
    }

    // Keeps the row cache; only the key list, the position and the count are dropped.
    void invalidateRows()
    {
        idsValid = false;
        ids.clear();
        pos = -1;
        countCache = -1;
    }

    // After the current row left the filter or was deleted: the row now at
    // the same position, else the last one.
    void settleNearHint(int hint)
    {
        ensureIds();
        if (ids.empty()) {
            clearCurrent();
            return;
        }
        // The hint is clamped: after deleting the last of five rows at position 4, the list has
        // four and position 3 is tried, forward first, then backward.
        const int p = std::clamp(hint, 0, int(ids.size()) - 1);
        if (!moveToPos(p, 1) && !moveToPos(p, -1))
            clearCurrent();
        else
            eof = bof = false;
    }

    void loadFirst()
    {
        qint64 id = 0;
        Row row;
        // With the key list loaded the first key is fetched directly; if that row is gone the
        // ordered query below is used instead.
        if (idsValid) {
            // The row ids are at hand: no second pass over the table.
            if (!ids.empty()) {
                if (std::optional<Row> r = fetchById(ids.front())) {
                    setCurrent(ids.front(), *r, 0);
                    bof = true;
                    eof = false;
                    return;
                }
            } else {
                clearCurrent();
                return;
            }
        }
        // Without the list the first row comes from one LIMIT 1 query; locatePos() sets its
        // position only when the list is loaded.
        if (fetchFirst({}, {}, false, &id, &row)) {
            setCurrent(id, row, idsValid ? 0 : -1);
            locatePos();
            bof = true;
            eof = false;
        } else {
            clearCurrent();
        }
    }

    bool editing() const { return state == State::Edit || state == State::Insert; }

    // Brings a value given to setValue() (or a master key in insert()) to the column's stored
    // form; null or invalid gives null.
    QVariant convert(int c, const QVariant& value) const
    {
        if (!value.isValid() || value.isNull())
            return {};
        const ColumnInfo& col = cols[c];
        const bool textIn = value.typeId() == QMetaType::QString;
        switch (col.type) {
        case FieldType::Alpha: {
            const QString s = value.toString();
            // Cut to the declared size in CP949 bytes when a size is declared; a size of 0 keeps
            // the whole text.
            return col.size > 0 ? Cp949Truncate(s, col.size) : s;
        }
        case FieldType::Memo:
            return value.toString();
        case FieldType::Number: {
            // Text is trimmed; empty text stores null and text that does not parse throws, so the
            // buffer keeps its old value.
            if (textIn) {
                const QString s = value.toString().trimmed();
                if (s.isEmpty())
                    return {};
                bool ok = false;
                const double d = s.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("'%1' is not a valid floating point value").arg(s));
                return d;
            }
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
            return d;
        }
        case FieldType::Integer: {
            if (textIn) {
                const QString s = value.toString().trimmed();
                if (s.isEmpty())
                    return {};
                bool ok = false;
                const int i = s.toInt(&ok);
                if (!ok)
                    fail(QStringLiteral("'%1' is not a valid integer value").arg(s));
                return i;
            }
            // A floating value is rounded half away from zero: 2.5 becomes 3, -2.5 becomes -3.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                return int(qRound64(value.toDouble()));
            bool ok = false;
            const int i = value.toInt(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
            return i;
        }
        case FieldType::Logical:
            // Stored as 1 or 0, using normalize()'s reading of text and numbers.
            return normalize(value, FieldType::Logical).toBool() ? 1 : 0;
        case FieldType::AutoInc:
            // fail() throws, so an auto-increment field can never be set from here.
            fail(QStringLiteral("Field '%1' cannot be modified").arg(col.name));
        }
        return value;
    }

    // Runs a write as one committed step, or as part of the caller's open transaction.
    template <typename F> void writeStep(F&& f)
    {
        // Outside a transaction the server runs each statement on its own.
        if (db.isServer() && !db.inTransaction()) {
            // Runs as the statement alone, committed by the server on its own; no savepoint is
            // made here.
            f();
            return;
        }
        // Otherwise a savepoint wraps the step, so a failure undoes only this step and leaves the
        // caller's transaction open; on SQLite outside a transaction the savepoint itself opens
        // one and RELEASE commits it.
        db.exec(QStringLiteral("SAVEPOINT dataset_write"));
        try {
            f();
            db.exec(QStringLiteral("RELEASE dataset_write"));
        } catch (...) {
            // Errors while rolling back are swallowed so that the failure of the step is what
            // reaches the caller.
            try {
                db.exec(QStringLiteral("ROLLBACK TO dataset_write"));
                db.exec(QStringLiteral("RELEASE dataset_write"));
            } catch (...) {
            }
            throw;
        }
    }

    // True when a modified column is part of the order, a detail field or the containment field:
    // the row may have moved in the order or left the filter, so post() reloads the key list.
    // Range columns are order columns and are covered by the first test.
    bool touchesOrderOrFilter() const
    {
        for (int i = 0; i < modified.size(); ++i) {
            if (!modified[i])
                continue;
            for (const auto& p : order)
                if (p.column == i)
                    return true;
            for (const auto& f : detailFields)
                if (column(f) == i)
                    return true;
            if (!containsField.isEmpty() && column(containsField) == i)
                return true;
        }
        return false;
    }

    // Also drops the row saved by insert(), so cancel() of an insert must restore it before
    // calling this.
    void resetEditBuffers()
    {
        dirty = false;
        buf.clear();
        modified.clear();
        base.clear();
        changedBeforeEdit = false;
        saved.clear();
        savedId = 0;
        savedStamp = -1;
    }

    // The stored row (fresh, normalized) differs from the row shown while
    // nothing was written on this connection since it was read: another desk
    // changed it. After a write of our own the difference may be ours, and
    // the stored row is taken as what was read.
    bool changedElsewhere(const Row& fresh) const { return fresh != cur && db.writeCount() == curStamp; }

    // "column = value" for every column, nulls equal to nulls.
    QString sameAs(const Row& raw, QVariantList& params) const
    {
        // The caller's list already holds the key for the first mark; the column values follow in
        // column order. raw.value(i) gives a null for a position past the row's end.
        QStringList conds { key + QStringLiteral(" = ?") };
        for (int i = 0; i < int(cols.size()); ++i) {
            conds << quoted(i) + QStringLiteral(" IS NOT DISTINCT FROM ?");
            params << raw.value(i);
        }
        return conds.join(QStringLiteral(" AND "));
    }

    // A post met a row changed or deleted elsewhere. A deleted row keeps the
    // edit pending (nothing to read again; the user may still copy what was
    // typed); a changed one is read again.
    [[noreturn]] void conflict(int hint)
    {
        // Reached only from post() of an edit. A deleted row throws with the state left in Edit
        // and the buffer kept.
        if (state == State::Edit && !fetchRaw(curId))
            throw deleted(QStringLiteral("고친 내용은 저장되지 않았습니다."));
        conflictReread(hint);
    }

    // A Conflict error whose message is the deleted-row text followed by the outcome.
    static DbError deleted(const QString& outcome)
    {
        return DbError(QStringLiteral("다른 자리에서 이 자료를 먼저 삭제했습니다.\r\r") + outcome,
            DbError::Kind::Conflict);
    }

    // Another desk changed or deleted the row first: what this desk had
    // pending is dropped, the row is read again (or the row near it when it
    // is gone) and the conflict is reported.
    [[noreturn]] void conflictReread(int hint)
    {
        // Drops the pending edit, the key list and the cache, and forces the next check to clear
        // again.
        state = State::Browse;
        resetEditBuffers();
        invalidateRows();
        cache.clear();
        cacheVersion = { -1, -1 };
        const std::optional<Row> row = curId != 0 ? fetchById(curId) : std::nullopt;
        // The row stays current only while it still exists and matches the filter; otherwise the
        // row near the hint becomes current.
        if (row && inFilter(curId)) {
            setCurrent(curId, *row, -1);
        } else {
            curId = 0;
            settleNearHint(hint);
        }
        // The signals go out before the throw so views show the state read again when the error is
        // reported.
        Q_EMIT q->stateChanged();
        Q_EMIT q->rowsChanged();
        Q_EMIT q->currentChanged();
        if (!row)
            throw deleted(QStringLiteral("자료를 다시 읽었습니다."));
        throw DbError::conflict();
    }
};

Dataset::Dataset(Database& db, const QString& table, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, db))
{
    // def stays null for a table the schema does not know; the name then comes from
    // Schema::baseName. The object name is the table name, which fail() puts into every message.
    d->def = Schema::table(table);
    d->table = d->def ? d->def->name : Schema::baseName(table);
    setObjectName(d->table);
}

Dataset::~Dataset() = default;

Database& Dataset::database() const
{
    return d->db;
}

QString Dataset::tableName() const
{
    return d->table;
}

const TableDef* Dataset::def() const
{
    return d->def;
}

void Dataset::setIndexName(const QString& index)
{
    // An unknown index throws before anything changes; an empty name clears the order.
    if (!index.isEmpty() && (!d->def || !d->def->index(index)))
        d->fail(QStringLiteral("Index '%1' not found").arg(index));
    if (d->active && d->editing())
        checkBrowseMode();
    d->indexName = index;
    // On a closed dataset only the name is kept; open() builds the order.
    if (!d->active)
        return;
    d->buildOrder();
    d->buildFilter();
    d->invalidateRows();
    // The current row is kept; its position is found again in the new order on next need.
    if (d->curId == 0)
        d->loadFirst();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

QString Dataset::indexName() const
{
    return d->indexName;
}

QString Dataset::orderBySql() const
{
    // The order list without the keyword, key last, for code writing its own query over the same
    // order.
    return d->orderBy(false).mid(QStringLiteral(" ORDER BY ").size());
}

void Dataset::setMaster(Dataset* master, const QStringList& masterFields, const QStringList& detailFields)
{
    // Every connection from the old master to this dataset is removed, the ones made below
    // included.
    if (d->master)
        disconnect(d->master, nullptr, this, nullptr);
    d->master = master;
    d->masterFields = masterFields;
    d->detailFields = detailFields;
    if (master) {
        // force comes from rowsChanged, where the master's rows were reloaded even if its key
        // stayed; otherwise nothing happens while the key is the same.
        auto follow = [this](bool force) {
            const QVariantList key = d->currentMasterKey();
            if (!force && key == d->masterKey)
                return;
            if (d->active && d->editing())
                checkBrowseMode();
            d->masterKey = key;
            if (!d->active)
                return;
            d->buildFilter();
            d->invalidateRows();
            d->loadFirst();
            Q_EMIT rowsChanged();
            Q_EMIT currentChanged();
        };
        connect(master, &Dataset::currentChanged, this, [follow] { follow(false); });
        connect(master, &Dataset::rowsChanged, this, [follow] { follow(true); });
        // Only a change of one of the master fields (letter case ignored) moves the details, for
        // example while the master types its number during an insert.
        connect(master, &Dataset::fieldChanged, this, [this, follow](const QString& field) {
            for (const auto& f : d->masterFields)
                if (f.compare(field, Qt::CaseInsensitive) == 0) {
                    follow(false);
                    return;
                }
        });
        // The master key is cleared and the filter rebuilt from it.
        connect(master, &QObject::destroyed, this, [this] {
            d->masterKey.clear();
            if (d->active) {
                d->buildFilter();
                d->invalidateRows();
                d->loadFirst();
                Q_EMIT rowsChanged();
                Q_EMIT currentChanged();
            }
        });
    }
    // Read even while closed; open() reads it again.
    d->masterKey = d->currentMasterKey();
    if (d->active) {
        d->buildFilter();
        d->invalidateRows();
        d->loadFirst();
        Q_EMIT rowsChanged();
        Q_EMIT currentChanged();
    }
}

Dataset* Dataset::master() const
{
    return d->master;
}

void Dataset::setRange(const QVariantList& low, const QVariantList& high)
{
    if (d->active && d->editing())
        checkBrowseMode();
    // Bounds are matched to the order's components by position; the range stays on until
    // cancelRange(), also across setIndexName().
    d->rangeLow = low;
    d->rangeHigh = high;
    d->hasRange = true;
    if (!d->active)
        return;
    d->buildFilter();
    d->invalidateRows();
    d->loadFirst();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::setContainsFilter(const QString& field, const QString& text)
{
    if (d->active && d->editing())
        checkBrowseMode();
    if (field.isEmpty()) {
        d->containsField.clear();
        d->containsPattern.clear();
    } else {
        // The column is checked only while open; on a closed dataset a missing field throws later
        // from open() through buildFilter().
        if (d->active)
            d->requireColumn(field);
        d->containsField = field;
        d->containsPattern = Database::containsPattern(text);
    }
    if (!d->active)
        return;
    d->buildFilter();
    d->invalidateRows();
    // A containment test cannot use an index: read the matching row ids in
    // one pass, which also gives the count.
    if (!d->containsField.isEmpty())
        d->ensureIds();
    d->loadFirst();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::cancelRange()
{
    // Without a range nothing happens, not even leaving edit mode.
    if (!d->hasRange)
        return;
    if (d->active && d->editing())
        checkBrowseMode();
    d->hasRange = false;
    d->rangeLow.clear();
    d->rangeHigh.clear();
    if (!d->active)
        return;
    d->buildFilter();
    d->invalidateRows();
    // The current row is kept; only with none is the first row loaded.
    if (d->curId == 0)
        d->loadFirst();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::open()
{
    if (d->active)
        return;
    // The order of steps matters: columns before the order, the order before the filter, the
    // master key before the filter.
    d->loadColumns();
    d->buildOrder();
    d->masterKey = d->currentMasterKey();
    d->buildFilter();
    d->invalidateRows();
    d->cache.clear();
    d->cacheVersion = { -1, -1 };
    d->resetEditBuffers();
    d->active = true;
    d->state = State::Browse;
    // A failure while reading the first row leaves the dataset closed again and rethrows.
    try {
        if (!d->containsField.isEmpty())
            d->ensureIds();
        d->loadFirst();
    } catch (...) {
        d->active = false;
        d->state = State::Inactive;
        throw;
    }
    Q_EMIT stateChanged();
    Q_EMIT afterOpen();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::close()
{
    if (!d->active)
        return;
    // Emitted while still active so listeners can read the last values; a pending edit is then
    // discarded, not posted.
    Q_EMIT beforeClose();
    d->active = false;
    d->state = State::Inactive;
    d->resetEditBuffers();
    d->invalidateRows();
    d->cache.clear();
    d->byIdQuery.reset();
    d->curId = 0;
    d->cur.clear();
    d->eof = d->bof = true;
    Q_EMIT stateChanged();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

bool Dataset::isActive() const
{
    return d->active;
}

void Dataset::refresh()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // The position to settle near when the current row is gone after the reread.
    const int hint = d->pos >= 0 ? d->pos : d->posHint;
    d->masterKey = d->master ? d->currentMasterKey() : QVariantList();
    d->buildFilter();
    d->invalidateRows();
    d->cache.clear();
    if (d->curId != 0) {
        // The current row stays only while it still exists and matches the rebuilt filter.
        std::optional<Row> row = d->inFilter(d->curId) ? d->fetchById(d->curId) : std::nullopt;
        if (row)
            d->setCurrent(d->curId, *row, -1);
        else
            d->settleNearHint(hint);
    } else {
        d->loadFirst();
    }
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::first()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // With the key list loaded, position 0 is used, skipping rows deleted since; eof is true only
    // when nothing was found.
    if (d->idsValid) {
        if (!d->moveToPos(0, 1))
            d->clearCurrent();
        d->bof = true;
        d->eof = d->curId == 0;
    } else {
        d->loadFirst();
    }
    Q_EMIT currentChanged();
}

void Dataset::last()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    bool found = false;
    // eof is set in both cases, bof only when no row was found.
    if (d->idsValid) {
        found = d->moveToPos(int(d->ids.size()) - 1, -1);
    } else {
        qint64 id = 0;
        Row row;
        found = d->fetchFirst({}, {}, true, &id, &row);
        if (found)
            d->setCurrent(id, row, -1);
    }
    if (!found)
        d->clearCurrent();
    d->eof = true;
    d->bof = !found;
    Q_EMIT currentChanged();
}

void Dataset::next()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // Without a current row nothing moves and no signal is sent.
    if (d->curId == 0) {
        d->eof = true;
        return;
    }
    // Loads the key list when needed; -1 means the current row left the order or filter.
    int p = d->currentPos();
    if (p < 0) {
        // The current row is no longer part of the order: start over.
        first();
        return;
    }
    // At the last row eof is set and the current row stays, without currentChanged.
    if (p + 1 >= int(d->ids.size()) || !d->moveToPos(p + 1, 1)) {
        d->eof = true;
        d->bof = false;
        return;
    }
    d->eof = d->bof = false;
    Q_EMIT currentChanged();
}

void Dataset::prior()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    if (d->curId == 0) {
        d->bof = true;
        return;
    }
    int p = d->currentPos();
    if (p < 0) {
        first();
        return;
    }
    // At the first row bof is set and the current row stays, without currentChanged.
    if (p == 0 || !d->moveToPos(p - 1, -1)) {
        d->bof = true;
        d->eof = false;
        return;
    }
    d->eof = d->bof = false;
    Q_EMIT currentChanged();
}

bool Dataset::eof() const
{
    // Also true when closed or without a current row, whatever the flags say.
    return !d->active || d->eof || d->curId == 0;
}

bool Dataset::bof() const
{
    return !d->active || d->bof || d->curId == 0;
}

bool Dataset::isEmpty() const
{
    return !d->active || d->curId == 0;
}

int Dataset::recordCount() const
{
    if (!d->active)
        return 0;
    // The loaded key list gives the count; otherwise one count(*) under the filter, kept until
    // invalidateRows().
    if (d->idsValid)
        return int(d->ids.size());
    if (d->countCache < 0) {
        const QString sql
            = QStringLiteral("SELECT count(*) FROM %1%2").arg(Database::quote(d->table), d->where({}));
        d->countCache = d->db.scalar(sql, d->filterParams).toLongLong();
    }
    return int(d->countCache);
}

int Dataset::recNo() const
{
    // -1 while inserting, and when the current row is not in the list.
    if (!d->active || d->state == State::Insert)
        return -1;
    return d->currentPos();
}

void Dataset::setRecNo(int row)
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    d->ensureIds();
    // A position outside the list is ignored.
    if (row < 0 || row >= int(d->ids.size()))
        return;
    if (row == d->currentPos())
        return;
    // When the row at that position was deleted, the next existing row after it is taken, else the
    // one before.
    if (d->moveToPos(row, 1) || d->moveToPos(row, -1)) {
        d->eof = d->bof = false;
        Q_EMIT currentChanged();
    }
}

qint64 Dataset::rowId() const
{
    return d->active ? d->curId : 0;
}

bool Dataset::gotoRowId(qint64 id)
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // Non-positive keys and rows outside the filter are refused without moving.
    if (id <= 0 || !d->inFilter(id))
        return false;
    const std::optional<Row> row = d->fetchById(id);
    if (!row)
        return false;
    d->setCurrent(id, *row, -1);
    d->locatePos();
    d->eof = d->bof = false;
    Q_EMIT currentChanged();
    return true;
}

bool Dataset::findKey(const QVariantList& values)
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // The values match the leading components of the order; fewer values search by prefix, each
    // compared with its component's folding.
    if (values.size() > int(d->order.size()))
        d->fail(QStringLiteral("Too many key values for the index"));
    QStringList conds;
    QVariantList params;
    for (int i = 0; i < values.size(); ++i)
        conds << d->eqCond(d->order[i], values.at(i), params);
    qint64 id = 0;
    Row row;
    // No match returns false and leaves the current row as it was.
    if (!d->fetchFirst(conds.join(QStringLiteral(" AND ")), params, false, &id, &row))
        return false;
    d->setCurrent(id, row, -1);
    d->locatePos();
    d->eof = d->bof = false;
    Q_EMIT currentChanged();
    return true;
}

void Dataset::findNearest(const QVariantList& values)
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // Example with order (name, date) and values (A, D): step 2 asks for name = A and date >= D,
    // step 1 for name > A; the first hit wins. With no hit the last row becomes current; with no
    // usable values, the first.
    const int k = std::min(int(values.size()), int(d->order.size()));
    // The first row at or after the key is the first match of these steps, each
    // an equal prefix and one bound on the next component (index friendly).
    for (int step = k; step >= 1; --step) {
        QStringList conds;
        QVariantList params;
        for (int i = 0; i < step - 1; ++i)
            conds << d->eqCond(d->order[i], values.at(i), params);
        conds << d->afterCond(d->order[step - 1], values.at(step - 1), step == k, params);
        qint64 id = 0;
        Row row;
        if (d->fetchFirst(conds.join(QStringLiteral(" AND ")), params, false, &id, &row)) {
            d->setCurrent(id, row, -1);
            d->locatePos();
            d->eof = d->bof = false;
            Q_EMIT currentChanged();
            return;
        }
    }
    if (k == 0) {
        first();
        return;
    }
    last();
}

bool Dataset::locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // Field names are separated by ";", trimmed, with empty parts dropped; the count must match
    // the values.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        d->fail(QStringLiteral("Locate: %1 fields but %2 values").arg(names.size()).arg(values.size()));
    QStringList conds;
    QVariantList params;
    for (int i = 0; i < names.size(); ++i) {
        const int c = d->requireColumn(names.at(i).trimmed());
        const QVariant& v = values.at(i);
        const bool text = isText(d->cols[c].type);
        const QString col = d->quoted(c);
        // A null value, or empty text in a whole-value search, matches a null or an empty text
        // column; a non-text column matches only null.
        if (v.isNull() || (text && v.toString().isEmpty() && !options.partialKey)) {
            conds << (text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                           : col + QStringLiteral(" IS NULL"));
            continue;
        }
        // Letter case is ignored only for text columns and only when asked.
        const bool nocase = options.caseInsensitive && text;
        // A prefix search compares the first s.size() characters; an empty prefix puts no
        // condition on that field.
        if (options.partialKey && text) {
            const QString s = v.toString();
            if (s.isEmpty())
                continue;
            conds << d->db.equalsCondition(QStringLiteral("substr(%1, 1, ?)").arg(col), nocase);
            params << s.size() << s;
        } else {
            conds << d->db.equalsCondition(col, nocase);
            params << v;
        }
    }
    qint64 id = 0;
    Row row;
    // The first match in the current order within the filter; no match leaves the current row as
    // it was.
    if (!d->fetchFirst(conds.join(QStringLiteral(" AND ")), params, false, &id, &row))
        return false;
    d->setCurrent(id, row, -1);
    d->locatePos();
    d->eof = d->bof = false;
    Q_EMIT currentChanged();
    return true;
}

bool Dataset::locate(const QString& fields, const QVariantList& values)
{
    return locate(fields, values, LocateOptions());
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const auto& c : d->cols)
        out << c.name;
    return out;
}

bool Dataset::hasField(const QString& field) const
{
    return d->column(field) >= 0;
}

int Dataset::fieldCount() const
{
    return int(d->cols.size());
}

int Dataset::fieldIndex(const QString& field) const
{
    return d->column(field);
}

FieldType Dataset::fieldType(const QString& field) const
{
    // An unknown field throws, as in fieldSize().
    return d->cols[d->requireColumn(field)].type;
}

int Dataset::fieldSize(const QString& field) const
{
    return d->cols[d->requireColumn(field)].size;
}

const FieldDef* Dataset::fieldDef(const QString& field) const
{
    return d->def ? d->def->field(field) : nullptr;
}

QVariant Dataset::value(const QString& field) const
{
    const int c = d->requireColumn(field);
    // While editing or inserting the buffer is read; an index past the row (for example after
    // close()) gives null.
    const Row& r = d->editing() ? d->buf : d->cur;
    return c < r.size() ? r[c] : QVariant();
}

bool Dataset::isNull(const QString& field) const
{
    return value(field).isNull();
}

QString Dataset::asString(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    switch (fieldType(field)) {
    case FieldType::Number:
        // A number uses FormatNumber with an empty format; a logical gives "True" or "False".
        return FormatNumber(v.toDouble(), QString());
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

double Dataset::asFloat(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    bool ok = false;
    // Null and text that does not parse give 0.
    const double x
        = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? x : 0;
}

int Dataset::asInteger(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    // A floating value is rounded; text that is no integer is read as a number and rounded, so
    // "3.7" gives 4, and anything else gives 0.
    if (v.typeId() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    bool ok = false;
    const int x = v.toInt(&ok);
    if (ok)
        return x;
    const double f = v.toString().trimmed().toDouble(&ok);
    return ok ? int(qRound64(f)) : 0;
}

bool Dataset::asBoolean(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() ? false : normalize(v, FieldType::Logical).toBool();
}

QString Dataset::displayText(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    const FieldType t = fieldType(field);
    // Numeric fields use the display format of the field's schema definition, or an empty format
    // without one.
    if (isNumeric(t)) {
        const FieldDef* f = fieldDef(field);
        return FormatNumber(v.toDouble(), f ? f->displayFormat : QString());
    }
    return asString(field);
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    d->checkActive();
    if (!d->editing())
        d->fail(QStringLiteral("Dataset not in edit or insert mode"));
    const int c = d->requireColumn(field);
    // A conversion that fails throws before the buffer, the modified mark or the dirty flag
    // change.
    d->buf[c] = d->convert(c, value);
    d->modified[c] = true;
    d->dirty = true;
    // Carries the physical column name; a detail dataset follows through its master connection.
    Q_EMIT fieldChanged(d->cols[c].name);
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (!d->active || row < 0 || fieldIndex < 0 || fieldIndex >= int(d->cols.size()))
        return {};
    d->ensureIds();
    if (row >= int(d->ids.size()))
        return {};
    const qint64 id = d->ids[row];
    // The current row is served from cur or the edit buffer, except while inserting, when the
    // buffer is a new row that is not in the list.
    if (id == d->curId && d->state != State::Insert)
        return d->editing() ? d->buf[fieldIndex] : d->cur[fieldIndex];
    d->checkCache(); // a statement may have changed remembered rows
    auto it = d->cache.constFind(id);
    if (it == d->cache.constEnd()) {
        // A cache miss fetches a window around the position; a deleted row gives null.
        const std::optional<Row> r = d->rowAtPos(row, 0);
        return r ? r->at(fieldIndex) : QVariant();
    }
    return it->at(fieldIndex);
}

Dataset::State Dataset::state() const
{
    return d->state;
}

bool Dataset::isModified() const
{
    return d->editing() && d->dirty;
}

void Dataset::edit()
{
    d->checkActive();
    if (d->editing())
        return;
    // Editing without a current row starts an insert instead.
    if (d->curId == 0) {
        insert();
        return;
    }
    // Edit what is stored now, not what was read earlier; the post checks
    // that the row is still stored so.
    if (std::optional<Row> raw = d->fetchRaw(d->curId)) {
        const Row fresh = d->normalized(*raw);
        // Set when another desk changed the row since it was shown; post() then reports the
        // conflict without writing.
        d->changedBeforeEdit = d->changedElsewhere(fresh);
        d->cur = fresh;
        d->curStamp = d->db.writeCount();
        d->base = std::move(*raw);
    } else {
        // base stays empty; the next post() reports the conflict.
        d->changedBeforeEdit = true; // deleted on another desk
        d->base.clear();
    }
    d->buf = d->cur;
    d->modified = QVector<bool>(int(d->cols.size()), false);
    d->state = State::Edit;
    Q_EMIT stateChanged();
}

void Dataset::insert()
{
    d->checkActive();
    if (d->editing())
        checkBrowseMode();
    // Keeps the current row so cancel() can return to it.
    d->savedId = d->curId;
    d->saved = d->cur;
    d->savedStamp = d->curStamp;
    d->buf = Row(int(d->cols.size()));
    d->modified = QVector<bool>(int(d->cols.size()), false);
    // A new detail row belongs to the current master row.
    if (d->master) {
        for (int i = 0; i < d->detailFields.size() && i < d->masterKey.size(); ++i) {
            const int c = d->column(d->detailFields.at(i));
            // The master's key columns are prefilled and marked modified so post() writes them
            // untouched; dirty stays false, so checkBrowseMode() drops an insert nobody typed
            // into.
            if (c >= 0 && !d->masterKey.at(i).isNull()) {
                d->buf[c] = d->convert(c, d->masterKey.at(i));
                d->modified[c] = true;
            }
        }
    }
    d->state = State::Insert;
    Q_EMIT stateChanged();
    // currentChanged goes out because value() now reads the empty buffer.
    Q_EMIT currentChanged();
}

void Dataset::append()
{
    insert();
}

void Dataset::post()
{
    d->checkActive();
    if (!d->editing())
        return;
    const bool inserting = d->state == State::Insert;
    QStringList names;
    QVariantList params;
    for (int i = 0; i < d->modified.size(); ++i) {
        // Auto-increment columns are never written; the engine numbers new rows.
        if (!d->modified[i] || d->cols[i].type == FieldType::AutoInc)
            continue;
        names << d->quoted(i);
        params << d->buf[i];
    }
    // An edit with no modified column returns to browsing without writing.
    if (!inserting && names.isEmpty()) {
        // Nothing changed.
        d->state = State::Browse;
        d->resetEditBuffers();
        Q_EMIT stateChanged();
        return;
    }
    const QString table = Database::quote(d->table);
    qint64 id = d->curId;
    const int hint = d->pos >= 0 ? d->pos : d->posHint;
    // The row was changed or deleted before the edit began: conflict() throws before anything is
    // written.
    if (!inserting && d->changedBeforeEdit)
        d->conflict(hint);
    d->checkCache(); // only our own write may happen between this check and the next
    bool conflict = false;
    d->writeStep([&] {
        if (inserting) {
            QString sql;
            if (names.isEmpty()) {
                // An insert with no modified column writes a row of defaults.
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
            } else {
                QStringList marks;
                for (int i = 0; i < names.size(); ++i)
                    marks << QStringLiteral("?");
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            id = d->db.insertReturningKey(d->table, sql, params);
        } else {
            QStringList sets;
            for (const auto& n : names)
                sets << n + QStringLiteral(" = ?");
            // Only over the row as it was read: none changed means another
            // desk changed or deleted it since.
            QVariantList where { id };
            // The values bound are the SET values, then the key, then the row as read when the
            // edit began; no row changed means another desk got there first.
            const QString same = d->sameAs(d->base, where);
            const QSqlQuery query = d->db.exec(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), same),
                params + where);
            conflict = query.numRowsAffected() == 0;
        }
    });
    // The step has ended without error, so nothing was written; conflict() throws.
    if (conflict)
        d->conflict(hint);

    const bool reorder = inserting || d->touchesOrderOrFilter();
    d->state = State::Browse;
    d->resetEditBuffers();
    // Only the written row leaves the cache; setting the version keeps the other cached rows.
    d->cache.remove(id);
    d->cacheVersion = d->dataVersion(); // our own write leaves the other cached rows valid

    // The stored row is read back, so defaults and the engine's auto number show.
    const std::optional<Row> row = d->fetchById(id);
    if (reorder) {
        d->invalidateRows();
        // A written row outside the filter gives way to the row near its old position.
        if (row && d->inFilter(id)) {
            d->setCurrent(id, *row, -1);
        } else {
            d->curId = 0;
            d->settleNearHint(hint);
        }
    } else if (row) {
        // An unchanged order keeps the row at its known position.
        d->setCurrent(id, *row, d->pos);
    }
    d->eof = d->bof = false;
    Q_EMIT stateChanged();
    Q_EMIT afterPost();
    if (reorder)
        Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}

void Dataset::checkBrowseMode()
{
    // A change is kept when leaving the row; a row nobody wrote into is dropped.
    if (d->dirty)
        post();
    else
        cancel();
}

void Dataset::cancel()
{
    if (!d->active || !d->editing())
        return;
    // Cancelling an insert returns to the row that was current before; an edit keeps the row read
    // again by edit().
    if (d->state == State::Insert) {
        d->curId = d->savedId;
        d->cur = d->saved;
        d->curStamp = d->savedStamp;
        d->locatePos();
    }
    d->state = State::Browse;
    d->resetEditBuffers();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Dataset::remove()
{
    d->checkActive();
    // Removing while inserting only drops the new row; while editing, the edit is discarded first.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    // Without a current row there is nothing to delete, which throws.
    if (d->curId == 0)
        d->fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const qint64 id = d->curId;
    const int p = d->currentPos();
    // Only the row as this desk read it is deleted (or as stored now, when
    // this connection wrote since).
    const std::optional<Row> raw = d->fetchRaw(id);
    // A row gone, or changed by another desk since it was shown, deletes nothing and is reported
    // after the reread.
    bool conflict = !raw || d->changedElsewhere(d->normalized(*raw));
    d->checkCache();
    if (!conflict) {
        d->writeStep([&] {
            QVariantList where { id };
            // The delete matches the whole stored row, so a change by another desk in between
            // deletes nothing.
            const QString same = d->sameAs(*raw, where);
            conflict
                = d->db.execAffected(
                      QStringLiteral("DELETE FROM %1 WHERE %2").arg(Database::quote(d->table), same), where)
                == 0;
        });
    }
    if (conflict)
        d->conflictReread(p >= 0 ? p : d->posHint);
    d->cache.remove(id);
    d->cacheVersion = d->dataVersion();
    // The key leaves the loaded list in place without reading it again; the row that followed
    // takes its position: deleting position 2 of 5 makes the old position 3 current at 2.
    if (p >= 0) {
        d->ids.erase(d->ids.begin() + p);
        d->countCache = qint64(d->ids.size());
    } else {
        d->invalidateRows();
    }
    d->curId = 0;
    d->settleNearHint(p >= 0 ? p : d->posHint);
    Q_EMIT afterDelete();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
}
