#pragma once
// The automatic backup when a session ends: "자료 백업" backs up as soon as it
// is shown and stays open until "종료".

#include "maintenance/backupwindow.h"

class QPushButton;

class TFrmAutoBackup : public BackupWindow {
    Q_OBJECT
public:
    TFrmAutoBackup(
        const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent = nullptr);

    QPushButton* btnClose = nullptr;

    void FormActivate();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_started = false;
};

// The session-end check: when the setup row's period has passed since the
// last automatic backup (or it never ran), shows TFrmAutoBackup; the date of
// the last automatic backup moves to today only after a verified archive.
// Nothing happens without a live session.
void AutoBackupCheck(QWidget* owner);
