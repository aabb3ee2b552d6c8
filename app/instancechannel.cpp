/*
 * Lets a second start on the same program folder reach the first one. The first start listens on a
 * local socket named from the folder's key; a later start sends one line and waits for one reply.
 * InstanceServer answers "show" with "ok" and emits showRequested, and it drops the connection
 * after any complete line. AskRunningInstanceToShow tells apart three cases: a reply, a connection
 * without a reply, and no connection at all.
 */
#include "app/instancechannel.h"

#include "common/folderlock.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Both sides compare whole lines, newline included, so these must match byte for byte.
const QByteArray ShowCommand = QByteArrayLiteral("show\n");
const QByteArray ShownReply = QByteArrayLiteral("ok\n");

} // namespace

QString InstanceSocketName(const QString& programDir)
{
    // Falls back to the temporary folder when the platform has no runtime location.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("vigorant-%1.sock").arg(FolderLock::folderKey(programDir)));
}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::serve);
}

bool InstanceServer::listen(const QString& programDir)
{
    const QString name = InstanceSocketName(programDir);
    // Removing the name first lets listen succeed where a socket file of that name still exists.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(name);
}

void InstanceServer::serve()
{
    // Drains every pending connection on one signal, since several can queue up before it is
    // handled.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Each socket is freed once the peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a complete line; readyRead fires again as more bytes arrive.
            if (!socket->canReadLine())
                return;
            // The read is length-bounded, and any other line, including one longer than the limit,
            // is not the show command and gets no reply.
            const QByteArray line = socket->readLine(64);
            if (line == ShowCommand) {
                socket->write(ShownReply);
                socket->flush();
                Q_EMIT showRequested();
            }
            // The server disconnects after every complete line, whether it answered or not.
            socket->disconnectFromServer();
        });
    }
}

ShowRequest AskRunningInstanceToShow(const QString& programDir, int timeoutMs)
{
    // Waits in a local event loop rather than blocking, so the answer can
    // also come from this very process (tests).
    QLocalSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool connected = false;
    bool ended = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        socket.write(ShowCommand);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (socket.canReadLine())
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        ended = true;
        loop.quit();
    });
    timer.start(timeoutMs);
    socket.connectToServer(InstanceSocketName(programDir));
    // Skips the loop when the error or the reply already arrived during connectToServer.
    if (!ended && !socket.canReadLine())
        loop.exec();
    // A timeout leaves no line to read and falls through to the connected check.
    if (socket.canReadLine() && socket.readLine(64) == ShownReply)
        return ShowRequest::Shown;
    // A program that accepted the connection is there, only busy.
    return connected ? ShowRequest::NoAnswer : ShowRequest::NotRunning;
}
