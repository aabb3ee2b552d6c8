#pragma once
// The table declarations: the one place where every table of the data folder is
// defined (names, fields in physical order, types, sizes, grid captions, display
// formats and indexes). Bootstrap, upgrades, the dataset layer and grid columns
// all read these declarations.

#include <QString>
#include <QStringList>
#include <vector>

enum class FieldType {
    Alpha,    // text of at most `size` CP949 bytes, longer values are cut
    Number,   // 8-byte floating point
    Integer,  // 32-bit signed integer
    AutoInc,  // auto-increment key assigned on insert, read-only
    Logical,  // true/false
    Memo,     // free text of any length
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0;            // Alpha: maximum length in CP949 bytes; Memo: 10
    QString caption;         // grid column title, empty when the data module gives none
    bool hidden = false;     // field object exists but is not a grid column
    QString displayFormat;   // e.g. ",0.;-,0." for money columns
};

struct IndexComponent {
    QString field;
    bool descending = false;
};

struct IndexDef {
    QString name;            // empty for the unnamed primary index
    std::vector<IndexComponent> components;
    bool primary = false;    // primary, unique
    bool caseInsensitive = false;
    QStringList fieldNames() const;
};

struct TableDef {
    QString name;            // logical table name, e.g. "GoMast"
    QString fileName;        // the historical file name, e.g. "Gomast.DB"
    QString dmName;          // data-module dataset, e.g. "DbGomast"; empty when none
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;

    const FieldDef* field(const QString& name) const;     // case-insensitive
    const IndexDef* index(const QString& name) const;     // case-insensitive; "" = primary
    const IndexDef* primaryIndex() const;
    const FieldDef* autoIncField() const;
};

namespace Schema {

// All 26 tables in declaration order.
const std::vector<TableDef>& tables();
// Table names in the order start-up creates them.
const QStringList& creationOrder();
// Case-insensitive look-up by table name or by file name ("Gomast.DB", "inout.db").
const TableDef* table(const QString& nameOrFile);
// The table name without extension for a file name such as "Sangmast.db".
QString baseName(const QString& nameOrFile);
// Paradox-style type text: "A20", "N", "I", "+", "L", "M(10)".
QString typeText(const FieldDef& f);

// The schema version written after every start-up.
constexpr int CurrentVersion = 340;

}  // namespace Schema
