#pragma once
// Passwords as the club's old program stored them: each character XORed
// with the high byte of a 16-bit running key that then becomes
// (key + output byte) × multiplier + increment, the output written as
// upper-case hexadecimal. The encoding can be undone, so the import decodes
// each stored password once and keeps only this program's hash of it.
//
// The three constants of the old encoder were never published. They are a
// setting (Vigorant.ini [Import] OldPasswordKey = "initial,multiplier,increment",
// decimal or 0x hexadecimal) or an option of the import, or they are
// recovered from one user's stored password and the password itself.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct OldPasswordKey {
    quint16 initial = 0;
    quint16 multiplier = 0;
    quint16 increment = 0;
    bool operator==(const OldPasswordKey&) const = default;
};

// "initial,multiplier,increment", each decimal or 0x hexadecimal, 0 to 65535.
std::optional<OldPasswordKey> ParseOldPasswordKey(const QString& text);
QString OldPasswordKeyText(const OldPasswordKey& key);

// The stored form of `plain` (code-page bytes) under the key.
QString EncodeOldPassword(const QByteArray& plain, const OldPasswordKey& key);
// The password bytes of a stored form; nothing when it is not hexadecimal.
std::optional<QByteArray> DecodeOldPassword(const QString& stored, const OldPasswordKey& key);
// The password as text when it is one a user could have typed: 1 to 10
// (the old entry box's limit) printable ASCII characters; nothing else.
std::optional<QString> UsableOldPassword(const QByteArray& plain);

// Every key under which `stored` is the encoding of `known` (at least 4
// characters: shorter passwords leave too many keys). The first character
// gives the initial key's high byte; the other 40 bits are found through
// the differences of successive keys, which do not depend on the increment.
// At most `limit` keys are returned.
QList<OldPasswordKey> RecoverOldPasswordKeys(const QString& stored, const QByteArray& known, int limit = 64);

// The constants of the setting Vigorant.ini [Import] OldPasswordKey, when set and valid.
std::optional<OldPasswordKey> OldPasswordKeySetting();
