#pragma once
// Sub-commands of vigorantctl. Each takes the arguments after its name and
// returns the process exit code.

#include <QStringList>

int cmdInit(const QStringList& args);
int cmdSchema(const QStringList& args);
int cmdDemoData(const QStringList& args);
int cmdBirthdays(const QStringList& args);
int cmdBackup(const QStringList& args);
int cmdReport(const QStringList& args);
int cmdRestore(const QStringList& args);
int cmdMigrate(const QStringList& args);
int cmdImportParadox(const QStringList& args);
