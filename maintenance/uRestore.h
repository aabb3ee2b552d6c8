#pragma once
// "자료 복구" from the main menu: "데이터 불러 오기" replaces the data folder
// with the contents of a chosen backup archive, after checking the archive
// and saving the current data as "Auto_YYMMDD_hhmm.zip".

#include "maintenance/backupwindow.h"

class QPushButton;
class TDm;

class TFrmRestore : public BackupWindow {
    Q_OBJECT
public:
    // Restores into dataDir, or into the server the data module works on;
    // the data module's tables are closed for the swap (or the refill) and
    // reopened on the restored data.
    TFrmRestore(TDm& dm, const QString& dataDir, const QString& backupDir, QWidget* parent = nullptr);

    QPushButton* btnRestore = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnRestoreClick();
    void btnCancelClick();

private:
    // Opens the database and every table on the data now in the folder.
    bool reopen();

    TDm& m_dm;
    ConnectionSpec m_data; // where the data lives
    QString m_dataDir;
    QString m_backupDir;
};

// The menu command: the window over the program's data folder, shown modally.
void OpenRestore(QWidget* owner);
