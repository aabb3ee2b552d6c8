/*
 * Tests the online updater end to end against a local HTTP server that serves an information file,
 * its detached signature and the new program. init gives every test a fresh temporary directory
 * holding an old program, and a fresh server. publish places a release under /upd/ and /dl/,
 * optionally broken in one chosen way. makeUpdater builds an OnlineUpdater for version 9 with the
 * test's key and a backup hook that records its calls. Each check() result is compared with the
 * program's contents, the backup calls, the directory listing and the paths the server was asked
 * for. The naming, parsing, signing and verifying helpers are also tested directly.
 */
#include "online/updater.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sodium.h>

#include <memory>

namespace {

// Minimal HTTP/1.0 server: GET of a known path gets its body, anything else 404.
// Paths listed in `silent` are accepted but never answered.
class HttpServer : public QObject {
public:
    // Each accepted socket is parented to the server and served as bytes arrive, since one request
    // may span several readyRead signals.
    HttpServer()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }

    // Keys are full request paths with the leading slash, such as "/dl/vigorant".
    QHash<QByteArray, QByteArray> files; // path -> body
    // Requests for these paths are recorded, but the socket stays open with no reply, so the
    // client has to time out.
    QList<QByteArray> silent;
    // Every request path in arrival order, including ones answered with 404 and silent ones.
    QList<QByteArray> requested;
    // Paths sent in chunks of `chunkBytes` every `chunkIntervalMs`; with
    // `stallAfter` >= 0 the sending stops for good after that many bytes.
    QList<QByteArray> slow;
    int chunkBytes = 16;
    int chunkIntervalMs = 50;
    qsizetype stallAfter = -1;

private:
    // Buffers each socket's bytes until the blank line that ends the headers, then answers from
    // the method and path alone; any request body is ignored.
    void serve(QTcpSocket* s)
    {
        QByteArray& buffer = pending[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // A request line like "GET /path HTTP/1.0" split on spaces gives the method at 0 and the
        // path at 1; value() yields empty for missing parts.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.value(1);
        requested.append(path);
        // Dropped once the headers are complete, so later bytes on the same socket start a new
        // buffer.
        pending.remove(s);
        if (silent.contains(path))
            return;
        QByteArray response;
        // Slow path: the headers, with the full Content-Length, go out at once, and the body then
        // trickles out on a timer.
        if (requestLine.value(0) == "GET" && files.contains(path) && slow.contains(path)) {
            const QByteArray body = files.value(path);
            s->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
            // Parented to the socket, so it is destroyed with the connection.
            auto* timer = new QTimer(s);
            // Shared, so every copy of the lambda advances the same count from tick to tick.
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, s, [this, s, timer, body, sent] {
                // A stall stops sending but never closes the socket, which leaves the client
                // holding an open, idle connection.
                if (stallAfter >= 0 && *sent >= stallAfter) {
                    timer->stop();
                    return;
                }
                // mid clips the last chunk to what remains while sent still grows by a whole
                // chunk, so the check below ends the transfer.
                s->write(body.mid(*sent, chunkBytes));
                *sent += chunkBytes;
                if (*sent >= body.size()) {
                    timer->stop();
                    s->disconnectFromHost();
                }
            });
            timer->start(chunkIntervalMs);
            return;
        }
        // Other methods and unknown paths both get a 404 with an empty body.
        if (requestLine.value(0) == "GET" && files.contains(path)) {
            const QByteArray& body = files.value(path);
            response = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            response = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        s->write(response);
        // With HTTP/1.0 and Connection: close, closing after the write also marks the end of the
        // body.
        s->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> pending;
};

// Each construction makes a new random signing key pair, so a temporary KeyPair() gives a key no
// other object holds.
struct KeyPair {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
};

// Compared byte for byte to tell whether the program file was replaced.
const QByteArray oldProgram = "#!/bin/sh\necho old version 9\n";
const QByteArray newProgram = "#!/bin/sh\necho new version 10, somewhat longer\n";

// An unreadable file yields a marker text, so a comparison fails instead of matching empty
// content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// What goes wrong on the server side in a failure case.
enum class Fault {
    None,
    BadSignature, // signed with another key
    TamperedInfo, // info changed after signing
    NoSignature, // .sig is 404
    WrongHash, // program differs from the signed hash (same size)
    WrongSize, // program is longer than the signed size
    ShortProgram, // program is cut short
    NoProgram, // program download 404
    NoInfo, // info 404
    OtherFile, // info names another program
    Malformed, // signed, but not a valid information file
};

} // namespace

class TstUpdater : public QObject {
    Q_OBJECT
private slots:
    void init();
    void infoFileName_data();
    void infoFileName();
    void parseInfo_data();
    void parseInfo();
    void signatureForms();
    void newerVersionReplacesProgram_data();
    void newerVersionReplacesProgram();
    void sameOrOlderVersionChangesNothing_data();
    void sameOrOlderVersionChangesNothing();
    void failureLeavesProgramUntouched_data();
    void failureLeavesProgramUntouched();
    void unreachableServer();
    void silentServerTimesOut();
    void slowSteadyDownloadCompletes();
    void stalledDownloadTimesOut();
    void builtInKeyRejectsTestSignature();

private:
    // Publishes a release of `program` at `version` on the test server.
    void publish(
        int version, const QByteArray& program, Fault fault = Fault::None, bool hexSignature = false);
    OnlineUpdater makeUpdater(QByteArray publicKey = {});
    void expectUntouched();

