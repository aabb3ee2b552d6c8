/*
 * Runs the automatic backup window and decides when it is due. The window starts its backup by
 * itself once, just after it is first shown, and keeps closing locked until the backup returns.
 * AutoBackupCheck reads the setup row, asks AutoBackupDue with today's date, shows the window
 * modally, and writes today back only when the last result succeeded.
 */
#include "maintenance/uAutoBackup.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TFrmAutoBackup::TFrmAutoBackup(
    const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent)
    : BackupWindow(dataDir, targetDir, photoDir, parent)
{
    btnClose = new QPushButton(QStringLiteral("종료"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    m_buttons->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &TFrmAutoBackup::btnCloseClick);
}

void TFrmAutoBackup::showEvent(QShowEvent* event)
{
    BackupWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        // A zero-delay timer runs the backup from the event loop after the show, so the window
        // appears before the backup blocks; m_started keeps later shows from repeating it.
        QTimer::singleShot(0, this, &TFrmAutoBackup::FormActivate);
    }
}

void TFrmAutoBackup::FormActivate()
{
    btnClose->setEnabled(false);
    const BackupResult r = runBackup();
    btnClose->setEnabled(true);
    if (r.ok) {
        StatusBar->showMessage(QStringLiteral(" %1 개의 파일을 압축하였습니다.").arg(r.files.size()));
    } else {
        StatusBar->showMessage(QStringLiteral(" 백업하지 못했습니다."));
        ShowError(r.message);
    }
}

void TFrmAutoBackup::btnCloseClick()
{
    close();
}

void AutoBackupCheck(QWidget* owner)
{
    if (!App::LoggedIn || !Dm)
        return;
    const QDate today = BackupNow().date();
    try {
        const BackupSettings settings = ReadBackupSettings(Dm->database());
        if (!AutoBackupDue(settings.backupDate, settings.backupChk, today))
            return;
        TFrmAutoBackup w(App::DataPath, BackupFolder(settings.backupPath), App::ImagePath, owner);
        w.setSource(Dm->database().spec());
        w.exec();
        if (w.lastResult().ok)
            MarkAutoBackupDone(Dm->database(), today);
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}
