#pragma once
// Helpers of the restore tests: program folders with data, hand-made zip
// archives, and the exact state of a folder to compare before and after.

#include "common/appconfig.h"
#include "data/bootstrap.h"
#include "data/database.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <map>
#include <sys/stat.h>
#include <zip.h>

inline QString archiveTestTemp()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A program folder whose data folder holds every table and one visit named
// `visitName`, plus "memo.txt" with the same text.
struct ProgramFolder {
    QTemporaryDir dir { archiveTestTemp() + QStringLiteral("/restore-XXXXXX") };
    QString data;

    explicit ProgramFolder(const QString& visitName = QStringLiteral("old"))
    {
        SetProgramDir(dir.path());
        Database db(QStringLiteral("pf-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!CreateTables(db))
            return;
        data = db.dataDir();
        setVisit(visitName);
    }
    // Replaces the visits and the memo with one named so.
    void setVisit(const QString& name) const
    {
        Database db(QStringLiteral("pf-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(data);
        db.exec(QStringLiteral("DELETE FROM Visit"));
        db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('00001', ?, 1)"), { name });
        db.close();
        write(QStringLiteral("memo.txt"), name.toUtf8());
    }
    // The visit names of the data folder, and the memo after a bar.
    QString state() const
    {
        Database db(QStringLiteral("pf-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(data);
        QStringList names;
        QSqlQuery q = db.exec(QStringLiteral("SELECT Name FROM Visit ORDER BY Name"));
        while (Database::next(q))
            names << q.value(0).toString();
        db.close();
        QFile memo(QDir(data).filePath(QStringLiteral("memo.txt")));
        memo.open(QIODevice::ReadOnly);
        return names.join(QLatin1Char(',')) + QLatin1Char('|') + QString::fromUtf8(memo.readAll());
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(QDir(data).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString backupDir() const { return QDir(dir.path()).filePath(QStringLiteral("Backup")); }
};

// Every file under a folder (recursively, hidden ones too) with its bytes,
// mode and modification time.
inline std::map<QString, QByteArray> folderState(const QString& dir)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray bytes;
        if (info.isFile() && !info.isSymLink()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            bytes = f.readAll();
        }
        bytes += "|" + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + "|"
            + QByteArray::number(static_cast<int>(info.permissions()));
        out[QDir(dir).relativeFilePath(path)] = bytes;
    }
    return out;
}

struct ZipEntry {
    QString name;
    QByteArray bytes;
    quint32 unixMode = 0; // 0: the library's default (a plain file)
};

// Writes a zip archive of the given entries; false when the library refuses.
inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    QFile::remove(path);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za)
        return false;
    for (const ZipEntry& e : entries) {
        // The library frees the buffer's source with the archive; the bytes
        // must outlive zip_close, so they are copied.
        void* copy = ::malloc(static_cast<size_t>(e.bytes.size()) + 1);
        ::memcpy(copy, e.bytes.constData(), static_cast<size_t>(e.bytes.size()));
        zip_source_t* src = zip_source_buffer(za, copy, static_cast<zip_uint64_t>(e.bytes.size()), 1);
        const zip_int64_t idx = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        if (e.unixMode)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                static_cast<zip_uint32_t>(e.unixMode) << 16);
    }
    return zip_close(za) == 0;
}

// The bytes of one entry of an archive (empty when missing).
inline QByteArray zipEntry(const QString& path, const QString& name)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
        bytes.resize(static_cast<qsizetype>(st.size));
        if (zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0)) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_discard(za);
    return bytes;
}

#ifdef VIGORANTCTL_PATH
struct CtlRun {
    int code = -1; // -2: did not end normally
    QString out;
    QString err;
};

// Runs vigorantctl to its end.
inline CtlRun ctl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VIGORANTCTL_PATH), args);
    CtlRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts vigorantctl with the pause point set, waits until it stops there
// and kills it (SIGKILL). False when it never reached the step.
bool killAt(const QStringList& args, const QString& step, QString* log)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIGORANT_PAUSE_AT"), step);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VIGORANTCTL_PATH), args);
    QByteArray err;
    const QByteArray wanted = "paused " + step.toUtf8();
    QElapsedTimer timer;
    timer.start();
    while (!err.contains(wanted) && timer.elapsed() < 120000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(200);
        err += p.readAllStandardError();
    }
    const bool reached = err.contains(wanted);
    p.kill();
    p.waitForFinished(30000);
    *log = QString::fromUtf8(err + p.readAllStandardError() + p.readAllStandardOutput());
    return reached;
}
#endif
