#pragma once
// Restructure of one field of a table: rename it or change its size while the
// rows and indexes are kept. Used by the start-up upgrades and data upkeep.

#include "data/database.h"

#include <QString>

class TParadoxChange {
public:
    // With a database the change runs on that connection; without one a
    // private connection is opened on the folder the alias DatabaseName names.
    explicit TParadoxChange(Database* db = nullptr);

    QString DatabaseName;  // the alias, e.g. MainAlias
    QString TableName;     // table name without extension ("Account", "Emoticon.DB" is accepted too)

    // Renames the field (new name of 1 to 31 characters). Throws DbError when
    // the table or the field is missing or the change fails.
    void ChangeFieldName(const QString& fieldName, const QString& newName);
    // Changes the size of a text field. Throws DbError as above.
    void ChangeFieldSize(const QString& fieldName, int newSize);

private:
    void apply(const QString& fieldName, const QString& newName, int newSize);
    Database* m_db;
};