    // Recreated by init; resetting the pointer removes the previous test's directory and its
    // contents.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<HttpServer> http;
    KeyPair keys;
    QString exePath;
    // Directory and file arguments of each backup hook call, in call order.
    QList<QPair<QString, QString>> backupCalls;
};

// QtTest calls init before each test function, so every test gets its own directory, program file
// and server, while keys stays the same for the whole run.
void TstUpdater::init()
{
    // The test creates keys and signs directly with libsodium, which must be initialised first.
    QVERIFY(sodium_init() >= 0);
    // VIGORANT_TEST_TMP, when set, moves the temporary directories under that root, which is
    // created if needed.
    const QString root = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (!root.isEmpty())
        QDir().mkpath(root);
    dir = std::make_unique<QTemporaryDir>(root.isEmpty() ? QDir::tempPath() + QStringLiteral("/online-XXXXXX")
                                                         : root + QStringLiteral("/online-XXXXXX"));
    QVERIFY(dir->isValid());
    // Named like the File entry that publish signs, so check()'s file name comparison passes.
    exePath = dir->filePath(QStringLiteral("vigorant"));
    QFile f(exePath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(oldProgram);
    f.close();
    // Group read is set alongside the owner rights so the update test can see that extra
    // permission bits carry over.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup));
    http = std::make_unique<HttpServer>();
    backupCalls.clear();
}

// Builds and signs the info for program, then applies the fault; faults applied after signing
// break the signature or the hash, and the others stop a file from being served.
void TstUpdater::publish(int version, const QByteArray& program, Fault fault, bool hexSignature)
{
    QByteArray body = program;
    QByteArray info = MakeUpdateInfo(version, QStringLiteral("vigorant"), program);
    if (fault == Fault::OtherFile)
        info = MakeUpdateInfo(version, QStringLiteral("vigorantctl"), program);
    // Served and signed, but without Size and SHA256, so only the parser can reject it.
    if (fault == Fault::Malformed)
        info = "Version=" + QByteArray::number(version) + "\nFile=vigorant\n";
    QByteArray sig
        = SignUpdateInfo(info, fault == Fault::BadSignature ? KeyPair().secretKey : keys.secretKey);
    QCOMPARE(sig.size(), 64);
    // The hex text with a trailing newline checks that a text signature file also passes.
    if (hexSignature)
        sig = sig.toHex() + "\n";
    if (fault == Fault::TamperedInfo)
        info.replace("Version=", "Version=1");
    if (fault == Fault::WrongHash)
        body[body.size() - 2] = 'X';
    if (fault == Fault::WrongSize)
        body += "extra";
    if (fault == Fault::ShortProgram)
        body.chop(5);

    // Paths match infoUrl, the .sig beside it, and downloadUrl for a program named vigorant.
    if (fault != Fault::NoInfo)
        http->files.insert("/upd/vigorant.inf", info);
    if (fault != Fault::NoSignature)
        http->files.insert("/upd/vigorant.inf.sig", sig);
    if (fault != Fault::NoProgram)
        http->files.insert("/dl/vigorant", body);
}

// Local version 9; an empty publicKey, the default, means the test's own key.
OnlineUpdater TstUpdater::makeUpdater(QByteArray publicKey)
{
    OnlineUpdater updater(http->base() + QStringLiteral("upd/"), http->base() + QStringLiteral("dl/"),
        exePath, 9, publicKey.isEmpty() ? keys.publicKey : publicKey);
    updater.setSaveBackup([this](QString d, QString file) {
        backupCalls.append({ d, file });
        // The shared backup routine: copy into backup/ beside the program.
        QDir(d).mkpath(QStringLiteral("backup"));
        const QString copy = d + QStringLiteral("/backup/") + QFileInfo(file).fileName();
        // Removes any older copy first, since QFile::copy does not overwrite an existing file.
        QFile::remove(copy);
        QFile::copy(file, copy);
    });
    // A 3 s idle limit for tests that do not shorten it.
    updater.setTimeoutMs(3000);
    return updater;
}

// Checks what every failure must leave behind: the old contents and no backup call.
void TstUpdater::expectUntouched()
{
    QCOMPARE(readAll(exePath), oldProgram);
    QVERIFY(backupCalls.isEmpty());
    // No half-written temporary files are left beside the program.
    const QStringList entries
        = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Exactly one entry: no backup directory and none of check()'s hidden .update temporary files.
    QCOMPARE(entries, QStringList { QStringLiteral("vigorant") });
}

// Expected names are lower-cased with one trailing .exe removed and .inf added; "myexe" keeps its
// letters because only the dotted suffix counts.
void TstUpdater::infoFileName_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("info");
    QTest::newRow("linux") << QStringLiteral("vigorant") << QStringLiteral("vigorant.inf");
    QTest::newRow("windows") << QStringLiteral("Vigorant.EXE") << QStringLiteral("vigorant.inf");
    QTest::newRow("mixed case") << QStringLiteral("VigorantCtl") << QStringLiteral("vigorantctl.inf");
    QTest::newRow("only last .exe") << QStringLiteral("a.exe.exe") << QStringLiteral("a.exe.inf");
    QTest::newRow("exe without dot") << QStringLiteral("myexe") << QStringLiteral("myexe.inf");
}

void TstUpdater::infoFileName()
{
    QFETCH(QString, exe);
    QFETCH(QString, info);
    QCOMPARE(UpdateInfoFileName(exe), info);
}

// The rows cover each parser rule: all four keys exactly once, unknown keys and CRLF allowed,
// numbers as plain digits, a bare file name, a positive size, 64 hex digits, and '=' on every
// non-blank line.
void TstUpdater::parseInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    const QByteArray hash(64, 'a');
    QTest::newRow("complete") << ("Version=10\nFile=vigorant\nSize=5\nSHA256=" + hash + "\n") << true;
    QTest::newRow("crlf, bom, extra key")
        << ("\xEF\xBB\xBFVersion=10\r\nFile=vigorant\r\nNote=x\r\nSize=5\r\nSHA256=" + hash) << true;
    QTest::newRow("no version") << ("File=vigorant\nSize=5\nSHA256=" + hash) << false;
    QTest::newRow("version not a number") << ("Version=1a\nFile=vigorant\nSize=5\nSHA256=" + hash) << false;
    QTest::newRow("negative version") << ("Version=-3\nFile=vigorant\nSize=5\nSHA256=" + hash) << false;
    QTest::newRow("twice") << ("Version=10\nVersion=11\nFile=vigorant\nSize=5\nSHA256=" + hash) << false;
    QTest::newRow("path in file") << ("Version=10\nFile=../vigorant\nSize=5\nSHA256=" + hash) << false;
    QTest::newRow("zero size") << ("Version=10\nFile=vigorant\nSize=0\nSHA256=" + hash) << false;
    QTest::newRow("short hash") << QByteArray("Version=10\nFile=vigorant\nSize=5\nSHA256=abcd") << false;
    QTest::newRow("hash not hex") << ("Version=10\nFile=vigorant\nSize=5\nSHA256=" + QByteArray(64, 'g'))
                                  << false;
    QTest::newRow("line without =") << ("Version=10\nFile=vigorant\nSize=5\nSHA256=" + hash + "\ngarbage")
                                    << false;
}

