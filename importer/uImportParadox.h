#pragma once
// "Paradox 자료 가져오기" (main menu "자료관리"): the old program's data
// folder brought over into the data the program works on. The folder is
// chosen, each table's gauge moves while it is read, and the report says what
// came over and what did not. The current data is kept as a safety copy
// first when it holds club data, as a restore does.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TDm;

class TFrmImportParadox : public QDialog {
    Q_OBJECT
public:
    TFrmImportParadox(TDm& dm, const QString& dataDir, QWidget* parent = nullptr);

    QLineEdit* edtFolder = nullptr;
    QPushButton* btnFolder = nullptr;
    QLineEdit* edtPhotos = nullptr;
    QLineEdit* edtPasswordKey = nullptr;
    QLineEdit* edtMasterPassword = nullptr;
    QTableWidget* grdTables = nullptr; // a row and a gauge per table
    QProgressBar* gaugeAll = nullptr;
    QPlainTextEdit* memReport = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnClose = nullptr;

    void btnFolderClick();
    void btnImportClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showProgress(int done, int total, const QString& table, qint64 rows, qint64 expected);
    bool reopen();
    TDm& m_dm;
    QString m_dataDir;
    bool m_busy = false;
};

void OpenImportParadox(QWidget* owner);
// Registers "menuImportParadox" through `add` (the main menu's RegisterMenuCommand).
void RegisterImportCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add);
