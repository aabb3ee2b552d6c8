#pragma once
// Two linked pseudo-terminals made by socat, for tests that need a serial
// device that exists and opens.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Reachable as dir/ttyA and dir/ttyB once start() returns true.
struct SocatPair {
    QProcess socat;
    QString a;
    QString b;
    bool start(const QString& dir)
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (exe.isEmpty())
            return false;
        a = QDir(dir).filePath(QStringLiteral("ttyA"));
        b = QDir(dir).filePath(QStringLiteral("ttyB"));
        socat.start(
            exe, { QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b });
        return QTest::qWaitFor([this] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000);
    }
    ~SocatPair()
    {
        socat.terminate();
        socat.waitForFinished(5000);
    }
};
