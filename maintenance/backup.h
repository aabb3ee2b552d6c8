#pragma once
// Backups of the data folder: one zip archive named by the minute it was made
// ("YYMMDD_hhmm.zip") holding every plain file of the data folder under its
// own name, Deflate-compressed, with the file's own modification time. The
// database enters as a consistent snapshot, never as the live file; the
// engine's companion files and our own temporaries stay out. The archive is
// written under a temporary name, checked, synced, and only then given its
// final name, so a final-named archive is always a whole, readable one.
//
// Plain C++ without widgets: the windows and vigorantctl call it, the windows
// from a worker thread (the callbacks then arrive on that thread).

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FolderLock;

struct BackupCallbacks {
    // A file begins (its name in the archive).
    std::function<void(const QString& name)> fileBegins;
    // Percent of the current file and of the whole archive.
    std::function<void(int filePercent, int totalPercent)> progress;
    // The finished archive is being checked and moved into place.
    std::function<void()> saving;
};

struct BackupResult {
    bool ok = false;
    QString archive; // the final path (also on failure: the name it would have had)
    QStringList files; // names stored, in archive order
    QString message; // Korean text of the failure; empty on success
    // A same-minute archive that was in the way, and where it went (the
    // trash, or beside it under another name when there is no trash).
    QString replacedTo;
};

// The folder archives go to: the setup row's `backupPath` resolved against
// the program folder (ResolveBackupSetting).
QString BackupFolder(const QString& backupPath);
// "YYMMDD_hhmm.zip" of the moment.
QString ArchiveName(const QDateTime& now);

// Backs up the data folder `dataDir` into `targetDir` (created with its
// parents) as ArchiveName(now). Never throws; failures come back in the
// result with a Korean message, leaving no file of the final name behind
// (a same-minute archive that was in the way is moved aside only at the
// moment the new one takes its name).
// Holds the backup/restore lock for the run (see LockBackupRestore).
//
// When the data lives on a server (`data`), the archive's database is a
// copy of the server's tables read in one snapshot (see CopyServerToFolder),
// never a database file the data folder may still hold from before; the
// data folder's other files go in as on SQLite. The archive is the same as
// a data folder's, and restores on either engine.
BackupResult RunBackup(const ConnectionSpec& data, const QString& dataDir, const QString& targetDir,
    const QDateTime& now, const BackupCallbacks& callbacks = {});
BackupResult RunBackup(const QString& dataDir, const QString& targetDir, const QDateTime& now,
    const BackupCallbacks& callbacks = {});
// The same under a given archive name ("Auto_..." for the copy a restore
// makes first), for a caller that holds the backup/restore lock itself.
BackupResult RunBackupNamed(const ConnectionSpec& data, const QString& dataDir, const QString& targetDir,
    const QString& archiveName, const BackupCallbacks& callbacks = {});
BackupResult RunBackupNamed(const QString& dataDir, const QString& targetDir, const QString& archiveName,
    const BackupCallbacks& callbacks = {});

// Backup and restore never run at the same time, whoever starts them (the
// program, vigorantctl): a lock file "Backup.lock" in the program folder.
// Null when another process holds it; `message` then tells the desk.
std::unique_ptr<FolderLock> LockBackupRestore(QString* message);

// Files of the data folder that belong to a running program, not to the
// data: the engine's companion files, the folder lock, our work files.
bool IsDataFolderWorkFile(const QString& fileName);

// Our work files in a backup folder, by exact name: ".<archive>.vbpart"
// (the archive being written), ".<archive>.db.vbpart" (its database
// snapshot; a folder holding it when the data lives on a server) and
// ".<archive>.vbpart.XXXXXX" (the zip library's work copy), <archive> being
// "YYMMDD_hhmm.zip" or "Auto_YYMMDD_hhmm.zip".
bool IsBackupWorkFile(const QString& fileName);
// Removes the work files (and folders) a killed backup left in `folder`
// (only names IsBackupWorkFile takes, never links or other files); returns
// how many.
// A backup does this itself when it starts and no other backup is writing
// into the same folder.
int RemoveBackupLeftovers(const QString& folder);

// Test hook: when the environment variable VIGORANT_PAUSE_AT names this
// step, the process reports "paused <step>" on stderr and stops there until
// it is killed. Lets tests end a backup or restore at a chosen step.
void MaintenancePausePoint(const char* step);

// --- Automatic backup -------------------------------------------------------

struct BackupSettings {
    QString backupPath;
    QString backupDate; // "YYYY-MM-DD" of the last automatic backup
    int backupChk = 0; // days between automatic backups
};

// The backup fields of the setup row (defaults when the row is missing).
// Throws DbError.
BackupSettings ReadBackupSettings(const Database& db);
// True when an automatic backup is due: the whole days between today and
// the last automatic backup, either way round, reach backupChk. A missing or
// unreadable date counts as due.
bool AutoBackupDue(const QString& backupDate, int backupChk, const QDate& today);
// Records a verified automatic backup made today. Throws DbError.
void MarkAutoBackupDone(const Database& db, const QDate& today);

// The clock backups are named by; tests set their own (empty: the system clock).
QDateTime BackupNow();
void SetBackupClock(std::function<QDateTime()> clock);
