/*
 * Restores a backup archive into the data folder in stages that can be finished or undone after a
 * crash. stage vets every archive entry and unpacks it into new/ under a work folder inside the
 * data folder, and safetyCopy archives the current data. swap then moves the current files into
 * old/ and the new files in for a local database, while refill loads the staged files into a
 * server. A JSON marker, replaced atomically at each phase, records which files go where, so
 * commit, rollback, the destructor and FinishInterruptedRestore can each complete or undo a run
 * from whatever phase it reached.
 */
#include "maintenance/restore.h"

#include "common/appconfig.h"
#include "common/folderlock.h"
#include "data/database.h"
#include "data/servermaint.h"
#include "data/snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

const QLatin1String MarkerName("marker.json");
const QLatin1String NewFolder("new");
const QLatin1String OldFolder("old");
// Room left on the disk beyond the restored files (the engine's log, the
// next commits).
constexpr qint64 SpareBytes = 16 * 1024 * 1024;

std::function<qint64(const QString&)>& freeSpaceProbe()
{
    // An empty function means the real disk is asked; SetRestoreFreeSpaceProbe replaces it for
    // every later restore.
    static std::function<qint64(const QString&)> probe;
    return probe;
}

qint64 freeSpace(const QString& dir)
{
    if (const auto& probe = freeSpaceProbe())
        return probe(dir);
    return QStorageInfo(dir).bytesAvailable();
}

QByteArray enc(const QString& path)
{
    // Gives the path in the file system's byte form for the POSIX calls below.
    return QFile::encodeName(path);
}