void TstUpdater::parseInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    const auto info = ParseUpdateInfo(text);
    QCOMPARE(info.has_value(), valid);
    if (valid) {
        QCOMPARE(info->version, 10);
        QCOMPARE(info->fileName, QStringLiteral("vigorant"));
        QCOMPARE(info->size, 5);
        // All valid rows carry the same values, so one set of expectations fits every row.
        QCOMPARE(info->sha256, QByteArray::fromHex(QByteArray(64, 'a')));
    }
}

// Verification accepts the 64 raw bytes or their hex text in any case with surrounding whitespace,
// and fails for changed text, a short signature, another key or a 31-byte key; signing with a
// 32-byte secret key gives an empty result.
void TstUpdater::signatureForms()
{
    const QByteArray info = MakeUpdateInfo(10, QStringLiteral("vigorant"), newProgram);
    // MakeUpdateInfo's output parses back with the program's real size.
    QCOMPARE(ParseUpdateInfo(info)->size, newProgram.size());
    const QByteArray sig = SignUpdateInfo(info, keys.secretKey);
    QVERIFY(VerifyUpdateInfo(info, sig, keys.publicKey));
    QVERIFY(VerifyUpdateInfo(info, " " + sig.toHex().toUpper() + "\r\n", keys.publicKey));
    QVERIFY(!VerifyUpdateInfo(info + " ", sig, keys.publicKey));
    QVERIFY(!VerifyUpdateInfo(info, sig.left(63), keys.publicKey));
    QVERIFY(!VerifyUpdateInfo(info, sig, KeyPair().publicKey));
    QVERIFY(!VerifyUpdateInfo(info, sig, keys.publicKey.left(31)));
    QVERIFY(SignUpdateInfo(info, keys.secretKey.left(32)).isEmpty());
}

