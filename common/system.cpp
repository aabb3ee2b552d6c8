/*
 * Machine probes and small file helpers built on Qt: the environment, a lookup of the host's own
 * name, the build's version text, and the trash and a backup copy of a file.
 */
#include "common/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>

#ifndef VIGORANT_VERSION_TEXT
// Without a version set at build time the text is empty, which splits into one part, so
// FileVersionText gives "알수없음".
#define VIGORANT_VERSION_TEXT ""
#endif

bool IsNotNT()
{
    // The variable was read into a 128-character buffer.
    const QString os = qEnvironmentVariable("OS").left(127);
    return !os.contains(QLatin1String("NT"));
}

bool NetworkAvailable()
{
    // The lookup is synchronous, and only the last address it returns is judged.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return false;
    const QString last = info.addresses().last().toString();
    return !last.isEmpty() && last != QLatin1String("127.0.0.1") && last != QLatin1String("::1");
}

QString VersionTextOf(const QString& versionText)
{
    const QStringList parts = versionText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QStringLiteral("알수없음");
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok, 10);
        if (!ok || n > 0xFFFF)
            return QStringLiteral("알수없음");
        numbers.append(QString::number(n));
    }
    return numbers.join(QLatin1Char('.'));
}

QString FileVersionText()
{
    return VersionTextOf(QStringLiteral(VIGORANT_VERSION_TEXT));
}

int ProgramVersionNumber()
{
    return 9;
}

bool RecycleFile(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    return QFile::moveToTrash(fileName);
}

bool SaveExeBackup(const QString& dir, const QString& fileName)
{
    const QFileInfo source(QDir(dir), fileName);
    if (!source.isFile())
        return false;
    QDir backup(dir);
    if (!backup.mkpath(QStringLiteral("backup")) || !backup.cd(QStringLiteral("backup")))
        return false;
    const QString target = backup.filePath(source.fileName());
    // QFile::copy does not overwrite an existing target, so the old copy is removed first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source.absoluteFilePath(), target);
}
