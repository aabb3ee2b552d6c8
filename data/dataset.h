#pragma once
// The dataset layer: one table seen through a cursor with a current row, in the
// order of a named index, optionally limited to the rows of the current master
// row (master-detail) or to a key range. Rows are fetched on demand, so opening
// a dataset over millions of rows costs the same as over none.
//
// Editing follows browse -> edit/insert -> post/cancel. A post or delete is
// committed and on disk when it returns (inside an open Transaction it becomes
// part of that unit of work). Moving to another row posts a pending change
// (cancels it when nothing was set). Errors are thrown as DbError with the
// engine's message.
//
// The order of the rows is taken once and kept until the dataset itself adds,
// removes or re-reads rows; rows changed through SQL statements show their new
// values when they become current, rows added or deleted that way appear or
// vanish after refresh().

#include "data/database.h"

#include <QObject>
#include <QVariant>
#include <memory>

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct LocateOptions {
        bool caseInsensitive = false;
        bool partialKey = false; // text values match as prefixes
    };

    // `table` is a table or file name of the schema ("GoMast", "Sangmast.db").
    Dataset(Database& db, const QString& table, QObject* parent = nullptr);
    ~Dataset() override;

    Database& database() const;
    QString tableName() const; // schema spelling, e.g. "GoMast"
    const TableDef* def() const;

    // Order: "" is the primary order. Changing it keeps the current row.
    void setIndexName(const QString& index);
    QString indexName() const;
    // The ORDER BY terms of the current order, as the index has them (collation,
    // direction) with rowid last: a statement that wants rows in this dataset's
    // order walks the same index. Valid once the dataset is open.
    QString orderBySql() const;

    // Master-detail: only rows whose detailFields equal masterFields of the
    // master's current row; follows every move of the master. The dataset's
    // index must begin with the detail fields.
    void setMaster(Dataset* master, const QStringList& masterFields, const QStringList& detailFields);
    Dataset* master() const;
    // Key range on the leading fields of the current index (inclusive): each
    // given field lies between its low and high value, low first in index order
    // (the larger value for a descending field); a null bound is open.
    void setRange(const QVariantList& low, const QVariantList& high);
    void cancelRange();
    // Only rows whose field contains the text (letters compared as the
    // database's LIKE does: ASCII case-insensitive). The text is a bound
    // parameter taken literally (% and _ match themselves). An empty field
    // name removes the filter. The current row moves to the first row.
    void setContainsFilter(const QString& field, const QString& text);

    void open();
    void close();
    bool isActive() const;
    // Re-reads the rows; the current row stays current when it still exists.
    void refresh();

    // Navigation in index order.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const; // true after last(), after next() on the last row, or when empty
    bool bof() const; // true after open(), first(), prior() on the first row, or when empty
    bool isEmpty() const;
    int recordCount() const; // rows in the current order and range
    int recNo() const; // 0-based position of the current row, -1 when empty
    void setRecNo(int row); // moves to a 0-based position
    qint64 rowId() const; // identity of the current row, 0 when none
    bool gotoRowId(qint64 id);

    // Look-ups in the current index order.
    bool findKey(const QVariantList& values); // exact match on the leading index fields
    // First row at or after the values; the last row when there is none.
    void findNearest(const QVariantList& values);
    // Any fields, separated by ';'; the first matching row in index order.
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options);
    bool locate(const QString& fields, const QVariantList& values); // exact, case-sensitive

    // Fields of the current row (of the edit buffer while editing). Field names
    // are case-insensitive; an unknown field throws DbError.
    QStringList fieldNames() const; // physical order
    bool hasField(const QString& field) const;
    int fieldCount() const;
    int fieldIndex(const QString& field) const; // physical position, -1 when absent
    FieldType fieldType(const QString& field) const;
    int fieldSize(const QString& field) const; // Alpha: CP949 bytes of the column
    const FieldDef* fieldDef(const QString& field) const; // declaration; null when undeclared
    bool isNull(const QString& field) const;
    QVariant value(const QString& field) const; // null when the field is empty
    QString asString(const QString& field) const;
    double asFloat(const QString& field) const;
    int asInteger(const QString& field) const;
    bool asBoolean(const QString& field) const;
    // The value as a grid shows it: numbers through the field's display format.
    QString displayText(const QString& field) const;
    // Only in Edit or Insert state; text is cut to the field's size (CP949 bytes),
    // a null QVariant clears the field (empty text is stored as empty text).
    // Numbers accept numeric text; an auto-increment field is read-only.
    void setValue(const QString& field, const QVariant& value);

    // For item models: the value of a field at a 0-based position without moving
    // the current row (the edit buffer for the current row while editing).
    QVariant valueAt(int row, int fieldIndex) const;

    // Editing.
    State state() const;
    void edit();
    void insert(); // a detail row starts with its master's key values
    void append(); // same as insert: rows take their place from the index order
    void post();
    void cancel();
    void remove(); // deletes the current row; the next row becomes current
    bool isModified() const; // a field was set since edit()/insert()

Q_SIGNALS:
    void currentChanged(); // another row became current, or its values changed
    void fieldChanged(const QString& field); // setValue() changed the edit buffer
    void rowsChanged(); // rows were added, removed or re-read: views reload
    void stateChanged();
    void afterPost();
    void afterDelete();
    void afterOpen();
    void beforeClose();

private:
    void checkBrowseMode();
    struct Private;
    std::unique_ptr<Private> d;
};
