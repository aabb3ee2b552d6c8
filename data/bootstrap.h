#pragma once
// Preparing the data folder before any window touches data: the database
// engine check, the alias that names the data folder, creation of missing
// tables and indexes, and the upgrades of tables written by older versions.

#include "data/database.h"

#include <QString>

// The alias that names the data folder.
inline const QString MainAlias = QStringLiteral("Brevanol");

// True when the SQL driver loads and opens a database.
bool EnginePresent();
// Creates the alias with PATH = program folder + "Data" when it is missing
// (and that folder); an existing alias is never changed. Throws DbError.
void EnsureAlias(const QString& aliasName);
// The alias's PATH; the program folder + "Data" when it cannot be read. Never fails.
QString GetAliasPath(const QString& aliasName);

// First start-up routine: returns false after showing a fatal message; on
// true `db` is open on the data folder and every table and index exists.
bool CreateTables(Database& db);
// Second start-up routine: older tables gain the fields this version uses.
// Every step ignores its own errors. Writes the current schema version.
void UpgradeTables(Database& db);
