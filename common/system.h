#pragma once
// Probes of the machine and small file operations.

#include <QString>

// True when the environment variable "OS" does not contain "NT".
bool IsNotNT();
// Looks up this host's own name; true when the last address found is neither
// empty nor a loopback address ("127.0.0.1", and "::1" for IPv6 hosts). False
// when the lookup fails.
bool NetworkAvailable();
// The program version as four numbers "a.b.c.d"; "알수없음" when the version
// of the build cannot be read as four numbers.
QString FileVersionText();
// The same rule applied to a given version text (for the build's own text,
// VIGORANT_VERSION_TEXT, use FileVersionText()).
QString VersionTextOf(const QString& versionText);
// The program's version number compared with the online version.
int ProgramVersionNumber();
// Moves the file to the desktop trash; false when it does not exist or the
// move fails.
bool RecycleFile(const QString& fileName);
// Copies the file into dir/backup/ (created when missing), replacing an older
// copy. A relative file name is taken relative to dir. True on success.
bool SaveExeBackup(const QString& dir, const QString& fileName);
