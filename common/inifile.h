#pragma once
// Windows-style ini files ("[Section]" lines and "key=value" lines), UTF-8.
// A file that is not valid UTF-8 was written by an older installation in the
// Korean Windows code page (CP949): it is read as such and written back in
// UTF-8 at its first change.
//
// Every call opens the file, reads or writes one key, and closes it again; no
// copy is kept in memory. Section and key names match case-insensitively;
// keys and values are trimmed of surrounding blanks when read. A missing file
// or key gives the default. The first write creates the file; a write keeps
// every other line as it was, and goes through a temporary file that is
// renamed over the old one only after every byte has reached the disk, so a
// crash or a full disk never leaves a half-written or empty file: a failed
// write leaves the old file exactly as it was. A new file is readable by its
// owner only; an existing file keeps its mode.

#include <QString>
#include <QStringList>

class IniFile {
public:
    static QString readString(
        const QString& path, const QString& section, const QString& key, const QString& def = QString());
    // A value that is not a decimal integer gives the default.
    static int readInteger(const QString& path, const QString& section, const QString& key, int def);
    // "1"/"True"/"true" (any case) are true, "0"/"False" false, other integers
    // true when not 0; anything else gives the default.
    static bool readBool(const QString& path, const QString& section, const QString& key, bool def);

    // False when the file cannot be written (lastError() says why); the file
    // is then left as it was.
    static bool writeString(
        const QString& path, const QString& section, const QString& key, const QString& value);
    static bool writeInteger(const QString& path, const QString& section, const QString& key, int value);
    // Writes "1" or "0".
    static bool writeBool(const QString& path, const QString& section, const QString& key, bool value);

    static bool sectionExists(const QString& path, const QString& section);
    static bool keyExists(const QString& path, const QString& section, const QString& key);
    // Keys of the section in file order.
    static QStringList keys(const QString& path, const QString& section);
    // Removes the section header and all its lines.
    static bool eraseSection(const QString& path, const QString& section);
    static bool deleteKey(const QString& path, const QString& section, const QString& key);

    // Why the last failed write failed (system text), empty after a success.
    static QString lastError();
};