void TstUpdater::newerVersionReplacesProgram_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("hexSignature");
    // 10 is newer than 9 only when compared as numbers.
    QTest::newRow("10, raw signature") << 10 << false;
    // 123 with a hex .sig, so both signature forms lead to a full update.
    QTest::newRow("123, hex signature") << 123 << true;
}

void TstUpdater::newerVersionReplacesProgram()
{
    QFETCH(int, version);
    QFETCH(bool, hexSignature);
    publish(version, newProgram, Fault::None, hexSignature);
    OnlineUpdater updater = makeUpdater();
    // The URLs join the bases with the lower-cased info name and the program's own name.
    QCOMPARE(updater.infoUrl(), http->base() + QStringLiteral("upd/vigorant.inf"));
    QCOMPARE(updater.downloadUrl(), http->base() + QStringLiteral("dl/vigorant"));

    const UpdateResult result = updater.check();
    QCOMPARE(result.status, UpdateStatus::Updated);
    QCOMPARE(result.remoteVersion, version);
    QCOMPARE(readAll(exePath), newProgram);
    // The replacement keeps the owner execute and group read bits of the old file.
    QVERIFY(QFileInfo(exePath).permissions().testFlag(QFile::ExeOwner));
    QVERIFY(QFileInfo(exePath).permissions().testFlag(QFile::ReadGroup));

    // The backup was taken of the old program, just before the replacement.
    QCOMPARE(backupCalls.size(), 1);
    // Canonical paths, because the temporary directory may lie behind a symbolic link while
    // check() passes resolved paths.
    QCOMPARE(
        QFileInfo(backupCalls.first().first).canonicalFilePath(), QFileInfo(dir->path()).canonicalFilePath());
    QCOMPARE(
        QFileInfo(backupCalls.first().second).canonicalFilePath(), QFileInfo(exePath).canonicalFilePath());
    QCOMPARE(readAll(dir->filePath(QStringLiteral("backup/vigorant"))), oldProgram);

    const QStringList entries
        = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, (QStringList { QStringLiteral("backup"), QStringLiteral("vigorant") }));
    // Exactly three requests, in order: the info, its signature, then the program.
    QCOMPARE(http->requested,
        (QList<QByteArray> { "/upd/vigorant.inf", "/upd/vigorant.inf.sig", "/dl/vigorant" }));
}

void TstUpdater::sameOrOlderVersionChangesNothing_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("same") << 9;
    QTest::newRow("older") << 8;
}

// A version equal to or below the local 9 means no update, and the program is never requested.
void TstUpdater::sameOrOlderVersionChangesNothing()
{
    QFETCH(int, version);
    publish(version, newProgram);
    const UpdateResult result = makeUpdater().check();
    QCOMPARE(result.status, UpdateStatus::NoUpdate);
    QCOMPARE(result.remoteVersion, version);
    expectUntouched();
    QVERIFY(!http->requested.contains("/dl/vigorant"));
}

