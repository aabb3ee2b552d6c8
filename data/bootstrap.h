#pragma once
// Preparing the data folder before any window touches data: the database
// engine check, the alias that names the data folder, creation of missing
// tables and indexes, and the upgrades of tables written by older versions.

#include "data/database.h"

#include <QString>
#include <QStringList>

// The alias that names the data folder.
inline const QString MainAlias = QStringLiteral("Brevanol");

// The alias registry: ProgramDir()/Aliases.ini, one section per alias.
QString AliasesPath();

// True when the SQL driver loads and opens a database.
bool EnginePresent();
// Creates the alias with PATH = program folder + "Data" when it is missing
// (and that folder); an existing alias is never changed. Throws DbError.
void EnsureAlias(const QString& aliasName);
// The alias's PATH without a trailing slash; the program folder + "Data" when
// it cannot be read. Never fails.
QString GetAliasPath(const QString& aliasName);

// True when the alias names a PostgreSQL server (DRIVER=POSTGRES).
bool AliasNamesServer(const QString& aliasName);
// Where the alias's data lives: the server it names, or its data folder.
// Throws DbError for a server section that cannot be used (a password in it,
// no DATABASE).
ConnectionSpec AliasConnection(const QString& aliasName);
// A `--db` value for vigorantctl: a postgres:// address (throws DbError).
ConnectionSpec ConnectionFromUrl(const QString& url);
// Makes CreateTables open this server instead of what the alias names
// (vigorantctl --db); an empty address goes back to the alias.
void SetConnectionOverride(const QString& url);
// What CreateTables opens: the server of SetConnectionOverride, else what
// the main alias names. Throws DbError like AliasConnection.
ConnectionSpec MainConnection();

// First start-up routine: returns false after showing a fatal message; on
// true `db` is open on the data folder (or the server the alias names),
// App::DataPath is set and every table and index exists. On a server the
// tables are checked and created in one transaction under a lock, so that
// desks starting at once never create or alter a table twice.
bool CreateTables(Database& db);
// The row a newly created setup table gets (Setup must be empty).
void WriteDefaultSetupRow(Database& db);

// Second start-up routine: older tables gain the fields this version uses.
// Every step ignores its own errors. Writes the current schema version.
void UpgradeTables(Database& db);

// True when the last CreateTables created this table (only GoMast, Setup,
// Inout, Inout3 and Temp are tracked; the upgrades skip them).
bool CreatedThisStartUp(const QString& table);
// The upgrade steps the last UpgradeTables attempted, in order, e.g.
// "GoMast ADD imgpath" or "Emoticon SIZE aText 90"; failed ones included.
QStringList LastUpgradeSteps();

// The physical layout of every declared table, in declaration order: one
// line per field "<Table>\t<#>\t<Field>\t<Type>" and one per index
// "<Table>\tindex\t<name or PRIMARY>\t<fields>\t<options>". Tables missing
// from the database are left out.
QStringList SchemaListing(const Database& db);
