/*
 * Restores the data from a chosen zip archive in ordered steps, each run on a worker and each able
 * to stop with an error before the next. The archive is staged beside the data, other desks are
 * checked on a server, and the current data is copied aside. Then a server refills its tables in
 * one transaction, while a local data folder is swapped for the staged files and rolled back if it
 * will not open. reopen brings the data module back afterwards; whenever it cannot, App::LoggedIn
 * is cleared.
 */
#include "maintenance/uRestore.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "data/servermaint.h"
#include "maintenance/restore.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TFrmRestore::TFrmRestore(TDm& dm, const QString& dataDir, const QString& backupDir, QWidget* parent)
    : BackupWindow(parent)
    , m_dm(dm)
    , m_data(dm.database().spec())
    , m_dataDir(dataDir)
    , m_backupDir(backupDir)
{
    setObjectName(QStringLiteral("FrmRestore"));
    setWindowTitle(QStringLiteral("데이터 불러 오기"));
    btnRestore = new QPushButton(QStringLiteral("불러오기"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_buttons->addWidget(btnRestore);
    m_buttons->addWidget(btnCancel);
    connect(btnRestore, &QPushButton::clicked, this, &TFrmRestore::btnRestoreClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmRestore::btnCancelClick);
}

bool TFrmRestore::reopen()
{
    try {
        if (!m_dm.database().isOpen())
            m_dm.database().open(m_data);
        m_dm.OpenAllTables();
        return true;
    } catch (const DbError&) {
        // A failed reopen leaves the tables and the connection closed rather than half open.
        m_dm.CloseAllTables();
        m_dm.database().close();
        return false;
    }
}

void TFrmRestore::btnRestoreClick()
{
    if (busy())
        return;
    if (!AskYesNoDefaultNo(QStringLiteral("기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?.")))
        return;
    const QString archive = OpenFileName(
        QStringLiteral("데이터 불러 오기"), m_backupDir, QStringLiteral("압축 파일 (*.zip *.ZIP)"));
    // An empty name ends here, before anything is disabled or changed.
    if (archive.isEmpty())
        return;

    btnRestore->setEnabled(false);
    btnCancel->setEnabled(false);
    lbFiles->clear();
    gaugeAll->setValue(0);
    gaugeFile->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the status bar, the cursor and the buttons on every return below.
    struct Restorer {
        TFrmRestore* w;
        ~Restorer()
        {
            w->StatusBar->clearMessage();
            QApplication::restoreOverrideCursor();
            w->btnRestore->setEnabled(true);
            w->btnCancel->setEnabled(true);
        }
    } restorer { this };

    // Checked and unpacked beside the data first: a bad archive changes nothing.
    Restore job(m_data, m_dataDir, archive);
    bool ok = false;
    const BackupCallbacks unpacking = notifier(QStringLiteral(" 파일 압축해제 중..."));
    runOnWorker([&] { ok = job.stage(unpacking); });
    if (!ok) {
        ShowError(job.message());
        return;
    }
    // On a server no other desk may be working on the data; this window's
    // own connection does not count.
    QList<qint64> own;
    if (job.onServer()) {
        try {
            // The own session id is read on this thread from the data module's connection and
            // passed to the worker steps that must ignore it.
            own << ServerSessionId(m_dm.database());
        } catch (const DbError& e) {
            ShowError(e.message());
            return;
        }
        runOnWorker([&] { ok = job.checkOtherDesks(own); });
        if (!ok) {
            ShowError(job.message());
            return;
        }
    }
    // The current data into "Auto_..."; the list keeps the restored files.
    BackupCallbacks saving = notifier(QStringLiteral(" 파일 압축중..."));
    saving.fileBegins = nullptr;
    const QDateTime now = BackupNow();
    runOnWorker([&] { ok = job.safetyCopy(now, saving); });
    if (!ok) {
        ShowError(job.message());
        return;
    }

    if (job.onServer()) {
        // Every table refilled in one transaction: on failure the server
        // keeps its data and the tables reopen on it.
        m_dm.CloseAllTables();
        const BackupCallbacks refilling = notifier(QString());
        runOnWorker([&] { ok = job.refill(own, refilling); });
        // reopen runs whatever refill returned, because the tables were closed before it.
        const bool back = reopen();
        if (!back)
            App::LoggedIn = false;
        // The refill error is shown ahead of the reopen failure; the login flag is already cleared
        // if the data did not come back.
        if (!ok) {
            ShowError(job.message());
            return;
        }
        if (!back) {
            ShowError(RestoreFailedText);
            return;
        }
        ShowInfo(QStringLiteral("압축 풀기 완료 : %1").arg(job.files().size()));
        return;
    }

    m_dm.CloseAllTables();
    m_dm.database().close();
    // On a failed swap, reopen is tried with the same connection spec before the message is shown.
    if (!job.swap()) {
        const bool back = reopen();
        ShowError(job.message());
        if (!back)
            App::LoggedIn = false;
        return;
    }
    if (!reopen()) {
        // The restored data will not open: the previous data goes back first.
        const bool back = job.rollback() && reopen();
        if (!back)
            App::LoggedIn = false;
        ShowError(RestoreFailedText);
        return;
    }
    // commit is reached only after the swapped data has opened.
    job.commit();
    ShowInfo(QStringLiteral("압축 풀기 완료 : %1").arg(job.files().size()));
}

void TFrmRestore::btnCancelClick()
{
    close();
}

void OpenRestore(QWidget* owner)
{
    if (!Dm)
        return;
    const BackupSettings settings = ReadBackupSettings(Dm->database());
    TFrmRestore w(*Dm, App::DataPath, BackupFolder(settings.backupPath), owner);
    w.exec();
}