QString systemError()
{
    // Reads errno, so it must be called before anything else that could set errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An fsync on a directory makes the renames and creations inside it durable; each batch of renames
// below is followed by this sync before the marker moves on.
bool syncDir(const QString& dir)
{
    const int fd = ::open(enc(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool renameFile(const QString& from, const QString& to)
{
    // POSIX rename replaces an existing target in one step; the work folder sits inside the data
    // folder, so every rename here stays on one file system.
    return ::rename(enc(from).constData(), enc(to).constData()) == 0;
}

bool exists(const QString& path)
{
    struct stat st;
    // lstat is used, so a dangling symbolic link still counts as existing.
    return ::lstat(enc(path).constData(), &st) == 0;
}

// The engine's companion files of the data folder's database.
QStringList companionNames()
{
    // Database::fileIn is called on "." only to learn the database's file name; the suffixes name
    // its write-ahead log, shared-memory and rollback-journal files.
    const QString db = QFileInfo(Database::fileIn(QStringLiteral("."))).fileName();
    return { db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), db + QStringLiteral("-journal") };
}

// --- The marker ----------------------------------------------------------
//
// phase "moving":    old files are moving out; undo = move them back.
// phase "placing":   every old file is out, new files are moving in; finish =
//                    move the rest in.
// phase "placed":    the new data is in place, not yet confirmed to open;
//                    finish = keep it.
// phase "rollback":  the new files are being removed; then the old come back.
// phase "restoring": the new files are gone; the old are coming back.
struct Marker {
    QString phase;
    QStringList files; // the archive's files (in new/ until placed)
    QStringList old; // data folder files moved to old/
};

// The marker is written to a .tmp file, synced, renamed over marker.json, and then the folder is
// synced, so after a crash the marker is either the old one or the new one, never half-written.
// Any failed step returns false, and a leftover .tmp is truncated by the next write.
bool writeMarker(const QString& work, const Marker& m)
{
    QJsonObject o;
    o.insert(QStringLiteral("phase"), m.phase);
    o.insert(QStringLiteral("files"), QJsonArray::fromStringList(m.files));
    o.insert(QStringLiteral("old"), QJsonArray::fromStringList(m.old));
    const QByteArray bytes = QJsonDocument(o).toJson();
    const QString path = QDir(work).filePath(MarkerName);
    const QString temp = path + QStringLiteral(".tmp");
    const int fd = ::open(enc(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()
        && ::fsync(fd) == 0;
    ::close(fd);
    return written && renameFile(temp, path) && syncDir(work);
}

// False when there is no marker or it cannot be read.
bool readMarker(const QString& work, Marker& m)
{
    QFile f(QDir(work).filePath(MarkerName));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Malformed JSON gives an empty object, so the phase is empty and the marker is reported as
    // unreadable.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    m.phase = o.value(QStringLiteral("phase")).toString();
    m.files.clear();
    m.old.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray())
        m.files << v.toString();
    for (const QJsonValue& v : o.value(QStringLiteral("old")).toArray())
        m.old << v.toString();
    return !m.phase.isEmpty();
}

// Every old file still in old/ goes back to its place.
bool moveOldBack(const QString& dataDir, const QString& work, const Marker& m)
{
    // The loop keeps going after a failure so that as many files as possible come back, and it
    // skips names that are no longer in old/, so a second run after a crash picks up where the
    // first stopped.
    bool ok = true;
    for (const QString& name : m.old) {
        const QString from = QDir(work).filePath(OldFolder + QLatin1Char('/') + name);
        if (exists(from) && !renameFile(from, QDir(dataDir).filePath(name)))
            ok = false;
    }
    // The folder is synced even when a rename failed.
    return syncDir(dataDir) && ok;
}

// Removes the new files and puts the old ones back; the work folder goes when
// that succeeded.
bool rollBack(const QString& dataDir, const QString& work, Marker m)
{
    // In "moving" no new file has come in yet, and in "restoring" the new files are already gone,
    // so both phases go straight to moving the old files back.
    if (m.phase != QLatin1String("moving") && m.phase != QLatin1String("restoring")) {
        m.phase = QStringLiteral("rollback");
        if (!writeMarker(work, m))
            return false;
        MaintenancePausePoint("restore-rollback");
        // Companion files here now belong to the new database (the old ones
        // went to old/ before any new file came in).
        for (const QString& name : companionNames())
            QFile::remove(QDir(dataDir).filePath(name));
        // A new file that shares a name with an old one is not removed here, because moving the
        // old one back replaces it.
        for (const QString& name : m.files) {
            if (!m.old.contains(name))
                QFile::remove(QDir(dataDir).filePath(name));
        }
        // Marking "restoring" before moving anything back means a crash during the move does not
        // rerun the deletions above, which would otherwise delete old companion files that had
        // already been returned.
        m.phase = QStringLiteral("restoring");
        if (!writeMarker(work, m))
            return false;
    }
    if (!moveOldBack(dataDir, work, m))
        return false;
    // The work folder, marker included, is removed only after every old file is back; a failure
    // leaves the marker for the next start.
    return QDir(work).removeRecursively();
}

// Moves the rest of the new files in.
bool rollForward(const QString& dataDir, const QString& work, Marker m)
{
    // Names already moved into the data folder are skipped, so a rerun after a crash continues
    // where the first run stopped.
    bool ok = true;
    for (const QString& name : m.files) {
        const QString from = QDir(work).filePath(NewFolder + QLatin1Char('/') + name);
        if (exists(from) && !renameFile(from, QDir(dataDir).filePath(name)))
            ok = false;
    }
    if (!ok || !syncDir(dataDir))
        return false;
    m.phase = QStringLiteral("placed");
    return writeMarker(work, m);
}

// The new data stays: the marker first (from then on the work folder is
// only leftovers), then the old files.
bool finish(const QString& work)
{
    // Once the marker is gone, RestorePending is false and FinishInterruptedRestore treats
    // whatever remains of the folder as leftovers and deletes it; only the folder removal decides
    // the return value.
    QFile::remove(QDir(work).filePath(MarkerName));
    syncDir(work);
    return QDir(work).removeRecursively();
}

// Why an archive entry name cannot be restored; empty when it is a plain
// file name.
QString badName(const QString& name)
{
    // Rejects any name that could land outside new/ or name a subfolder: either platform's
    // separator, a drive colon, or a control character. For example, "sub/a.db" fails on '/'.
    if (name.isEmpty())
        return QStringLiteral("empty entry name");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("entry %1").arg(name);
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return QStringLiteral("entry %1 is not a plain file name").arg(name);
    }
    if (IsDatabaseCompanionFile(name))
        return QStringLiteral("entry %1 is a companion file of a live database").arg(name);
    return {};
}

// Entries written by a running program that a restore leaves out: the lock
// file an older archive may hold, our own work files.
bool skippedEntry(const QString& name)
{
    // A work file is skipped only after it has passed the name and type checks in stage; companion
    // files never get here, since badName has already refused them.
    return IsDataFolderWorkFile(name) && !IsDatabaseCompanionFile(name);
}

} // namespace

void SetRestoreFreeSpaceProbe(std::function<qint64(const QString&)> probe)
{
    // Replaces the probe used by every later restore; an empty function brings back the real disk
    // query.
    freeSpaceProbe() = std::move(probe);
}

QString RestoreWorkFolder(const QString& dataDir)
{
    // Inside the data folder, so the renames between it and the data stay on one file system.
    return QDir(dataDir).filePath(QStringLiteral(".vigorant-restore"));
}

bool RestorePending(const QString& dataDir)
{
    // Only a marker counts as pending; a work folder from staging alone does not.
    return QFileInfo::exists(QDir(RestoreWorkFolder(dataDir)).filePath(MarkerName));
}

Restore::Restore(const QString& dataDir, const QString& archive)
    : Restore(ConnectionSpec::sqlite(QDir(dataDir).absolutePath()), dataDir, archive)
{
}

Restore::Restore(const ConnectionSpec& data, const QString& dataDir, const QString& archive)
    : m_data(data)
    , m_dataDir(QDir(dataDir).absolutePath())
    , m_archive(archive)
    , m_work(RestoreWorkFolder(m_dataDir))
{
}

Restore::~Restore()
{
    // While only staged, the data folder is untouched, so dropping the work folder is enough; once
    // swapped, the old files are moved back.
    if (m_state == State::Staged)
        QDir(m_work).removeRecursively();
    else if (m_state == State::Swapped)
        rollback();
}

bool Restore::fail(const QString& message, const QString& detail)
{
    // Keeps the user's message and the technical detail and returns false, so callers can return
    // fail(...) directly.
    m_message = message;
    m_detail = detail;
    return false;
}

bool Restore::stage(const BackupCallbacks& callbacks)
{
    QString busy;
    // The backup/restore lock is taken before the work folder is touched and is kept in m_lock
    // after stage returns.
    m_lock = LockBackupRestore(&busy);
    if (!m_lock)
        return fail(busy, busy);
    // An existing marker means an earlier swap never finished; clearing the folder would lose its
    // record, so the run stops here.
    if (QFileInfo::exists(QDir(m_work).filePath(MarkerName)))
        return fail(QStringLiteral("지난 복구가 끝나지 않았습니다. 프로그램을 다시 시작하세요."),
            QStringLiteral("restore marker present"));
    // Whatever an earlier staging left behind without a marker is removed first, so new/ starts
    // empty.
    QDir(m_work).removeRecursively();
    const QString staged = QDir(m_work).filePath(NewFolder);
    if (!QDir().mkpath(staged) || !QDir().mkpath(QDir(m_work).filePath(OldFolder)))
        return fail(QStringLiteral("자료 폴더에 작업 폴더를 만들 수 없습니다.\r%1\r%2")
                        .arg(QDir::toNativeSeparators(m_work), systemError()),
            QStringLiteral("cannot create %1").arg(m_work));
    // From here on the destructor removes the work folder if the restore goes no further.
    m_state = State::Staged;

    int err = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency when it opens it.
    zip_t* za = zip_open(enc(m_archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString reason = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return failCheck(QStringLiteral("archive: %1").arg(reason));
    }
    struct Closer {
        zip_t* za;
        // zip_discard closes the archive without writing anything to it, on every return path.
        ~Closer() { zip_discard(za); }
    } closer { za };

    // The table of contents first: names, kinds and sizes.
    struct Entry {
        zip_uint64_t index;
        QString name;
        qint64 size;
        time_t mtime;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // A first pass over the table of contents vets every entry before any byte is written, so a
    // bad archive is refused before any disk work.
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(za, index, 0, &st) != 0)
            return failCheck(QString::fromUtf8(zip_strerror(za)));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            return failCheck(QStringLiteral("entry %1 is a folder").arg(name));
        if (const QString bad = badName(name); !bad.isEmpty())
            return failCheck(bad);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX) {
            // For Unix entries the high 16 bits hold st_mode; a type of 0 (none recorded) is
            // accepted, while symbolic links, devices and the like are refused.
            const mode_t type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG)
                return failCheck(QStringLiteral("entry %1 is not a plain file").arg(name));
        }
        if (skippedEntry(name))
            continue;
        // The comparison ignores case, so "A.db" and "a.db" together are refused, since they would
        // name one file on a case-insensitive file system.
        for (const Entry& e : entries) {
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return failCheck(QStringLiteral("entry %1 twice").arg(name));
        }
        const qint64 size = static_cast<qint64>(st.size);
        if (size < 0)
            return failCheck(QStringLiteral("entry %1 size").arg(name));
        entries.push_back({ index, name, size, st.mtime });
        total += size;
    }
    // The archive must contain the database under the same file name that the data folder uses.
    const QString dbName = QFileInfo(Database::fileIn(m_dataDir)).fileName();
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == dbName; }))
        return failCheck(QStringLiteral("no %1 in the archive").arg(dbName));
    const qint64 available = freeSpace(m_dataDir);
    // With 100 MiB to restore and 110 MiB free, the check fails because 100 + 16 > 110. A negative
    // free-space figure skips the check.
    if (available >= 0 && total + SpareBytes > available)
        return failCheck(QStringLiteral("%1 bytes to restore, %2 free").arg(total).arg(available));

    // Then every entry read through into the work folder (the library checks
    // each one's CRC at its end), never more than its stated size.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 done = 0;
    for (const Entry& e : entries) {
        if (callbacks.fileBegins)
            callbacks.fileBegins(e.name);
        const QString target = QDir(staged).filePath(e.name);
        // O_EXCL makes creation fail instead of opening a file that already exists at the target,
        // including through a symbolic link.
        const int fd = ::open(enc(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(QStringLiteral("파일을 만들 수 없습니다.\r%1\r%2")
                            .arg(QDir::toNativeSeparators(target), systemError()),
                QStringLiteral("cannot create %1").arg(target));
        zip_file_t* zf = zip_fopen_index(za, e.index, 0);
        if (!zf) {
            ::close(fd);
            return failCheck(QStringLiteral("%1: %2").arg(e.name, QString::fromUtf8(zip_strerror(za))));
        }
        qint64 written = 0;
        QString problem;
        for (;;) {
            const zip_int64_t got = zip_fread(zf, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (got < 0) {
                problem = QStringLiteral("%1: %2").arg(e.name, QString::fromUtf8(zip_file_strerror(zf)));
                break;
            }
            if (got == 0)
                break;
            // Reading stops once an entry yields more than its stated size, because the free-space
            // check relied on the stated sizes.
            if (written + got > e.size) {
                problem = QStringLiteral("%1 longer than stated").arg(e.name);
                break;
            }
            if (::write(fd, buffer.constData(), static_cast<size_t>(got)) != got) {
                problem = QStringLiteral("write %1: %2").arg(e.name, systemError());
                break;
            }
            written += got;
            done += got;
            if (callbacks.progress)
                callbacks.progress(e.size ? static_cast<int>(written * 100 / e.size) : 100,
                    total ? static_cast<int>(done * 100 / total) : 100);
        }
        zip_fclose(zf);
        // A stream that ends early is caught here, after the loop.
        if (problem.isEmpty() && written != e.size)
            problem = QStringLiteral("%1 shorter than stated").arg(e.name);
        if (problem.isEmpty() && ::fsync(fd) != 0)
            problem = QStringLiteral("sync %1: %2").arg(e.name, systemError());
        ::close(fd);
        if (!problem.isEmpty())
            return failCheck(problem);
        // Both the access and the modification time of the staged file are set to the entry's
        // time.
        const struct timespec times[2] = { { e.mtime, 0 }, { e.mtime, 0 } };
        ::utimensat(AT_FDCWD, enc(target).constData(), times, 0);
        // m_files lists only the entries that were fully written and synced; swap and refill work
        // from it.
        m_files << e.name;
    }
    if (callbacks.progress)
        callbacks.progress(100, 100);
    syncDir(staged);

    // The staged database is checked before anything in the data folder or on the server changes.
    if (const QString problem = CheckRestorableDatabase(QDir(staged).filePath(dbName)); !problem.isEmpty())
        return failCheck(problem);
    MaintenancePausePoint("restore-staged");
    return true;
}

bool Restore::safetyCopy(const QDateTime& now, const BackupCallbacks& callbacks)
{
    const QString folder = QDir(ProgramDir()).filePath(QStringLiteral("Backup"));
    // The safety archive goes to the Backup folder under the program folder, named "Auto_"
    // followed by ArchiveName(now).
    const BackupResult r
        = RunBackupNamed(m_data, m_dataDir, folder, QStringLiteral("Auto_") + ArchiveName(now), callbacks);
    // The archive path is recorded before ok is checked, so it is kept even when the backup
    // failed.
    m_safetyCopy = r.archive;
    if (!r.ok)
        return fail(
            QStringLiteral("현재 자료를 먼저 백업하지 못해 복구하지 않았습니다.\r") + r.message, r.message);
    MaintenancePausePoint("restore-safety-copy");
    return true;
}

bool Restore::checkOtherDesks(const QList<qint64>& own)
{
    // Local data always passes; on a server the check fails if any session outside own is
    // connected.
    if (!onServer())
        return true;
    try {
        Database server(QStringLiteral("restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        server.open(m_data);
        if (const int desks = OtherDeskCount(server, own); desks > 0)
            return fail(OtherDesksMessage(desks), QStringLiteral("%1 other sessions").arg(desks));
    } catch (const DbError& e) {
        return fail(e.message(), e.message());
    }
    return true;
}

bool Restore::refill(const QList<qint64>& own, const BackupCallbacks& callbacks)
{
    // Needs a staged archive and server data; otherwise nothing is touched.
    if (!onServer() || m_state != State::Staged)
        return fail(RestoreFailedText, QStringLiteral("nothing staged for a server"));
    int desks = 0;
    QString detail;
    try {
        Database server(QStringLiteral("restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        server.open(m_data);
        desks = RefillServerFromFolder(
            server, QDir(m_work).filePath(NewFolder), own, [&callbacks](int done, int total, const QString&) {
                if (callbacks.progress && total > 0)
                    callbacks.progress(done * 100 / total, done * 100 / total);
                // Half the tables refilled, nothing committed.
                if (done == total / 2)
                    MaintenancePausePoint("restore-refill");
            });
    } catch (const DbError& e) {
        detail = e.message();
    }
    // Done either way: the server holds the new data or, rolled back, the old.
    QDir(m_work).removeRecursively();
    // Done is set and the lock released whatever the outcome, so the destructor leaves the server
    // alone afterwards.
    m_state = State::Done;
    m_lock.reset();
    // Other connected desks are reported in preference to an engine error.
    if (desks > 0)
        return fail(OtherDesksMessage(desks), QStringLiteral("%1 other sessions").arg(desks));
    if (!detail.isEmpty())
        return fail(RestoreFailedText, detail);
    return true;
}

bool Restore::swap()
{
    if (onServer())
        return fail(RestoreFailedText, QStringLiteral("the data lives on a server"));
    if (m_state != State::Staged)
        return fail(RestoreFailedText, QStringLiteral("nothing staged"));
    Marker m;
    m.phase = QStringLiteral("moving");
    m.files = m_files;
    // old holds every archive name and every companion file already in the data folder. For an
    // archive with the database and one settings file, and a folder holding the database and its
    // -wal file, old is the database and -wal, and the settings file simply arrives.
    for (const QString& name : m_files + companionNames()) {
        if (exists(QDir(m_dataDir).filePath(name)) && !m.old.contains(name))
            m.old << name;
    }
    if (!writeMarker(m_work, m))
        return fail(QStringLiteral("복구 작업 파일을 쓸 수 없습니다.\r%1").arg(systemError()),
            QStringLiteral("marker: %1").arg(systemError()));
    // Swapped is set only once the marker is on disk, so from here on the destructor rolls back.
    m_state = State::Swapped;

    const QDir data(m_dataDir);
    const QDir work(m_work);
    // undo reads the marker back from disk instead of using m, so it acts on the phase last
    // written. If the rollback fails, the state stays Swapped and the marker remains for the next
    // start.
    auto undo = [&](const QString& what) {
        const QString reason = QStringLiteral("%1: %2").arg(what, systemError());
        Marker current;
        if (readMarker(m_work, current) && rollBack(m_dataDir, m_work, current))
            m_state = State::Done;
        return fail(QStringLiteral("자료 파일을 바꾸지 못했습니다.\r%1").arg(reason), reason);
    };
    for (const QString& name : m.old) {
        if (!renameFile(data.filePath(name), work.filePath(OldFolder + QLatin1Char('/') + name)))
            return undo(name);
        MaintenancePausePoint("restore-moving");
    }
    // Each batch of renames is synced before the next marker is written, so the marker never
    // claims a phase the disk has not reached.
    if (!syncDir(m_dataDir))
        return undo(QStringLiteral("sync"));

    m.phase = QStringLiteral("placing");
    if (!writeMarker(m_work, m))
        return undo(QStringLiteral("marker"));
    for (const QString& name : m_files) {
        if (!renameFile(work.filePath(NewFolder + QLatin1Char('/') + name), data.filePath(name)))
            return undo(name);
        MaintenancePausePoint("restore-placing");
    }
    if (!syncDir(m_dataDir))
        return undo(QStringLiteral("sync"));
    m.phase = QStringLiteral("placed");
    if (!writeMarker(m_work, m))
        return undo(QStringLiteral("marker"));
    MaintenancePausePoint("restore-placed");
    return true;
}

void Restore::commit()
{
    if (m_state != State::Swapped)
        return;
    // Once the marker is gone the new data is kept; any leftovers of the work folder are removed
    // at the next start by FinishInterruptedRestore, which then finds no marker.
    finish(m_work);
    m_state = State::Done;
    m_lock.reset();
}

bool Restore::rollback()
{
    if (m_state != State::Swapped)
        return m_state != State::Done;
    Marker m;
    if (!readMarker(m_work, m) || !rollBack(m_dataDir, m_work, m))
        return fail(
            QStringLiteral("이전 자료를 되돌리지 못했습니다.\r%1").arg(QDir::toNativeSeparators(m_work)),
            QStringLiteral("rollback failed"));
    m_state = State::Done;
    m_lock.reset();
    return true;
}

RestoreRecovery FinishInterruptedRestore(const QString& dataDir, QString* message)
{
    const QString work = RestoreWorkFolder(dataDir);
    auto say = [message](const QString& text) {
        if (message)
            *message = text;
    };
    say(QString());
    // No work folder means there is nothing to recover.
    if (!QFileInfo(work).isDir())
        return RestoreRecovery::Nothing;
    Marker m;
    if (!readMarker(work, m)) {
        // Staging that never reached the swap: the data was not touched.
        if (!QFileInfo::exists(QDir(work).filePath(MarkerName))) {
            QDir(work).removeRecursively();
            return RestoreRecovery::Nothing;
        }
        say(QStringLiteral("중단된 자료 복구의 기록을 읽을 수 없습니다.\r%1\r구입처에 문의하세요.")
                .arg(QDir::toNativeSeparators(work)));
        return RestoreRecovery::Failed;
    }
    // In "placing" every old file is already out of the data folder, so completing the move is the
    // way on; "placed" needs only finish.
    const bool forward = m.phase == QLatin1String("placing") || m.phase == QLatin1String("placed");
    bool ok;
    if (forward)
        ok = (m.phase == QLatin1String("placed") || rollForward(dataDir, work, m)) && finish(work);
    else
        ok = rollBack(dataDir, work, m);
    if (!ok) {
        say(QStringLiteral("중단된 자료 복구를 정리하지 못했습니다.\r%1\r구입처에 문의하세요.")
                .arg(QDir::toNativeSeparators(work)));
        return RestoreRecovery::Failed;
    }
    if (forward) {
        say(QStringLiteral("중단되었던 자료 복구를 마쳤습니다."));
        return RestoreRecovery::Completed;
    }
    say(QStringLiteral("중단되었던 자료 복구를 취소하고 이전 자료로 되돌렸습니다."));
    return RestoreRecovery::RolledBack;
}
