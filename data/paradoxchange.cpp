/*
 * Changes one field of a table, by rename or by new size, either on the connection it was given or
 * on a short-lived connection of its own opened on the alias's folder.
 */
#include "data/paradoxchange.h"

#include "data/bootstrap.h"

#include <QFileInfo>
#include <QUuid>

TParadoxChange::TParadoxChange(Database* db)
    : m_db(db)
{
}

void TParadoxChange::ChangeFieldName(const QString& fieldName, const QString& newName)
{
    // A blank name, or one longer than 31 characters, is refused before any database work starts.
    if (newName.trimmed().isEmpty() || newName.size() > 31)
        throw DbError(QStringLiteral("잘못된 필드 이름입니다: %1").arg(newName));
    // The size of 0 goes with a new name, and ChangeFieldSize passes an empty name with its size,
    // so each public call asks changeField for one kind of change.
    apply(fieldName, newName, 0);
}

void TParadoxChange::ChangeFieldSize(const QString& fieldName, int newSize)
{
    if (newSize <= 0)
        throw DbError(QStringLiteral("잘못된 필드 크기입니다: %1").arg(newSize));
    apply(fieldName, QString(), newSize);
}

void TParadoxChange::apply(const QString& fieldName, const QString& newName, int newSize)
{
    // The table name goes through Schema::baseName, so both forms the header allows reach the same
    // table.
    const QString table = Schema::baseName(TableName);
    if (m_db) {
        m_db->changeField(table, fieldName, newName, newSize);
        return;
    }
    // No connection given: work on the alias's folder through a connection of
    // our own, closed again in every case.
    const QString folder = GetAliasPath(DatabaseName.isEmpty() ? MainAlias : DatabaseName);
    if (!QFileInfo::exists(Database::fileIn(folder)))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    // A UUID in the connection name keeps this private connection from clashing with any other
    // connection open in the process, including another TParadoxChange running at the same time.
    Database own(QStringLiteral("paradoxchange-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    own.open(folder);
    own.changeField(table, fieldName, newName, newSize);
}