void TstUpdater::failureLeavesProgramUntouched_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("signed with another key") << int(Fault::BadSignature);
    QTest::newRow("info changed after signing") << int(Fault::TamperedInfo);
    QTest::newRow("signature missing") << int(Fault::NoSignature);
    QTest::newRow("wrong hash") << int(Fault::WrongHash);
    QTest::newRow("program too long") << int(Fault::WrongSize);
    QTest::newRow("program cut short") << int(Fault::ShortProgram);
    QTest::newRow("program 404") << int(Fault::NoProgram);
    QTest::newRow("info 404") << int(Fault::NoInfo);
    QTest::newRow("info for another program") << int(Fault::OtherFile);
    QTest::newRow("malformed info") << int(Fault::Malformed);
}

// Every fault must end in Failed with a non-empty reason and nothing changed on disk.
void TstUpdater::failureLeavesProgramUntouched()
{
    QFETCH(int, fault);
    publish(10, newProgram, Fault(fault));
    const UpdateResult result = makeUpdater().check();
    QCOMPARE(result.status, UpdateStatus::Failed);
    QVERIFY(!result.reason.isEmpty());
    expectUntouched();
}

void TstUpdater::unreachableServer()
{
    // A port that was just free: the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    OnlineUpdater updater(base, base, exePath, 9, keys.publicKey);
    // This hook only records its calls, so any backup attempt would show in backupCalls.
    updater.setSaveBackup([this](QString d, QString f) { backupCalls.append({ d, f }); });
    QCOMPARE(updater.check().status, UpdateStatus::Failed);
    expectUntouched();
}

// The info and signature are served, but the program request is never answered; the 300 ms idle
// limit must end the check well under 3 s.
void TstUpdater::silentServerTimesOut()
{
    publish(10, newProgram);
    http->silent.append("/dl/vigorant");
    OnlineUpdater updater = makeUpdater();
    updater.setTimeoutMs(300);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(updater.check().status, UpdateStatus::Failed);
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    expectUntouched();
}

// A slow line: the whole file takes far longer than the limit, but bytes keep
// coming, so the update completes.
void TstUpdater::slowSteadyDownloadCompletes()
{
    // Padded to 1220 bytes (30, then 35 lines of 34), which go out as 21 chunks of 60 every 80 ms,
    // ending at about 1680 ms.
    QByteArray bigProgram = "#!/bin/sh\necho new version 10\n";
    while (bigProgram.size() < 1200)
        bigProgram += "# padding line of the new program\n";
    publish(10, bigProgram);
    http->slow.append("/dl/vigorant");
    http->chunkBytes = 60;
    http->chunkIntervalMs = 80; // about 1.6 s for the file
    OnlineUpdater updater = makeUpdater();
    // Each 80 ms gap is well inside the 500 ms idle limit, though the whole transfer takes more
    // than three times that.
    updater.setTimeoutMs(500);
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateResult result = updater.check();
    QVERIFY2(result.status == UpdateStatus::Updated, qPrintable(result.reason));
    // More than a second shows that the body really arrived slowly.
    QVERIFY2(elapsed.elapsed() > 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(readAll(exePath), bigProgram);
}

// Bytes stop coming half-way: the transfer gives up after the idle limit.
void TstUpdater::stalledDownloadTimesOut()
{
    // The same 1220-byte file, but sending stops after ten 60-byte chunks (600 bytes), and the 400
    // ms idle limit must then fail the check.
    QByteArray bigProgram = "#!/bin/sh\necho new version 10\n";
    while (bigProgram.size() < 1200)
        bigProgram += "# padding line of the new program\n";
    publish(10, bigProgram);
    http->slow.append("/dl/vigorant");
    http->chunkBytes = 60;
    http->chunkIntervalMs = 50;
    http->stallAfter = 600;
    OnlineUpdater updater = makeUpdater();
    updater.setTimeoutMs(400);
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateResult result = updater.check();
    QCOMPARE(result.status, UpdateStatus::Failed);
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    expectUntouched();
}

// The three-argument constructor is not given the test key, so a release signed with that key must
// fail and leave the program as it was.
void TstUpdater::builtInKeyRejectsTestSignature()
{
    QCOMPARE(DefaultUpdatePublicKey().size(), 32);
    publish(10, newProgram);
    OnlineUpdater updater(
        http->base() + QStringLiteral("upd/"), http->base() + QStringLiteral("dl/"), exePath);
    QCOMPARE(updater.check().status, UpdateStatus::Failed);
    expectUntouched();
}

QTEST_GUILESS_MAIN(TstUpdater)
#include "tst_updater.moc"
