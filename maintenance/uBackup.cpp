/*
 * Runs a backup on demand: the save button calls the base window's runBackup and reports either
 * the count of archived files or the error message. OpenBackup builds the window on the setup
 * row's backup folder and shows it modally.
 */
#include "maintenance/uBackup.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"

#include <QPushButton>
#include <QVBoxLayout>

TFrmBackup::TFrmBackup(
    const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent)
    : BackupWindow(dataDir, targetDir, photoDir, parent)
{
    btnSave = new QPushButton(QStringLiteral("저장"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_buttons->addWidget(btnSave);
    m_buttons->addWidget(btnCancel);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBackup::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBackup::btnCancelClick);
}

void TFrmBackup::btnSaveClick()
{
    // A second click while a backup runs is ignored.
    if (busy())
        return;
    // Both buttons stay disabled for the backup and are re-enabled before the message box, so the
    // dialog can be closed after it.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    const BackupResult r = runBackup();
    btnCancel->setEnabled(true);
    btnSave->setEnabled(true);
    if (r.ok)
        ShowInfo(QStringLiteral("%1 개의 파일을 압축하였습니다.").arg(r.files.size()));
    else
        ShowError(r.message);
}

void TFrmBackup::btnCancelClick()
{
    close();
}

void OpenBackup(QWidget* owner)
{
    const BackupSettings settings = ReadBackupSettings(Dm->database());
    TFrmBackup w(App::DataPath, BackupFolder(settings.backupPath), App::ImagePath, owner);
    w.setSource(Dm->database().spec());
    w.exec();
}
