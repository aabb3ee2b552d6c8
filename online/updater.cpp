/*
 * Checks a web server for a newer signed release of the program and, if one exists, replaces the
 * program file in place. check() fetches an information file and its detached signature and
 * verifies the signature with the configured public key. It then parses the Version, File, Size
 * and SHA256 lines and, only for a higher version, downloads the program, capped at the signed
 * size. The bytes must match that size and hash before they go into a temporary file beside the
 * target, which is synced and given the target's permissions. The backup hook then runs and a
 * rename swaps the new file in; every failure returns before that rename.
 */
#include "online/updater.h"

#include "online/updatekey.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <sodium.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Size caps for the info and signature downloads; the program's cap is its signed Size.
constexpr qint64 MaxInfoBytes = 64 * 1024;
constexpr qint64 MaxSignatureBytes = 1024;

// Initialises libsodium on first use; the function-local static keeps that result for every later
// call.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Requires 1 to maxLength ASCII digits, so signs, spaces and empty values fail; 9 digits keep
// Version within int, and 15 keep Size within qint64.
bool isDigits(QByteArrayView text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Returns true for empty input, so callers check the length themselves.
bool isHex(QByteArrayView text)
{
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Raw 64-byte signature from the downloaded signature file; empty when it is neither form.
QByteArray decodeSignature(const QByteArray& sig)
{
    // Exactly 64 bytes is taken as raw and untrimmed; otherwise it must be 128 hex characters once
    // whitespace is trimmed.
    if (sig.size() == crypto_sign_BYTES)
        return sig;
    const QByteArray text = sig.trimmed();
    if (text.size() == 2 * crypto_sign_BYTES && isHex(text))
        return QByteArray::fromHex(text);
    return {};
}

// Result of fetch: body is kept only when ok, and error is set only when not.
struct Fetched {
    bool ok = false;
    QByteArray body;
    QString error;
};

// HTTP GET, waiting with a local event loop. Bodies larger than maxBytes are
// refused. The transfer gives up when nothing arrives for idleTimeoutMs; a
// slow line that keeps delivering is waited for however long the file takes.
Fetched fetch(QNetworkAccessManager& nam, const QString& address, int idleTimeoutMs, qint64 maxBytes)
{
    Fetched result;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Only absolute http or https addresses with a host are fetched.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        result.error = QStringLiteral("bad address: ") + address;
        return result;
    }

    QNetworkRequest request(url);
    // Qt's own transfer timeout is set too, alongside the idle timer below.
    request.setTransferTimeout(idleTimeoutMs);
    // AlwaysNetwork bypasses any cache, so each check sees the server's current files.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));

    bool tooLarge = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Each chunk restarts the idle timer and is appended; once the body passes maxBytes the reply
    // is aborted, only once, which finishes it and ends the loop.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        timer.start(idleTimeoutMs);
        result.body += reply->readAll();
        if (result.body.size() > maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // When the idle timer expires, the transfer is aborted and the loop ends directly.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    // Headers arriving count as progress too.
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] { timer.start(idleTimeoutMs); });
    // A reply that has already finished is not waited on.
    if (!reply->isFinished()) {
        timer.start(idleTimeoutMs);
        loop.exec();
    }
    if (!reply->isFinished()) {
        timedOut = true;
        reply->abort();
    }
    // Collects bytes that arrived after the last readyRead.
    if (!tooLarge && !timedOut)
        result.body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The first matching cause wins: timeout, then size, then network error, then any status other
    // than 200.
    if (timedOut)
        result.error = QStringLiteral("timed out: ") + address;
    else if (tooLarge || result.body.size() > maxBytes)
        result.error = QStringLiteral("answer too large: ") + address;
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status != 200)
        result.error = QStringLiteral("HTTP status %1: %2").arg(status).arg(address);
    else
        result.ok = true;
    // A failed result never carries a partial body.
    if (!result.ok)
        result.body.clear();
    return result;
}

// remoteVersion stays -1 when no information file has been parsed yet.
UpdateResult failed(const QString& reason, int remoteVersion = -1)
{
    return UpdateResult { UpdateStatus::Failed, reason, remoteVersion };
}

