/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format, initialising the library
 * once per process.
 */
#include "common/password.h"

#include <sodium.h>

#include <mutex>

namespace {

bool sodiumReady()
{
    static std::once_flag once;
    static bool ready = false;
    // call_once runs the init once even across threads; a failed init is remembered, so every
    // later call fails as well.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

} // namespace

QString EncodePassword(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    if (!sodiumReady())
        return QStringLiteral("!");
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QStringLiteral("!");
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    // This case is settled before sodium is needed, so an empty password still matches when
    // initialisation failed.
    if (stored.isEmpty())
        return typed.isEmpty();
    if (typed.isEmpty() || !sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(
               hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}
