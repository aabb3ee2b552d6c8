#pragma once
// Bringing a club's data folder of the old program (Paradox tables, .DB with
// their .MB memo files) over into this program's database.
//
//  1. stage: every table of the schema found in the old folder (names in any
//     letter case) is read in a child process (see paradox/isolatedread.h)
//     and written through the data layer into a new database in a work
//     folder beside the target, one unit of work per table, with its
//     auto-increment numbers kept and the counters moved past them. The old
//     folder is only ever opened for reading.
//  2. safetyCopy: the target's current data as "Auto_YYMMDD_hhmm.zip" (as a
//     restore does).
//  3. commit: a data folder's database is replaced by the new one with one
//     rename (a kill leaves the old data or the new); a server's tables are
//     refilled from the new one in one transaction (a kill leaves the server
//     unchanged), refused while other desks are connected.
//  4. copyPhotos: the old photo folder's member photos into the target's.
//
// What could not be read or was refused, and why, is in the report. Plain C++
// without widgets: the window runs the steps on a worker thread.

#include "data/database.h"
#include "importer/oldpassword.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FolderLock;

struct ImportOptions {
    QString source; // the old data folder
    QString photos; // the old photo folder; empty: "Images" beside a folder named "Data", else the folder itself
    std::optional<OldPasswordKey> passwordKey; // the old password encoder's constants
    // Instead of the constants: one user's name and old password (CP949
    // bytes) to recover them from.
    QString knownUser;
    QByteArray knownPassword;
    // Asked for when the master user ("마스터") comes over without a usable
    // password; the answer becomes its password (empty: none is set).
    std::function<QString()> masterPassword;
    // A table whose reader gives nothing for this long is given up.
    int idleSeconds = 30;
    // Progress of step 1: table `done` of `total` is `table`, `rows` read so
    // far of the `expected` its header counts (0 before the header is read).
    std::function<void(int done, int total, const QString& table, qint64 rows, qint64 expected)> progress;
};

struct TableReport {
    enum class State { Imported, Missing, Unreadable, Unknown };
    QString table; // the schema's name (for an unknown file: the file name)
    QString file; // the file as found in the old folder
    State state = State::Imported;
    qint64 read = 0;
    qint64 imported = 0;
    QMap<QString, qint64> refused; // reason -> rows
    QMap<QString, qint64> notes; // what was changed or left out -> how often
    QString reason; // why an unreadable table could not be read
    qint64 refusedRows() const;
};

struct ImportReport {
    QString source;
    QString target;
    QList<TableReport> tables; // the schema's tables in creation order, then unknown files
    QMap<QString, qint64> notes; // passwords, settings, photos
    qint64 photosCopied = 0;
    QMap<QString, qint64> photosRefused; // reason -> files
    // Rows refused, tables unreadable, photos refused: the import was not whole.
    bool incomplete() const;
    // The report as printed and shown: a table line per table, then the
    // details. Tab-separated columns.
    QStringList lines() const;
};

// Rows of the database beyond what a first start writes (the setup row and
// the master user): 0 when nothing would be lost by replacing it. Throws DbError.
qint64 ClubRows(const Database& db);

class ParadoxImport {
public:
    // `target`: where the data lives (a server, or the data folder
    // `dataDir`); `dataDir` also names the photo folder (ImagePathFor).
    ParadoxImport(const ConnectionSpec& target, const QString& dataDir, ImportOptions options);
    ~ParadoxImport(); // removes the work folder unless committed
    ParadoxImport(const ParadoxImport&) = delete;
    ParadoxImport& operator=(const ParadoxImport&) = delete;

    bool onServer() const { return m_target.isServer(); }
    // Step 1. Takes the backup/restore lock. False with message() set.
    bool stage();
    // Server: false with message() naming the other desks (`own`: the
    // calling program's own sessions).
    bool checkOtherDesks(const QList<qint64>& own = {});
    // Step 2, into ProgramDir()/Backup.
    bool safetyCopy(const QDateTime& now);
    // Step 3. For a data folder nothing may have its database open.
    bool commit(const QList<qint64>& own = {});
    // Step 4.
    void copyPhotos();

    const ImportReport& report() const { return m_report; }
    QString safetyCopyPath() const { return m_safetyCopy; }
    QString message() const { return m_message; } // Korean, for the desk

    // The folder the new database is built in.
    static QString workFolder(const ConnectionSpec& target, const QString& dataDir);

private:
    bool fail(const QString& message);
    struct Stage;
    ConnectionSpec m_target;
    QString m_dataDir;
    ImportOptions m_options;
    QString m_work;
    QString m_photoSource;
    QMap<QString, QString> m_photoNames; // lower-case name -> name as found
    ImportReport m_report;
    QString m_safetyCopy;
    QString m_message;
    std::unique_ptr<FolderLock> m_lock;
    bool m_staged = false;
    bool m_committed = false;
};
