/*
 * Copies one database into another table by table. tableOrder() gives the order to copy in,
 * totalRows() tells whether the target holds anything, and dropAllTables() empties it. copyTable()
 * then rebuilds each table from the source's stored columns and streams its rows through one
 * BulkInsert batch. Indexes are built and the auto-increment counter is raised only after the rows
 * are in.
 */
#include "data/copydb.h"

#include "data/bulkinsert.h"
#include "data/schema.h"

#include <QSqlQuery>
#include <limits>

namespace DatabaseCopy {

QStringList tableOrder(const Database& from)
{
    QStringList present = from.tableNames();
    QStringList out;
    for (const QString& declared : Schema::creationOrder()) {
        for (int i = 0; i < present.size(); ++i) {
            if (present.at(i).compare(declared, Qt::CaseInsensitive) == 0) {
                // takeAt removes the match, so a table cannot appear twice. With present [b,
                // GoMast, a] and declared [GoMast], out is [GoMast] and [a, b] follows.
                out << present.takeAt(i);
                break;
            }
        }
    }
    // What is left is the undeclared tables, sorted case-insensitively and appended after the
    // declared ones.
    present.sort(Qt::CaseInsensitive);
    return out + present;
}

qint64 totalRows(const Database& db)
{
    qint64 rows = 0;
    for (const QString& table : db.tableNames())
        rows += db.rowCount(table);
    return rows;
}

void dropAllTables(Database& db)
{
    // One transaction for all drops: a failure part way leaves every table in place.
    Transaction tx(db);
    for (const QString& table : db.tableNames())
        db.dropTable(table);
    tx.commit();
}

qint64 copyTable(
    const Database& from, Database& to, const QString& table, const std::function<void(qint64)>& progress)
{
    const std::vector<ColumnInfo> cols = from.columns(table);
    // A table without columns is taken as absent on both engines.
    if (cols.empty())
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    // The fields as the source stores them; the declared indexes over them.
    const TableDef* declared = Schema::table(table);
    TableDef def;
    def.name = table;
    QStringList names;
    QString autoInc;
    for (const ColumnInfo& c : cols) {
        FieldDef f;
        f.name = c.name;
        f.type = c.type;
        f.size = c.size;
        def.fields.push_back(f);
        names << Database::quote(c.name);
        if (c.type == FieldType::AutoInc)
            autoInc = c.name;
    }
    // A declared index is kept only when every one of its fields exists in the source, so an older
    // table with fewer fields still copies.
    if (declared)
        for (const IndexDef& idx : declared->indexes) {
            bool complete = true;
            for (const IndexComponent& comp : idx.components)
                complete = complete && def.field(comp.field);
            if (complete)
                def.indexes.push_back(idx);
        }

    to.createTable(def);
    QStringList fields;
    for (const ColumnInfo& c : cols)
        fields << c.name;
    // One batch: the table's rows are committed together or not at all.
    BulkInsert insert(to, table, fields, std::numeric_limits<int>::max());
    {
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(names.join(QStringLiteral(", ")), Database::quote(table));
        // Rows go in key order, so on the server the key-following trigger sees the numbers rise
        // batch by batch.
        if (!autoInc.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + Database::quote(autoInc);
        QSqlQuery rows = from.exec(sql);
        QVariantList values;
        while (Database::next(rows)) {
            values.clear();
            for (int i = 0; i < int(cols.size()); ++i)
                values << rows.value(i);
            insert.add(values);
            // Progress is reported at every 10000th row, never for a table with fewer rows.
            if (progress && insert.count() % 10000 == 0)
                progress(insert.count());
        }
    }
    insert.finish();
    // Indexes are built after the load, so inserts do not maintain them row by row.
    for (const IndexDef& idx : def.indexes)
        to.createIndex(def, idx);
    // Takes the larger of the source's highest key and its counter, so numbers freed by deleted
    // rows are not given out again in the target.
    if (!autoInc.isEmpty())
        to.raiseAutoInc(table, autoInc, from.autoIncHighWater(table, autoInc));
    return insert.count();
}

} // namespace DatabaseCopy
