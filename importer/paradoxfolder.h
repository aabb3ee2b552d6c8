#pragma once
// Writing data folders of the old program for tests and benchmarks: tables
// laid out as the schema declares them (or as older versions had them),
// written with pxlib. Text goes in as CP949 bytes.

#include "data/database.h"
#include "data/schema.h"
#include "paradox/tablewriter.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// The Paradox fields of a declared table.
std::vector<paradox::WriteField> ParadoxFields(const TableDef& def);
// A value of the declared type as the old program stored it.
paradox::Cell ParadoxCell(const FieldDef& f, const QVariant& value);

// Writes `rows` (values in the order of `fields`) as the table file `fileName`
// in `dir`, with a memo file when a field is a memo.
void WriteParadoxTable(const QString& dir, const QString& fileName, const std::vector<paradox::WriteField>& fields,
    const std::vector<std::vector<paradox::Cell>>& rows, int blockKb = 16);

// Writes every declared table of `db` that holds rows (all of them with
// `all`) into `dir` under its historical file name. `progress(table)`
// before each table.
void ExportToParadox(const Database& db, const QString& dir, bool all = false,
    const std::function<void(const QString&)>& progress = {});
