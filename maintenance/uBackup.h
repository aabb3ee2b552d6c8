#pragma once
// "자료 백업" from the main menu: backs the data folder up on "저장".

#include "maintenance/backupwindow.h"

class QPushButton;

class TFrmBackup : public BackupWindow {
    Q_OBJECT
public:
    TFrmBackup(
        const QString& dataDir, const QString& targetDir, const QString& photoDir, QWidget* parent = nullptr);

    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnSaveClick();
    void btnCancelClick();
};

// The menu command: the window over the program's data folder and the setup
// row's backup folder, shown modally.
void OpenBackup(QWidget* owner);
