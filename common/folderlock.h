#pragma once
// One writer at a time per folder. The program holds the lock of its program
// folder and of its data folder for its whole run; vigorantctl takes both
// before it touches the data. Two program folders whose aliases name one data
// folder therefore exclude each other too.
//
// The lock is a lock file in the folder. A folder that cannot hold one (read
// only) has its lock in the user's runtime folder instead, named after the
// folder's canonical path, so copies started on a read-only folder still
// exclude each other. A lock left behind by a process that has ended is taken
// over.

#include <QString>

#include <memory>

class QLockFile;

class FolderLock {
public:
    enum class Result { Locked, Busy, Failed };

    // `fileName` names the lock file inside the folder.
    FolderLock(const QString& folder, const QString& fileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock without waiting. Busy: another process holds it.
    Result tryLock();
    void unlock();
    bool isLocked() const;
    // The lock file used by the last tryLock (in the folder or the runtime folder).
    QString lockFilePath() const { return m_path; }

    // The folder's stand-in lock file in the user's runtime folder.
    static QString runtimeLockPath(const QString& folder, const QString& fileName);
    // A short key of the folder's canonical path (also names the program's
    // local socket).
    static QString folderKey(const QString& folder);
    // True when a file can be created in the folder.
    static bool folderWritable(const QString& folder);

private:
    QString m_folder;
    QString m_fileName;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// The two locks of a process that writes the data: the program folder's
// ("Vigorant.lock") and the data folder's ("vigorant.lock").
class WriterLocks {
public:
    enum class Result { Locked, ProgramFolderBusy, DataFolderBusy, Failed };

    Result lockProgramFolder(const QString& programDir);
    // Creates the data folder when it is missing (owner-only), so the lock lives in it.
    Result lockDataFolder(const QString& dataDir);
    void unlock();

    // The Korean message for a refusal (empty for Locked), naming the folder.
    QString message(Result result) const;

private:
    std::unique_ptr<FolderLock> m_program;
    std::unique_ptr<FolderLock> m_data;
    QString m_failedPath;
};
