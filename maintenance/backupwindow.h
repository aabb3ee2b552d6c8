#pragma once
// The display the two backup windows share: archive path, the gauges "전체"
// and "파일", the list of archived files, a status bar and the photo warning.
// The backup itself runs on a worker thread (the service touches no widget);
// its notifications come back through the event loop, so the window repaints
// while the archive is written.

#include "maintenance/backup.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QStatusBar;
class QVBoxLayout;

// Runs work on a worker thread and waits for it in a local event loop, so
// the windows keep painting; returns when the work is done.
void RunOnWorker(const std::function<void()>& work);

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    // Archives of dataDir go to targetDir; photoDir is shown under the warning.
    BackupWindow(const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent);

    // Where the data lives when it is not the data folder's own database (a server).
    void setSource(const ConnectionSpec& data) { m_source = data; }

    bool busy() const { return m_busy; }
    const BackupResult& lastResult() const { return m_result; }

    QLabel* lbPath = nullptr;
    QProgressBar* gaugeAll = nullptr;
    QProgressBar* gaugeFile = nullptr;
    QListWidget* lbFiles = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* lbPhoto = nullptr;

protected:
    // The restore window: no archive path, no photo warning.
    explicit BackupWindow(QWidget* parent);
    // Runs the backup and waits for it, the window painting meanwhile.
    BackupResult runBackup();
    // Runs work on a worker thread and waits for it, the window painting
    // meanwhile; the window cannot be closed until it is done.
    void runOnWorker(const std::function<void()>& work);
    // Notifications of a worker's archive run shown in this window: the file
    // list, the status bar (" " + name + statusSuffix) and the gauges.
    BackupCallbacks notifier(const QString& statusSuffix);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildDisplay(bool backupParts, const QString& photoDir);
    QString m_dataDir;
    ConnectionSpec m_source;
    QString m_targetDir;
    bool m_busy = false;
    BackupResult m_result;

protected:
    QVBoxLayout* m_buttons = nullptr; // the window's own buttons go here
};
