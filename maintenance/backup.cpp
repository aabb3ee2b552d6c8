#include "maintenance/backup.h"

#include "common/appconfig.h"
#include "common/folderlock.h"
#include "data/database.h"
#include "data/servermaint.h"
#include "data/snapshot.h"
#include "maintenance/restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Our own work files end so; they never enter an archive.
const QLatin1String TempSuffix(".vbpart");

std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates an empty file readable by its owner only; false when it cannot.
bool createPrivateFile(const QString& path)
{
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A backup's hold on its target folder, which several backups may write
// into at once (desks sharing a folder, vigorantctl from cron): each holds a
// shared lock on the folder while it works there. Work files left by a killed
// backup are removed only under the exclusive lock, when no backup is
// writing there. A folder that cannot be locked keeps its leftovers.
class BackupFolderUse {
public:
    explicit BackupFolderUse(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            RemoveBackupLeftovers(folder);
        ::flock(m_fd, LOCK_SH);
    }
    ~BackupFolderUse()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BackupFolderUse(const BackupFolderUse&) = delete;
    BackupFolderUse& operator=(const BackupFolderUse&) = delete;

private:
    int m_fd = -1;
};

// Removes the work files (and work folders) on every way out.
struct TempFiles {
    QStringList paths;
    QStringList folders;
    ~TempFiles()
    {
        for (const QString& p : paths)
            QFile::remove(p);
        for (const QString& f : folders)
            QDir(f).removeRecursively();
    }
};

struct ProgressState {
    const BackupCallbacks* callbacks = nullptr;
    const QStringList* names = nullptr;
    int begun = 0; // files announced so far
    int lastFile = -1;
    int lastTotal = -1;

    // Announces every file up to and including `index`.
    void beginUpTo(int index)
    {
        while (begun <= index && begun < names->size()) {
            if (callbacks->fileBegins)
                callbacks->fileBegins(names->at(begun));
            ++begun;
        }
    }

    void report(int filePercent, int totalPercent)
    {
        if (filePercent == lastFile && totalPercent == lastTotal)
            return;
        lastFile = filePercent;
        lastTotal = totalPercent;
        if (callbacks->progress)
            callbacks->progress(filePercent, totalPercent);
    }
};

// Writing the archive advances through equal shares per entry, in order; the
// share tells which file is being written and how far into it.
void onZipProgress(zip_t*, double fraction, void* ud)
{
    auto* state = static_cast<ProgressState*>(ud);
    const int n = static_cast<int>(state->names->size());
    if (n == 0)
        return;
    const double position = qBound(0.0, fraction, 1.0) * n;
    const int index = qMin(static_cast<int>(position), n - 1);
    state->beginUpTo(index);
    const int filePercent = qBound(0, static_cast<int>((position - index) * 100.0), 100);
    state->report(filePercent, qBound(0, static_cast<int>(fraction * 100.0), 100));
}

QString zipError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

// Reopens the finished archive and reads every entry through (the library
// checks each entry's CRC at its end). Empty when sound, else the reason.
QString verifyArchive(const QString& path, const QStringList& expected)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString message = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return message;
    }
    QString problem;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count != expected.size())
        problem = QStringLiteral("entries %1 of %2").arg(count).arg(expected.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; problem.isEmpty() && i < count; ++i) {
        const QString name
            = QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        if (name != expected.at(static_cast<int>(i))) {
            problem = QStringLiteral("unexpected entry %1").arg(name);
            break;
        }
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            problem = QStringLiteral("%1: %2").arg(name, zipError(za));
            break;
        }
        zip_int64_t got;
        while ((got = zip_fread(f, buffer.data(), static_cast<zip_uint64_t>(buffer.size()))) > 0) { }
        if (got < 0)
            problem = QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_file_strerror(f)));
        zip_fclose(f);
    }
    zip_discard(za);
    return problem;
}

// The user's trash per the freedesktop trash specification: the file goes to
// Trash/files under a free name and a .trashinfo under Trash/info tells where
// it came from. Only the home trash, and only on the same file system (a
// rename, never a copy); false when that is not possible.
bool moveToHomeTrash(const QString& path)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString trash = dataHome + QStringLiteral("/Trash");
    const QString filesDir = trash + QStringLiteral("/files");
    const QString infoDir = trash + QStringLiteral("/info");
    if (!QDir().mkpath(filesDir) || !QDir().mkpath(infoDir))
        return false;
    struct stat source;
    struct stat target;
    if (::stat(QFile::encodeName(path).constData(), &source) != 0
        || ::stat(QFile::encodeName(filesDir).constData(), &target) != 0 || source.st_dev != target.st_dev)
        return false;

    const QFileInfo info(path);
    const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(info.absoluteFilePath(), "/")
        + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1
            ? info.fileName()
            : QStringLiteral("%1.%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const QByteArray infoPath
            = QFile::encodeName(infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        // The info file claims the name (created exclusively) before the move.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
        ::close(fd);
        const QByteArray destination = QFile::encodeName(filesDir + QLatin1Char('/') + name);
        if (written && !QFileInfo::exists(QFile::decodeName(destination))
            && ::rename(QFile::encodeName(path).constData(), destination.constData()) == 0)
            return true;
        ::unlink(infoPath.constData());
        if (!written)
            return false;
    }
    return false;
}