// Flushes the directory entry of a rename to disk; best effort.
void syncDirectory(const QString& dir)
{
    // O_DIRECTORY makes open fail unless dir is a directory, and any failure just skips the sync.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<UpdateInfo> ParseUpdateInfo(const QByteArray& info)
{
    QByteArray text = info;
    // Drops a leading UTF-8 byte-order mark so the first key still reads as "Version".
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    UpdateInfo result;
    bool haveVersion = false, haveFile = false, haveSize = false, haveHash = false;
    // Lines are split on LF, and trimming then removes any CR, so CRLF files parse the same.
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line with no '=', or one starting with '=' (an empty key), rejects the whole file.
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Version") {
            // Each key may appear only once: a second Version, even an equal one, fails.
            if (haveVersion || !isDigits(value, 9))
                return std::nullopt;
            result.version = value.toInt();
            haveVersion = true;
        } else if (key == "File") {
            const QString name = QString::fromUtf8(value);
            // Only a bare file name: no separator of either kind, and not "." or "..".
            if (haveFile || name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")
                || name.contains(u'/') || name.contains(u'\\'))
                return std::nullopt;
            result.fileName = name;
            haveFile = true;
        } else if (key == "Size") {
            if (haveSize || !isDigits(value, 15))
                return std::nullopt;
            result.size = value.toLongLong();
            // Size=0 passes the digit test but is refused here.
            if (result.size <= 0)
                return std::nullopt;
            haveSize = true;
        } else if (key == "SHA256") {
            // Exactly 64 hex digits, stored as 32 raw bytes to compare with QCryptographicHash
            // output.
            if (haveHash || value.size() != 64 || !isHex(value))
                return std::nullopt;
            result.sha256 = QByteArray::fromHex(value);
            haveHash = true;
        }
        // Other keys are left for later versions of the format.
    }
    // All four keys are required.
    if (!haveVersion || !haveFile || !haveSize || !haveHash)
        return std::nullopt;
    return result;
}

// Produces text that ParseUpdateInfo accepts, with the hash in lower-case hex and a newline after
// each line; fileName is written unchecked.
QByteArray MakeUpdateInfo(int version, const QString& fileName, const QByteArray& fileBytes)
{
    QByteArray info;
    info += "Version=" + QByteArray::number(version) + '\n';
    info += "File=" + fileName.toUtf8() + '\n';
    info += "Size=" + QByteArray::number(fileBytes.size()) + '\n';
    info += "SHA256=" + QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex() + '\n';
    return info;
}

// Detached 64-byte Ed25519 signature; empty when libsodium fails to start or the secret key is not
// 64 bytes.
QByteArray SignUpdateInfo(const QByteArray& info, const QByteArray& secretKey64)
{
    if (!sodiumReady() || secretKey64.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
        reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()),
        reinterpret_cast<const unsigned char*>(secretKey64.constData()));
    return sig;
}

bool VerifyUpdateInfo(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey32)
{
    // Any key that is not exactly 32 bytes is rejected before the signature is decoded.
    if (!sodiumReady() || publicKey32.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const QByteArray sig = decodeSignature(signature);
    if (sig.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
               reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()),
               reinterpret_cast<const unsigned char*>(publicKey32.constData()))
        == 0;
}

QByteArray DefaultUpdatePublicKey()
{
    // Copies the compiled-in UpdatePublicKey bytes into a QByteArray.
    return QByteArray(
        reinterpret_cast<const char*>(UpdatePublicKey.data()), qsizetype(UpdatePublicKey.size()));
}

QString UpdateInfoFileName(const QString& exeFileName)
{
    // Lower-casing first lets ".EXE" match, and only one trailing .exe is removed: "a.exe.exe"
    // gives "a.exe.inf".
    QString name = exeFileName.toLower();
    if (name.endsWith(QStringLiteral(".exe")))
        name.chop(4);
    return name + QStringLiteral(".inf");
}

OnlineUpdater::OnlineUpdater(
    QString updateBase, QString downloadBase, QString exePath, int localVersion, QByteArray publicKey)
    : m_updateBase(std::move(updateBase))
    , m_downloadBase(std::move(downloadBase))
    , m_exePath(std::move(exePath))
    , m_localVersion(localVersion)
    , m_publicKey(std::move(publicKey))
{
}

QString OnlineUpdater::infoUrl() const
{
    // The base must end in '/', since the name is appended as it is.
    return m_updateBase + UpdateInfoFileName(QFileInfo(m_exePath).fileName());
}

