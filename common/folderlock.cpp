/*
 * Keeps one writing process per folder with QLockFile lock files taken without waiting. On each
 * tryLock, FolderLock puts its lock file inside the folder when a probe file can be created there,
 * and otherwise in the runtime or temporary folder under a hashed key of the folder's canonical
 * path. WriterLocks holds one FolderLock for the program folder and one for the data folder. It
 * drops any lock it could not take and keeps the path that its message names.
 */
#include "common/folderlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// canonicalFilePath is empty for a path that does not exist, so a missing folder falls back to its
// cleaned absolute path and still gets a stable key.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

FolderLock::FolderLock(const QString& folder, const QString& fileName)
    : m_folder(folder)
    , m_fileName(fileName)
{
}

FolderLock::~FolderLock() = default;

QString FolderLock::folderKey(const QString& folder)
{
    const QByteArray hash
        = QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha256);
    // Keeps the first 20 hex digits (80 bits) of the SHA-256 digest, so two canonical paths hardly
    // ever share a key.
    return QString::fromLatin1(hash.toHex().left(20));
}

QString FolderLock::runtimeLockPath(const QString& folder, const QString& fileName)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime folder known, the temporary folder holds the lock.
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("vigorant-%1-%2").arg(folderKey(folder), fileName));
}

bool FolderLock::folderWritable(const QString& folder)
{
    // Asking the file system is the only sure test: permission bits say
    // nothing for root, a read-only mount or an immutable folder.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vigorant-probe-XXXXXX")));
    return probe.open();
}

FolderLock::Result FolderLock::tryLock()
{
    if (isLocked())
        return Result::Locked;
    // The place is chosen anew on every call; m_path records it for lockFilePath.
    m_path = folderWritable(m_folder) ? QDir(m_folder).filePath(m_fileName)
                                      : runtimeLockPath(m_folder, m_fileName);
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when its process has ended, however long ago it
    // was taken (the default would take over a lock older than 30 s).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Result::Locked;
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    // LockFailedError means another live process holds the lock; any other error is Failed. The
    // lock object is dropped either way, so isLocked stays false.
    return error == QLockFile::LockFailedError ? Result::Busy : Result::Failed;
}

void FolderLock::unlock()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool FolderLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

WriterLocks::Result WriterLocks::lockProgramFolder(const QString& programDir)
{
    m_program = std::make_unique<FolderLock>(programDir, QStringLiteral("Vigorant.lock"));
    switch (m_program->tryLock()) {
    case FolderLock::Result::Locked:
        return Result::Locked;
    case FolderLock::Result::Busy:
        m_failedPath = programDir;
        m_program.reset();
        return Result::ProgramFolderBusy;
    case FolderLock::Result::Failed:
        break;
    }
    // Failed names the lock file rather than the folder, since the file is what could not be made.
    m_failedPath = m_program->lockFilePath();
    m_program.reset();
    return Result::Failed;
}

WriterLocks::Result WriterLocks::lockDataFolder(const QString& dataDir)
{
    const QFileInfo info(dataDir);
    // The missing data folder is made with its parents, the last level owner-only, before tryLock,
    // so the lock file can land in the folder itself instead of the runtime fallback.
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QDir().mkdir(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_data = std::make_unique<FolderLock>(dataDir, QStringLiteral("vigorant.db.lock"));
    switch (m_data->tryLock()) {
    case FolderLock::Result::Locked:
        return Result::Locked;
    case FolderLock::Result::Busy:
        m_failedPath = dataDir;
        m_data.reset();
        return Result::DataFolderBusy;
    case FolderLock::Result::Failed:
        break;
    }
    m_failedPath = m_data->lockFilePath();
    m_data.reset();
    return Result::Failed;
}

void WriterLocks::unlock()
{
    m_data.reset();
    m_program.reset();
}

QString WriterLocks::message(Result result) const
{
    const QString path = QDir::toNativeSeparators(m_failedPath);
    switch (result) {
    case Result::Locked:
        return QString();
    case Result::ProgramFolderBusy:
        return QStringLiteral(
            "이 프로그램 폴더를 다른 프로그램이 사용하고 있습니다.\r그 프로그램을 끝낸 뒤 다시 "
            "실행하세요.\r%1")
            .arg(path);
    case Result::DataFolderBusy:
        return QStringLiteral(
            "이 데이터 폴더를 다른 프로그램이 사용하고 있습니다.\r그 프로그램을 끝낸 뒤 다시 "
            "실행하세요.\r%1")
            .arg(path);
    case Result::Failed:
        return QStringLiteral("잠금 파일을 만들 수 없습니다.\r%1").arg(path);
    }
    return QString();
}