// Moves a same-minute archive out of the way: to the user's trash, or when
// that is not possible (no home trash on this file system), beside it as
// "YYMMDD_hhmm_2.zip", "_3", ... so that it stays restorable. Returns
// "trash" or the new path; empty when it could not be moved.
QString moveAside(const QString& path)
{
    if (moveToHomeTrash(path))
        return QStringLiteral("trash");
    const QFileInfo info(path);
    for (int n = 2; n < 1000; ++n) {
        const QString other
            = info.dir().filePath(QStringLiteral("%1_%2.zip").arg(info.completeBaseName()).arg(n));
        if (QFileInfo::exists(other))
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0)
            return other;
        return {};
    }
    return {};
}

} // namespace

QString BackupFolder(const QString& backupPath)
{
    return ResolveBackupSetting(backupPath);
}

QString ArchiveName(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyMMdd_HHmm")) + QStringLiteral(".zip");
}

std::unique_ptr<FolderLock> LockBackupRestore(QString* message)
{
    auto lock = std::make_unique<FolderLock>(ProgramDir(), QStringLiteral("Backup.lock"));
    switch (lock->tryLock()) {
    case FolderLock::Result::Locked:
        return lock;
    case FolderLock::Result::Busy:
        if (message)
            *message = QStringLiteral("다른 백업이나 복구가 진행 중입니다.\r끝난 뒤에 다시 하세요.");
        return nullptr;
    case FolderLock::Result::Failed:
        break;
    }
    if (message)
        *message = QStringLiteral("잠금 파일을 만들 수 없습니다.\r%1").arg(native(lock->lockFilePath()));
    return nullptr;
}

bool IsDataFolderWorkFile(const QString& fileName)
{
    return IsDatabaseCompanionFile(fileName) || fileName.endsWith(TempSuffix)
        || fileName.compare(QLatin1String("vigorant.db.lock"), Qt::CaseInsensitive) == 0
        || fileName.startsWith(QLatin1String(".vigorant-"));
}

bool IsBackupWorkFile(const QString& fileName)
{
    static const QRegularExpression ours(QStringLiteral(
        "^\\.(Auto_)?\\d{6}_\\d{4}\\.zip(\\.db\\.vbpart(-journal)?|\\.vbpart(\\.[A-Za-z0-9]{6})?)$"));
    return ours.match(fileName).hasMatch();
}