QString OnlineUpdater::downloadUrl() const
{
    // Uses the program's own file name with its case kept, unlike the lower-cased info name.
    return m_downloadBase + QFileInfo(m_exePath).fileName();
}

// Returns Failed for every problem, NoUpdate with the remote version when that version is not
// newer, and Updated after the swap.
UpdateResult OnlineUpdater::check()
{
    const QFileInfo exe(m_exePath);
    if (!exe.isFile())
        return failed(QStringLiteral("program file not found: ") + m_exePath);
    // A link is replaced at its target, so the link itself stays.
    const QString target = exe.canonicalFilePath();
    const QFileInfo targetInfo(target);
    // The temporary file and the backup both use the directory of the link's target.
    const QString exeDir = targetInfo.absolutePath();
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return failed(QStringLiteral("no valid public key"));

    QNetworkAccessManager nam;
    const Fetched info = fetch(nam, infoUrl(), m_timeoutMs, MaxInfoBytes);
    if (!info.ok)
        return failed(info.error);
    const Fetched sig = fetch(nam, infoUrl() + QStringLiteral(".sig"), m_timeoutMs, MaxSignatureBytes);
    if (!sig.ok)
        return failed(sig.error);
    // Checked against the exact downloaded bytes before parsing, so any edited line fails here.
    if (!VerifyUpdateInfo(info.body, sig.body, m_publicKey))
        return failed(QStringLiteral("bad signature on the information file"));

    const std::optional<UpdateInfo> parsed = ParseUpdateInfo(info.body);
    if (!parsed)
        return failed(QStringLiteral("malformed information file"));
    // Numeric comparison: an equal or lower version is no update, and nothing more is fetched.
    if (parsed->version <= m_localVersion)
        return UpdateResult { UpdateStatus::NoUpdate, QString(), parsed->version };
    // Compared with the name the program was given (the link's name if it is a link), not the
    // target's.
    if (parsed->fileName != exe.fileName())
        return failed(QStringLiteral("information file is for %1").arg(parsed->fileName), parsed->version);

    // maxBytes is the signed size, so a longer body is aborted during the download.
    const Fetched program = fetch(nam, downloadUrl(), m_timeoutMs, parsed->size);
    if (!program.ok)
        return failed(program.error, parsed->version);
    // Catches a shorter body, since a longer one has already failed inside fetch.
    if (program.body.size() != parsed->size)
        return failed(
            QStringLiteral("size mismatch: %1 bytes, expected %2").arg(program.body.size()).arg(parsed->size),
            parsed->version);
    if (QCryptographicHash::hash(program.body, QCryptographicHash::Sha256) != parsed->sha256)
        return failed(QStringLiteral("SHA-256 mismatch"), parsed->version);

    // Write beside the program so the final rename stays on one file system.
    QTemporaryFile temp(
        exeDir + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".update-XXXXXX"));
    // The hidden name .<target>.update-XXXXXX sits in the same directory; on any later failure the
    // QTemporaryFile destructor removes it.
    if (!temp.open())
        return failed(QStringLiteral("cannot create a temporary file in ") + exeDir, parsed->version);
    // flush empties Qt's buffer and fsync pushes the data to disk before the file may replace the
    // program.
    if (temp.write(program.body) != program.body.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return failed(QStringLiteral("cannot write ") + temp.fileName(), parsed->version);
    // The target's permissions, plus owner read, write and execute in case any of them were
    // missing.
    const QFile::Permissions perms
        = QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!temp.setPermissions(perms))
        return failed(QStringLiteral("cannot set permissions on ") + temp.fileName(), parsed->version);
    temp.close();

    // The backup runs only after the new file is fully written and checked, just before the swap,
    // so a failed download never triggers it.
    if (m_saveBackup)
        m_saveBackup(exeDir, target);

    // Within one file system, rename replaces the target in a single step, and the target's name
    // then refers to the new contents.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData())
        != 0)
        return failed(QStringLiteral("cannot replace ") + target, parsed->version);
    // The temporary name no longer exists after the rename, so auto-removal is turned off.
    temp.setAutoRemove(false);
    // Flushes the directory so that the rename itself is durable.
    syncDirectory(exeDir);
    return UpdateResult { UpdateStatus::Updated, QString(), parsed->version };
}
