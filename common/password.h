#pragma once
// Stored form of user passwords: a salted Argon2id hash (libsodium), never a
// reversible encoding. An empty password is stored as an empty text.

#include <QString>

// The stored form of a password; empty for an empty password. Should hashing
// fail (out of memory) the result is "!", which no password matches, so a
// failure can never leave an account without a password.
QString EncodePassword(const QString& plain);
// True when the typed password belongs to the stored form. An empty stored
// form matches only an empty typed password.
bool PasswordMatches(const QString& typed, const QString& stored);
