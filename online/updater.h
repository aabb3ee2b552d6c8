#pragma once
// Online update of the program file: a signed information file on the update
// server names the newest version; a newer program is downloaded, checked and
// put in place of the running executable.
//
// Information file address: update base address followed by the executable's
// file name in lower case, a trailing ".exe" removed, and ".inf" appended
// ("vigorant" -> "vigorant.inf", "Vigorant.exe" -> "vigorant.inf"). The
// program itself comes from the download base address followed by the
// executable's file name. Base addresses are used as given (end them with "/").
//
// Information file: UTF-8 text lines
//     Version=<integer>
//     File=<file name of the executable>
//     Size=<bytes>
//     SHA256=<hex>
// and beside it "<info address>.sig": the detached Ed25519 signature of the
// exact information file bytes, raw (64 bytes) or as hexadecimal text.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

enum class UpdateStatus {
    NoUpdate, // the server has no newer version
    Updated, // the program file was replaced; the new version runs from the next start
    Failed, // nothing was changed; see the reason
};

struct UpdateResult {
    UpdateStatus status = UpdateStatus::Failed;
    QString reason; // short diagnostic text for Failed
    int remoteVersion = -1; // version named by the server, -1 when unknown
};

struct UpdateInfo {
    int version = 0;
    QString fileName;
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

// Parses an information file; nullopt when a field is missing, repeated or malformed.
std::optional<UpdateInfo> ParseUpdateInfo(const QByteArray& info);

// Release side: the information file text for a program file.
QByteArray MakeUpdateInfo(int version, const QString& fileName, const QByteArray& fileBytes);

// Release side: the raw 64-byte signature of the information file with a
// 64-byte Ed25519 secret key; empty when the key has the wrong size.
QByteArray SignUpdateInfo(const QByteArray& info, const QByteArray& secretKey64);

// Checks a signature (raw 64 bytes or hexadecimal text) against a 32-byte public key.
bool VerifyUpdateInfo(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey32);

// The key built into the program.
QByteArray DefaultUpdatePublicKey();

// "vigorant" -> "vigorant.inf", see above.
QString UpdateInfoFileName(const QString& exeFileName);

class OnlineUpdater {
public:
    // Called with the executable's directory and full path just before the
    // program file is replaced, to keep a copy in "backup/".
    using SaveBackup = std::function<void(QString dir, QString file)>;

    OnlineUpdater(QString updateBase, QString downloadBase, QString exePath, int localVersion = 9,
        QByteArray publicKey = DefaultUpdatePublicKey());

    void setSaveBackup(SaveBackup saveBackup) { m_saveBackup = std::move(saveBackup); }
    // How long a transfer may go without receiving anything (default 10 s).
    // A slow transfer that keeps receiving is never cut off.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    QString infoUrl() const;
    QString downloadUrl() const;

    // Runs the whole check on the calling thread; the event loop keeps running
    // while waiting for the server. Any failure leaves the program file untouched.
    UpdateResult check();

private:
    QString m_updateBase;
    QString m_downloadBase;
    QString m_exePath;
    int m_localVersion;
    QByteArray m_publicKey;
    SaveBackup m_saveBackup;
    int m_timeoutMs = 10000;
};
