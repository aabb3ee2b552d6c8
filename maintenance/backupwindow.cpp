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
    , m_targetDir(targetDir)
{
    setWindowTitle(QStringLiteral("자료 백업"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("저장경로"), this), 0, 0);
    lbPath = new QLabel(this);
    lbPath->setObjectName(QStringLiteral("lbPath"));
    lbPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lbPath, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("전체"), this), 1, 0);
    gaugeAll = new QProgressBar(this);
    gaugeAll->setObjectName(QStringLiteral("gaugeAll"));
    grid->addWidget(gaugeAll, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("파일"), this), 2, 0);
    gaugeFile = new QProgressBar(this);
    gaugeFile->setObjectName(QStringLiteral("gaugeFile"));
    grid->addWidget(gaugeFile, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("압축파일"), this), 3, 0, Qt::AlignTop);
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    grid->addWidget(lbFiles, 3, 1);
    top->addLayout(grid, 1);

    m_buttons = new QVBoxLayout;
    m_buttons->setAlignment(Qt::AlignTop);
    top->addLayout(m_buttons);
    root->addLayout(top);

    auto* warning = new QLabel(QStringLiteral("주의) 회원의 사진 자료는 백업하지 않습니다."), this);
    root->addWidget(warning);
    lbPhoto = new QLabel(QStringLiteral("사진저장 폴더 : ") + QDir::toNativeSeparators(photoDir), this);
    lbPhoto->setObjectName(QStringLiteral("lbPhoto"));
    root->addWidget(lbPhoto);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    root->addWidget(StatusBar);

    lbPath->setText(QDir::toNativeSeparators(QDir(targetDir).filePath(ArchiveName(BackupNow()))));
    resize(520, 360);
}

BackupResult BackupWindow::runBackup()
{
    m_busy = true;
    lbFiles->clear();
    gaugeAll->setValue(0);
    gaugeFile->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QDateTime now = BackupNow();
    lbPath->setText(QDir::toNativeSeparators(QDir(m_targetDir).filePath(ArchiveName(now))));

    // Notifications hop to this thread; the pointer guards against nothing
    // more than a window gone before a late event (it cannot close while busy).
    QPointer<BackupWindow> self(this);
    BackupCallbacks callbacks;
    callbacks.fileBegins = [self](const QString& name) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, name] {
                if (!self)
                    return;
                self->lbFiles->addItem(name);
                self->lbFiles->scrollToBottom();
                self->StatusBar->showMessage(QStringLiteral(" ") + name + QStringLiteral(" 파일 압축중..."));
            },
            Qt::QueuedConnection);
    };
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

    BackupResult result;
    const QString dataDir = m_dataDir;
    const QString targetDir = m_targetDir;
    QThread* worker = QThread::create([&result, dataDir, targetDir, now, callbacks] {
        result = RunBackup(dataDir, targetDir, now, callbacks);
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;

    StatusBar->clearMessage();
    QApplication::restoreOverrideCursor();
    m_busy = false;
    m_result = result;
    return result;
}

void BackupWindow::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void BackupWindow::reject()
{
    if (!m_busy)
        QDialog::reject();
}
