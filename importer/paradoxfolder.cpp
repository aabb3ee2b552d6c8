/*
 * Turns the declared schema into Paradox tables. ParadoxFields maps each field definition to a
 * writer field, ParadoxCell converts one stored value into the cell the writer takes, and
 * WriteParadoxTable and ExportToParadox feed rows through a paradox::TableWriter that is closed at
 * the end. A memo field anywhere in a table makes the writer also produce a .MB file named after
 * the table file's base name. ExportToParadox reads each table with one SELECT in declared field
 * order, so cell i always belongs to field i.
 */
#include "importer/paradoxfolder.h"

#include "common/textutil.h"

#include <QDir>
#include <QSqlQuery>

using paradox::Cell;
using paradox::WriteField;

// Only Alpha and Memo set a size; every other type keeps the WriteField's default size.
std::vector<WriteField> ParadoxFields(const TableDef& def)
{
    std::vector<WriteField> out;
    for (const FieldDef& f : def.fields) {
        WriteField w;
        w.name = f.name.toStdString();
        switch (f.type) {
        case FieldType::Alpha:
            w.type = 'A';
            w.size = f.size;
            break;
        case FieldType::Number:
            w.type = 'N';
            break;
        case FieldType::Integer:
            w.type = 'I';
            break;
        case FieldType::AutoInc:
            w.type = '+';
            break;
        case FieldType::Logical:
            w.type = 'L';
            break;
        case FieldType::Memo:
            w.type = 'M';
            // A memo field is always written with size 10, whatever size the schema declares for
            // it.
            w.size = 10;
            break;
        }
        out.push_back(w);
    }
    return out;
}

Cell ParadoxCell(const FieldDef& f, const QVariant& value)
{
    // A null value gives an empty cell for every type, before its type is looked at.
    if (value.isNull())
        return Cell {};
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo: {
        const QString text = value.toString();
        // Empty text is written as an empty cell, the same as null.
        if (text.isEmpty())
            return Cell {};
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        // Pure ASCII text is written byte for byte when it fits, and a memo always fits. Any other
        // text goes through CP949, and only Alpha text is cut to the field size by Cp949Truncate;
        // ASCII Alpha text longer than the size also takes that path.
        if (ascii && (f.type == FieldType::Memo || text.size() <= f.size))
            return text.toLatin1().toStdString();
        return ToCp949(f.type == FieldType::Alpha ? Cp949Truncate(text, f.size) : text).toStdString();
    }
    case FieldType::Number:
        return value.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return static_cast<int64_t>(value.toLongLong());
    case FieldType::Logical:
        return value.toBool();
    }
    // Reached only when f.type holds a value outside the cases listed above.
    return Cell {};
}

void WriteParadoxTable(const QString& dir, const QString& fileName, const std::vector<WriteField>& fields,
    const std::vector<std::vector<Cell>>& rows, int blockKb)
{
    paradox::WriteOptions o;
    o.blockKb = blockKb;
    // The table is sized for its rows plus 16 spare records: 100 rows give a capacity of 116.
    o.capacity = static_cast<int64_t>(rows.size()) + 16;
    for (const WriteField& f : fields) {
        // Without a dot lastIndexOf gives -1 and left(-1) keeps the whole name, so "MEMBERS" gets
        // "MEMBERS.MB".
        if (f.type == 'M')
            o.mbPath = QDir(dir).filePath(fileName.left(fileName.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".MB"))
                           .toStdString();
    }
    paradox::TableWriter w(QDir(dir).filePath(fileName).toStdString(), fields, o);
    for (const auto& row : rows)
        w.add(row);
    w.close();
}

void ExportToParadox(const Database& db, const QString& dir, bool all, const std::function<void(const QString&)>& progress)
{
    for (const TableDef& def : Schema::tables()) {
        if (!db.tableExists(def.name))
            continue;
        const qint64 count = db.rowCount(def.name);
        // A table that does not exist in the database is always skipped; an empty one only when
        // `all` is false.
        if (count == 0 && !all)
            continue;
        if (progress)
            progress(def.name);
        const std::vector<WriteField> fields = ParadoxFields(def);
        QStringList names;
        for (const FieldDef& f : def.fields)
            names << Database::quote(f.name);
        paradox::WriteOptions o;
        o.capacity = count + 16;
        const QString base = def.fileName.left(def.fileName.lastIndexOf(QLatin1Char('.')));
        for (const WriteField& f : fields) {
            if (f.type == 'M')
                o.mbPath = QDir(dir).filePath(base + QStringLiteral(".MB")).toStdString();
        }
        paradox::TableWriter w(QDir(dir).filePath(def.fileName).toStdString(), fields, o);
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), Database::quote(def.name)));
        // The row vector is reused, and each of its cells is overwritten for every record before
        // add.
        std::vector<Cell> row(def.fields.size());
        while (Database::next(q)) {
            for (size_t i = 0; i < def.fields.size(); ++i)
                row[i] = ParadoxCell(def.fields[i], q.value(static_cast<int>(i)));
            w.add(row);
        }
        w.close();
    }
}
