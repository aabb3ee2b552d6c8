#pragma once
// Windows-style ini files ("[Section]" lines and "key=value" lines), UTF-8.
//
// Every call opens the file, reads or writes one key, and closes it again; no
// copy is kept in memory. Section and key names match case-insensitively;
// keys and values are trimmed of surrounding blanks when read. A missing file
// or key gives the default. The first write creates the file; a write keeps
// every other line as it was, and goes through a temporary file that is
// renamed over the old one, so a crash never leaves a half-written file.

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

    // False when the file cannot be written.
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
};
