#pragma once
// Restoring the data folder from a backup archive, in steps that never leave
// the folder half old, half new:
//
//  1. stage: the archive is checked (plain file names only, sizes within the
//     free space, every entry's CRC, a database of this program holding
//     every table and field the data module opens, sound by the engine's
//     check) and extracted into a work folder inside the data folder
//     (".vigorant-restore", never archived). Nothing of the data changes.
//  2. safetyCopy: the current data goes into "Auto_YYMMDD_hhmm.zip" in the
//     program's Backup folder.
//  3. swap, with every connection to the database closed: the files the
//     archive replaces (and the engine's companion files of the old
//     database) move into the work folder, the new files take their place,
//     all by renames inside one file system.
//  4. commit once the new data opens, or rollback to put the old data back.
//
// A marker file in the work folder records how far the swap got, so that
// FinishInterruptedRestore (start-up, vigorantctl) completes a swap whose new
// files were all in place and undoes any other: the data is the old or the
// new, never a mix. Files of the data folder the archive does not hold stay.
//
// When the data lives on a server, steps 3 and 4 are one: refill replaces
// the rows of every table from the staged database in one transaction on
// the server (the transaction is what keeps old and new from mixing; no file
// of the data folder is swapped and no marker is written), refused while
// other desks work on the data. Only the archive's database is used there;
// its other files belong to the data folder of the desk that made it.
//
// The whole restore holds the backup/restore lock. Plain C++ without
// widgets; stage, safetyCopy, checkOtherDesks and refill may run on a worker
// thread.

#include "maintenance/backup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the desk is told when an archive cannot be restored, whatever the reason.
inline const QString RestoreFailedText
    = QStringLiteral("복구한 자료에 문제가 있거나, 프로그램 버전과 맞지 않습니다.\r\r구입처에 문의하세요");

class Restore {
public:
    Restore(const QString& dataDir, const QString& archive);
    // `data`: where the data lives (a server, or the data folder `dataDir`).
    Restore(const ConnectionSpec& data, const QString& dataDir, const QString& archive);
    // An unfinished restore removes its staged files; a swapped one that was
    // neither committed nor rolled back is rolled back.
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    // Step 1. Takes the backup/restore lock. False with message() set
    // (RestoreFailedText for a bad archive, detail() telling why).
    bool stage(const BackupCallbacks& callbacks = {});
    // Step 2. The copy goes to ProgramDir()/Backup as "Auto_" + ArchiveName(now).
    bool safetyCopy(const QDateTime& now, const BackupCallbacks& callbacks = {});
    // Step 3. Nothing may have the database open. On failure the old data is
    // back in place.
    bool swap();
    // True when the data lives on a server: refill takes the place of swap,
    // commit and rollback.
    bool onServer() const { return m_data.isServer(); }
    // Server: false with message() naming the other desks working on the data
    // (`own`: the calling program's other sessions, see ServerSessionId).
    bool checkOtherDesks(const QList<qint64>& own = {});
    // Server, steps 3 and 4: every table refilled from the staged database in
    // one transaction, checked again for other desks under its locks. On
    // failure the server keeps its data (message() says why).
    bool refill(const QList<qint64>& own = {}, const BackupCallbacks& callbacks = {});
    // Step 4: the new data opened; the old files are deleted.
    void commit();
    // Step 4: the new data did not open; the old files come back. Nothing may
    // have the database open. False when they could not (message() says so).
    bool rollback();

    QStringList files() const { return m_files; } // names staged, archive order
    QString safetyCopyPath() const { return m_safetyCopy; }
    QString message() const { return m_message; } // Korean, for the desk
    QString detail() const { return m_detail; } // the technical reason

private:
    bool fail(const QString& message, const QString& detail);
    bool failCheck(const QString& detail) { return fail(RestoreFailedText, detail); }

    ConnectionSpec m_data;
    QString m_dataDir;
    QString m_archive;
    QString m_work;
    QStringList m_files;
    QString m_safetyCopy;
    QString m_message;
    QString m_detail;
    std::unique_ptr<FolderLock> m_lock;
    enum class State { New, Staged, Swapped, Done } m_state = State::New;
};

// The work folder of a restore of this data folder.
QString RestoreWorkFolder(const QString& dataDir);

// True while a restore of this data folder is under way or was interrupted
// in its swap (the folder may then hold a mix until it is finished).
bool RestorePending(const QString& dataDir);

enum class RestoreRecovery { Nothing, RolledBack, Completed, Failed };
// Run before the database is opened (start-up, vigorantctl) with the data
// folder locked: finishes or undoes a restore that was interrupted. `message`
// gets the Korean text for the desk (empty for Nothing).
RestoreRecovery FinishInterruptedRestore(const QString& dataDir, QString* message = nullptr);

// Test hook: the free bytes of a folder's file system (empty: the real ones).
void SetRestoreFreeSpaceProbe(std::function<qint64(const QString& dir)> probe);
