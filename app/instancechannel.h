#pragma once
// The running program listens on a local socket named after its program
// folder; a second start on the same folder asks it to come to the front and
// ends without a window of its own.

#include <QLocalServer>
#include <QObject>
#include <QString>

// The socket's name (a path in the user's runtime folder) for a program folder.
QString InstanceSocketName(const QString& programDir);

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    // Listens for the folder; the caller holds the folder's lock, so a
    // socket file left over from an ended program is removed first.
    bool listen(const QString& programDir);

Q_SIGNALS:
    // A second start asked the program to show itself.
    void showRequested();

private:
    void serve();
    QLocalServer m_server;
};

enum class ShowRequest {
    Shown, // the running program took the request
    NoAnswer, // it is there but busy (still preparing); it answers later
    NotRunning, // nobody listens: the folder is held by something else
};

// Asks the program running on the folder to come to the front.
ShowRequest AskRunningInstanceToShow(const QString& programDir, int timeoutMs = 3000);