int RemoveBackupLeftovers(const QString& folder)
{
    int removed = 0;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : infos) {
        if (fi.isSymLink() || !IsBackupWorkFile(fi.fileName()))
            continue;
        if (fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void MaintenancePausePoint(const char* step)
{
    static const QByteArray wanted = qgetenv("VIGORANT_PAUSE_AT");
    if (wanted.isEmpty() || wanted != step)
        return;
    std::fprintf(stderr, "paused %s\n", step);
    std::fflush(stderr);
    for (;;)
        ::pause();
}

BackupResult RunBackup(
    const QString& dataDir, const QString& targetDir, const QDateTime& now, const BackupCallbacks& callbacks)
{
    return RunBackup(ConnectionSpec::sqlite(dataDir), dataDir, targetDir, now, callbacks);
}

BackupResult RunBackupNamed(const QString& dataDir, const QString& targetDir, const QString& archiveName,
    const BackupCallbacks& callbacks)
{
    return RunBackupNamed(ConnectionSpec::sqlite(dataDir), dataDir, targetDir, archiveName, callbacks);
}

BackupResult RunBackup(const ConnectionSpec& data, const QString& dataDir, const QString& targetDir,
    const QDateTime& now, const BackupCallbacks& callbacks)
{
    QString busy;
    const std::unique_ptr<FolderLock> lock = LockBackupRestore(&busy);
    if (!lock) {
        BackupResult result;
        result.archive = QDir(targetDir).filePath(ArchiveName(now));
        result.message = busy;
        return result;
    }
    return RunBackupNamed(data, dataDir, targetDir, ArchiveName(now), callbacks);
}

BackupResult RunBackupNamed(const ConnectionSpec& data, const QString& dataDir, const QString& targetDir,
    const QString& archiveName, const BackupCallbacks& callbacks)
{
    BackupResult result;
    const QDir target(targetDir);
    result.archive = target.filePath(archiveName);
    auto fail = [&](const QString& message) {
        result.ok = false;
        result.message = message;
        return result;
    };

    // Owner-only, as the data folder: archives hold resident registration numbers.
    if (!MakeOwnerOnlyFolder(targetDir) || !QFileInfo(targetDir).isDir())
        return fail(QStringLiteral("백업 폴더를 만들 수 없습니다.\r%1").arg(native(targetDir)));

    const bool onServer = data.isServer();
    const QDir folder(dataDir);
    // On a server the data folder holds only this desk's files, if any.
    if (!onServer && !folder.exists())
        return fail(QStringLiteral("자료 폴더가 없습니다.\r%1").arg(native(dataDir)));
    if (RestorePending(dataDir))
        return fail(QStringLiteral("중단된 자료 복구가 있습니다.\r프로그램을 다시 시작한 뒤에 백업하세요."));
    const QString dbName = QFileInfo(Database::fileIn(dataDir)).fileName();

    const BackupFolderUse folderUse(targetDir);
    TempFiles temps;
    const QString tempArchive = target.filePath(QLatin1Char('.') + archiveName + TempSuffix);
    if (!createPrivateFile(tempArchive))
        return fail(QStringLiteral("백업 폴더에 파일을 만들 수 없습니다.\r%1\r%2")
                        .arg(native(targetDir), systemError()));
    temps.paths << tempArchive;
    // Declared after the work files: every way out waits for the check
    // before the files go.
    std::future<QString> snapshotCheck;

    // Which files go in, and from where: the database from a snapshot.
    struct Entry {
        QString name;
        QString source;
        QDateTime mtime;
    };
    std::vector<Entry> entries;
    const QFileInfoList infos = folder.exists()
        ? folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)
        : QFileInfoList();
    bool serverCopied = false;
    auto copyServer = [&]() -> QString {
        // The server's tables into a database file of our own making.
        serverCopied = true;
        const QString work
            = target.filePath(QLatin1Char('.') + archiveName + QStringLiteral(".db") + TempSuffix);
        QDir(work).removeRecursively();
        QFile::remove(work);
        if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
            return QStringLiteral("백업 폴더에 작업 폴더를 만들 수 없습니다.\r%1\r%2")
                .arg(native(work), systemError());
        temps.folders << work;
        try {
            Database server(QStringLiteral("backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            server.open(data);
            CopyServerToFolder(server, work, [&callbacks](int done, int total, const QString&) {
                if (callbacks.progress && total > 0)
                    callbacks.progress(done * 100 / total, 0);
            });
        } catch (const DbError& err) {
            return QStringLiteral("서버의 자료를 읽지 못했습니다.\r%1").arg(err.message());
        }
        const QString snapshot = Database::fileIn(work);
        snapshotCheck = std::async(std::launch::async, [snapshot] { return CheckDatabaseFile(snapshot); });
        entries.push_back({ dbName, snapshot, QDateTime::currentDateTime() });
        MaintenancePausePoint("backup-snapshot");
        return {};
    };
    for (const QFileInfo& fi : infos) {
        const QString name = fi.fileName();
        if (IsDataFolderWorkFile(name) || fi.absoluteFilePath() == QFileInfo(tempArchive).absoluteFilePath())
            continue;
        if (!fi.isFile())
            continue;
        if (onServer && name.compare(dbName, Qt::CaseInsensitive) >= 0 && !serverCopied) {
            // The server's data takes the database's place; a database file
            // the folder still holds (from before the server) is not the data.
            if (const QString problem = copyServer(); !problem.isEmpty())
                return fail(problem);
            if (name.compare(dbName, Qt::CaseInsensitive) == 0)
                continue;
        }
        Entry e { name, fi.absoluteFilePath(), fi.lastModified() };
        if (name == dbName) {
            // The database's last change may still be only in its log.
            const QFileInfo wal(fi.absoluteFilePath() + QStringLiteral("-wal"));
            if (wal.exists() && wal.lastModified() > e.mtime)
                e.mtime = wal.lastModified();
            const QString snapshot
                = target.filePath(QLatin1Char('.') + archiveName + QStringLiteral(".db") + TempSuffix);
            // The engine's journal of the snapshot, left when a step fails.
            temps.paths << snapshot << snapshot + QStringLiteral("-journal");
            try {
                SnapshotDatabase(dataDir, snapshot);
            } catch (const DbError& err) {
                return fail(QStringLiteral("데이터베이스를 복사하지 못했습니다.\r%1").arg(err.message()));
            }
            // The engine's check of the snapshot runs beside the compression;
            // its verdict is awaited before the archive is checked and named.
            snapshotCheck
                = std::async(std::launch::async, [snapshot] { return CheckDatabaseFile(snapshot); });
            e.source = snapshot;
            MaintenancePausePoint("backup-snapshot");
        }
        entries.push_back(e);
    }
    if (onServer && !serverCopied) {
        if (const QString problem = copyServer(); !problem.isEmpty())
            return fail(problem);
    }

    QStringList names;
    for (const Entry& e : entries)
        names << e.name;

    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(tempArchive).constData(), ZIP_TRUNCATE, &err);
    if (!za)
        return fail(QStringLiteral("압축 파일을 만들 수 없습니다.\r%1").arg(native(tempArchive)));
    for (const Entry& e : entries) {
        zip_source_t* src = zip_source_file(za, QFile::encodeName(e.source).constData(), 0, -1);
        zip_int64_t idx = src ? zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            const QString message = zipError(za);
            zip_discard(za);
            return fail(QStringLiteral("%1 파일을 압축할 수 없습니다.\r%2").arg(e.name, message));
        }
        const auto u = static_cast<zip_uint64_t>(idx);
        if (zip_set_file_compression(za, u, ZIP_CM_DEFLATE, 6) != 0
            || zip_file_set_mtime(za, u, static_cast<time_t>(e.mtime.toSecsSinceEpoch()), 0) != 0) {
            const QString message = zipError(za);
            zip_discard(za);
            return fail(QStringLiteral("%1 파일을 압축할 수 없습니다.\r%2").arg(e.name, message));
        }
    }

    ProgressState state;
    state.callbacks = &callbacks;
    state.names = &names;
    zip_register_progress_callback_with_state(za, 0.005, onZipProgress, nullptr, &state);
    if (zip_close(za) != 0) {
        const QString message = zipError(za);
        zip_discard(za);
        return fail(
            QStringLiteral("압축 파일을 저장하지 못했습니다. 디스크 공간과 쓰기 권한을 확인하세요.\r%1")
                .arg(message));
    }
    state.beginUpTo(static_cast<int>(names.size()) - 1);
    state.report(100, 100);
    if (callbacks.saving)
        callbacks.saving();
    if (snapshotCheck.valid()) {
        const QString problem = snapshotCheck.get();
        if (!problem.isEmpty())
            return fail(QStringLiteral("데이터베이스 검사에서 문제가 발견되어 백업하지 않았습니다.\r%1")
                            .arg(problem));
    }

    // The library writes a new file and renames it over ours; keep it private.
    if (::chmod(QFile::encodeName(tempArchive).constData(), 0600) != 0)
        return fail(QStringLiteral("압축 파일의 권한을 설정하지 못했습니다.\r%1").arg(systemError()));
    const QString problem = verifyArchive(tempArchive, names);
    if (!problem.isEmpty())
        return fail(QStringLiteral("백업 파일 검사에 실패하여 백업하지 않았습니다.\r%1").arg(problem));
    if (!syncPath(tempArchive, O_RDONLY))
        return fail(QStringLiteral("압축 파일을 디스크에 기록하지 못했습니다.\r%1").arg(systemError()));

    MaintenancePausePoint("backup-verified");
    if (QFileInfo::exists(result.archive) || QFileInfo(result.archive).isSymLink()) {
        result.replacedTo = moveAside(result.archive);
        if (result.replacedTo.isEmpty())
            return fail(
                QStringLiteral("같은 이름의 백업 파일을 옮길 수 없습니다.\r%1").arg(native(result.archive)));
    }
    if (::rename(QFile::encodeName(tempArchive).constData(), QFile::encodeName(result.archive).constData())
        != 0)
        return fail(QStringLiteral("백업 파일의 이름을 바꾸지 못했습니다.\r%1\r%2")
                        .arg(native(result.archive), systemError()));
    temps.paths.removeAll(tempArchive);
    syncPath(targetDir, O_RDONLY | O_DIRECTORY);

    result.ok = true;
    result.files = names;
    return result;
}

BackupSettings ReadBackupSettings(const Database& db)
{
    BackupSettings s;
    QSqlQuery q
        = db.exec(QStringLiteral("SELECT BackupPath, BackupDate, BackupChk FROM Setup ORDER BY No LIMIT 1"));
    if (Database::next(q)) {
        s.backupPath = q.value(0).toString().trimmed();
        s.backupDate = q.value(1).toString().trimmed();
        s.backupChk = static_cast<int>(q.value(2).toLongLong());
    }
    return s;
}

bool AutoBackupDue(const QString& backupDate, int backupChk, const QDate& today)
{
    const QDate last = QDate::fromString(backupDate.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        return true;
    return qAbs(last.daysTo(today)) >= backupChk;
}

void MarkAutoBackupDone(const Database& db, const QDate& today)
{
    db.exec(
        QStringLiteral("UPDATE Setup SET BackupDate = ?"), { today.toString(QStringLiteral("yyyy-MM-dd")) });
}

QDateTime BackupNow()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetBackupClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}
