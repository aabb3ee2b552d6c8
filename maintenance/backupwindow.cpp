/*
 * Builds the progress dialog that the backup and restore windows share, and runs archive work on a
 * worker thread while the dialog stays responsive. buildDisplay lays out the gauges, the file list
 * and the status bar, and adds the path and photo labels only for the backup form. notifier turns
 * callbacks raised on the worker into queued calls that update those widgets on the window's own
 * thread. runBackup resets the display, hands copies of its settings to RunBackup through
 * runOnWorker, and stores the result. While m_busy is set, closeEvent and reject refuse to close
 * the dialog.
 */
#include "maintenance/backupwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

BackupWindow::BackupWindow(
    const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent)
    : QDialog(parent)
    , m_dataDir(dataDir)
    , m_source(ConnectionSpec::sqlite(dataDir))
    , m_targetDir(targetDir)
{
    setWindowTitle(QStringLiteral("자료 백업"));
    buildDisplay(true, photoDir);
    // Shows the path an archive would get if it were written now; runBackup recomputes it from its
    // own time stamp when it starts.
    lbPath->setText(QDir::toNativeSeparators(QDir(targetDir).filePath(ArchiveName(BackupNow()))));
}

BackupWindow::BackupWindow(QWidget* parent)
    : QDialog(parent)
{
    // In the restore form lbPath and lbPhoto stay null, and runBackup writes to lbPath, so
    // runBackup needs a window built by the other constructor.
    buildDisplay(false, QString());
}

void BackupWindow::buildDisplay(bool backupParts, const QString& photoDir)
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);

    auto* grid = new QGridLayout;
    // row counts the grid rows used so far; with backupParts the path takes row 0 and every later
    // row shifts down by one.
    int row = 0;
    if (backupParts) {
        grid->addWidget(new QLabel(QStringLiteral("저장경로"), this), row, 0);
        lbPath = new QLabel(this);
        lbPath->setObjectName(QStringLiteral("lbPath"));
        lbPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(lbPath, row++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("전체"), this), row, 0);
    gaugeAll = new QProgressBar(this);
    gaugeAll->setObjectName(QStringLiteral("gaugeAll"));
    grid->addWidget(gaugeAll, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("파일"), this), row, 0);
    gaugeFile = new QProgressBar(this);
    gaugeFile->setObjectName(QStringLiteral("gaugeFile"));
    grid->addWidget(gaugeFile, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("압축파일"), this), row, 0, Qt::AlignTop);
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    grid->addWidget(lbFiles, row, 1);
    // Stretch factor 1 gives the grid all extra width, so the icon and the button column keep
    // their natural size.
    top->addLayout(grid, 1);

    m_buttons = new QVBoxLayout;
    m_buttons->setAlignment(Qt::AlignTop);
    top->addLayout(m_buttons);
    root->addLayout(top);

    if (backupParts) {
        auto* warning = new QLabel(QStringLiteral("주의) 회원의 사진 자료는 백업하지 않습니다."), this);
        root->addWidget(warning);
        lbPhoto = new QLabel(QStringLiteral("사진저장 폴더 : ") + QDir::toNativeSeparators(photoDir), this);
        lbPhoto->setObjectName(QStringLiteral("lbPhoto"));
        root->addWidget(lbPhoto);
    }
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    root->addWidget(StatusBar);
    resize(520, 360);
}

// Each callback posts a lambda to the window's thread with Qt::QueuedConnection, so only the GUI
// thread touches the widgets even though the worker calls these functions from its own thread. The
// captured QPointer is checked again inside each lambda before any widget is used.
BackupCallbacks BackupWindow::notifier(const QString& statusSuffix)
{
    // Notifications hop to this thread; the pointer guards against nothing
    // more than a window gone before a late event (it cannot close while busy).
    QPointer<BackupWindow> self(this);
    BackupCallbacks callbacks;
    // name and statusSuffix are captured by value because the lambda runs later on another thread;
    // the status line reads a space, the file name, then the suffix.
    callbacks.fileBegins = [self, statusSuffix](const QString& name) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, name, statusSuffix] {
                if (!self)
                    return;
                self->lbFiles->addItem(name);
                self->lbFiles->scrollToBottom();
                self->StatusBar->showMessage(QStringLiteral(" ") + name + statusSuffix);
            },
            Qt::QueuedConnection);
    };
    // Both percentages go to the gauges exactly as the worker passes them; no clamping happens
    // here.
    callbacks.progress = [self](int filePercent, int totalPercent) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, filePercent, totalPercent] {
                if (!self)
                    return;
                self->gaugeFile->setValue(filePercent);
                self->gaugeAll->setValue(totalPercent);
            },
            Qt::QueuedConnection);
    };
    // Replaces the per-file status with a fixed waiting message and leaves the list and the gauges
    // as they are.
    callbacks.saving = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->StatusBar->showMessage(
                        QStringLiteral("압축 파일 저장 중입니다.  잠시만 기다려 주세요."));
            },
            Qt::QueuedConnection);
    };
    return callbacks;
}

void RunOnWorker(const std::function<void()>& work)
{
    // The local event loop keeps delivering queued notifications and repaints until the thread
    // emits finished.
    QThread* worker = QThread::create(work);
    QEventLoop loop;
    // The connection is made before start, and because finished is emitted on the worker it
    // reaches the loop queued, so even work that ends at once still quits the loop once exec runs.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted before the thread has fully returned, so wait is needed before the
    // QThread is deleted.
    worker->wait();
    delete worker;
    // The last notifications queued by the worker.
    QCoreApplication::processEvents();
}

void BackupWindow::runOnWorker(const std::function<void()>& work)
{
    // The flag covers the whole wait, so close requests that arrive through the local event loop
    // are refused.
    m_busy = true;
    RunOnWorker(work);
    m_busy = false;
}

BackupResult BackupWindow::runBackup()
{
    lbFiles->clear();
    gaugeAll->setValue(0);
    gaugeFile->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // One time stamp serves both the label and RunBackup, so the path shown matches the file that
    // is written.
    const QDateTime now = BackupNow();
    lbPath->setText(QDir::toNativeSeparators(QDir(m_targetDir).filePath(ArchiveName(now))));

    BackupResult result;
    // Members are copied into locals so the worker shares no window state; result is the one thing
    // captured by reference, which holds because runOnWorker returns only after the thread has
    // ended.
    const QString dataDir = m_dataDir;
    const ConnectionSpec source = m_source;
    const QString targetDir = m_targetDir;
    const BackupCallbacks callbacks = notifier(QStringLiteral(" 파일 압축중..."));
    runOnWorker([&result, source, dataDir, targetDir, now, callbacks] {
        result = RunBackup(source, dataDir, targetDir, now, callbacks);
    });

    StatusBar->clearMessage();
    // Pairs with setOverrideCursor at the start of the run.
    QApplication::restoreOverrideCursor();
    // Kept for lastResult().
    m_result = result;
    return result;
}

void BackupWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the dialog open while the worker is still writing.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void BackupWindow::reject()
{
    // Escape and other reject paths are swallowed while busy, so the dialog's result is not set in
    // the middle of a run.
    if (!m_busy)
        QDialog::reject();
}
