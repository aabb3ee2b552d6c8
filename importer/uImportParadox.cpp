/*
 * Imports an old program's Paradox data folder into the open database through a modal dialog. The
 * user fills in the folder, an optional photo folder, the old password key and a new master
 * password. btnImportClick then drives a ParadoxImport job on a worker in stages: checkOtherDesks
 * and stage, safetyCopy when rows already exist, commit with the data module's tables closed, then
 * copyPhotos. Between commit and copyPhotos it reopens the data module. Worker progress is queued
 * back to showProgress, which fills each table's read count and gauge. While m_busy is set, a
 * second import and closing the dialog are refused.
 */
#include "importer/uImportParadox.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "data/schema.h"
#include "data/servermaint.h"
#include "importer/oldpassword.h"
#include "importer/paradoximport.h"
#include "maintenance/backup.h"
#include "maintenance/backupwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds the widgets and gives each an object name, which findChild lookups use. The grid gets one
// row per table in Schema::creationOrder, so a row's index is that table's position in the order.
TFrmImportParadox::TFrmImportParadox(TDm& dm, const QString& dataDir, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("FrmImportParadox"));
    setWindowTitle(QStringLiteral("Paradox 자료 가져오기"));
    resize(720, 640);

    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    btnFolder = new QPushButton(QStringLiteral("찾기"), this);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    edtPhotos = new QLineEdit(this);
    edtPhotos->setObjectName(QStringLiteral("edtPhotos"));
    edtPhotos->setPlaceholderText(QStringLiteral("비워 두면 Data 옆의 Images 폴더"));
    edtPasswordKey = new QLineEdit(this);
    edtPasswordKey->setObjectName(QStringLiteral("edtPasswordKey"));
    edtPasswordKey->setEchoMode(QLineEdit::Password);
    // Fills the key field from a saved setting when one exists. Otherwise it stays blank and the
    // import does not parse it.
    if (const auto key = OldPasswordKeySetting())
        edtPasswordKey->setText(OldPasswordKeyText(*key));
    edtMasterPassword = new QLineEdit(this);
    edtMasterPassword->setObjectName(QStringLiteral("edtMasterPassword"));
    edtMasterPassword->setEchoMode(QLineEdit::Password);
    edtMasterPassword->setMaxLength(10);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder);
    folderRow->addWidget(btnFolder);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("이전 자료 폴더"), folderRow);
    form->addRow(QStringLiteral("사진 폴더"), edtPhotos);
    form->addRow(QStringLiteral("이전 비밀번호 상수"), edtPasswordKey);
    form->addRow(QStringLiteral("마스터 새 비밀번호"), edtMasterPassword);

    const QStringList order = Schema::creationOrder();
    // Three columns: table name, rows read and a gauge.
    grdTables = new QTableWidget(static_cast<int>(order.size()), 3, this);
    grdTables->setObjectName(QStringLiteral("grdTables"));
    grdTables->setHorizontalHeaderLabels({ QStringLiteral("표"), QStringLiteral("읽음"), QStringLiteral("진행") });
    grdTables->verticalHeader()->hide();
    grdTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTables->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int i = 0; i < order.size(); ++i) {
        grdTables->setItem(i, 0, new QTableWidgetItem(order[i]));
        // An empty read-count item is created for every row, so showProgress and the final report
        // can call setText on item(row, 1) without checking for null.
        grdTables->setItem(i, 1, new QTableWidgetItem(QString()));
        auto* gauge = new QProgressBar(grdTables);
        // The name is "gauge" plus the table, for example gaugeVisit, which is how a gauge is
        // found by table name.
        gauge->setObjectName(QStringLiteral("gauge") + order[i]);
        gauge->setRange(0, 100);
        gauge->setValue(0);
        grdTables->setCellWidget(i, 2, gauge);
    }
    gaugeAll = new QProgressBar(this);
    gaugeAll->setObjectName(QStringLiteral("gaugeAll"));
    // The overall gauge counts finished tables rather than percent. showProgress resets its
    // maximum to the total the job reports.
    gaugeAll->setRange(0, static_cast<int>(order.size()));
    memReport = new QPlainTextEdit(this);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setReadOnly(true);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));

    btnImport = new QPushButton(QStringLiteral("가져오기"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(grdTables, 2);
    layout->addWidget(gaugeAll);
    layout->addWidget(lbStatus);
    layout->addWidget(memReport, 1);
    layout->addLayout(buttons);

    connect(btnFolder, &QPushButton::clicked, this, &TFrmImportParadox::btnFolderClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmImportParadox::btnImportClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmImportParadox::btnCloseClick);
}

// An empty result means the chooser was cancelled, and then the current folder text is kept.
void TFrmImportParadox::btnFolderClick()
{
    const QString dir = ChooseFolder(QStringLiteral("이전 자료 폴더"), edtFolder->text());
    if (!dir.isEmpty())
        edtFolder->setText(dir);
}

// Runs on the dialog's thread, queued from the worker. done is the number of finished tables and
// total is the table count. A name not in the grid only moves the overall gauge.
void TFrmImportParadox::showProgress(int done, int total, const QString& table, qint64 rows, qint64 expected)
{
    gaugeAll->setMaximum(total);
    gaugeAll->setValue(done);
    const QList<QTableWidgetItem*> items = grdTables->findItems(table, Qt::MatchExactly);
    if (items.isEmpty())
        return;
    const int row = items.front()->row();
    grdTables->item(row, 1)->setText(QString::number(rows));
    auto* gauge = qobject_cast<QProgressBar*>(grdTables->cellWidget(row, 2));
    // A table's gauge is full once done passes its row index: the table in row 2 is full when done
    // reaches 3. It is also full when rows reaches expected. Otherwise it shows the percentage, so
    // 250 of 500 rows gives 50. With expected 0 and the table not yet passed, the gauge is left as
    // it is.
    if (done > grdTables->item(row, 0)->row() || (expected > 0 && rows >= expected))
        gauge->setValue(100);
    else if (expected > 0)
        gauge->setValue(static_cast<int>(rows * 100 / expected));
    lbStatus->setText(QStringLiteral("%1 읽는 중...").arg(table));
}

// Opens the database again with its own spec if it is closed, then opens all tables. On DbError
// both are closed, so the data module is left fully shut and the caller sees false.
bool TFrmImportParadox::reopen()
{
    try {
        if (!m_dm.database().isOpen())
            m_dm.database().open(m_dm.database().spec());
        m_dm.OpenAllTables();
        return true;
    } catch (const DbError&) {
        m_dm.CloseAllTables();
        m_dm.database().close();
        return false;
    }
}

void TFrmImportParadox::btnImportClick()
{
    // Stops a second run while one is in progress. The buttons are disabled too, but this also
    // covers a click that was already queued.
    if (m_busy)
        return;
    const QString folder = edtFolder->text().trimmed();
    if (folder.isEmpty()) {
        ShowWarning(QStringLiteral("이전 자료 폴더를 고르세요."));
        return;
    }
    ImportOptions o;
    o.source = folder;
    o.photos = edtPhotos->text().trimmed();
    // A blank key field leaves passwordKey unset. Text that does not parse stops the import before
    // anything is touched.
    if (!edtPasswordKey->text().trimmed().isEmpty()) {
        o.passwordKey = ParseOldPasswordKey(edtPasswordKey->text());
        if (!o.passwordKey) {
            ShowWarning(QStringLiteral("이전 비밀번호 상수는 0에서 65535까지의 수 세 개입니다 (예: 1234,5678,9012)."));
            return;
        }
    }
    const QString master = edtMasterPassword->text();
    // The typed password is captured by value, so the job reads the text as it was when the import
    // started.
    o.masterPassword = [master] { return master; };

    qint64 club = 0;
    QList<qint64> own;
    try {
        // Counts the existing rows before any change. A DbError here ends the click with nothing
        // started.
        club = ClubRows(m_dm.database());
        if (m_dm.database().isServer())
            own << ServerSessionId(m_dm.database());
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Asks only when rows exist, with No as the default. Declining returns before the job is
    // created.
    if (club > 0
        && !AskYesNoDefaultNo(QStringLiteral("지금 쓰고 있는 자료(%1건)가 모두 가져온 자료로 바뀝니다.\r지금 자료는 먼저 "
                                             "백업해 둡니다.\r\r가져오시겠습니까?")
                                  .arg(club)))
        return;

    m_busy = true;
    btnImport->setEnabled(false);
    btnClose->setEnabled(false);
    memReport->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On every return from here on, its destructor restores the cursor, the buttons, the status
    // label and m_busy, including the error returns.
    struct Done {
        TFrmImportParadox* w;
        ~Done()
        {
            QApplication::restoreOverrideCursor();
            w->btnImport->setEnabled(true);
            w->btnClose->setEnabled(true);
            w->lbStatus->clear();
            w->m_busy = false;
        }
    } done { this };

    // The QPointer turns a progress call that arrives after the dialog is gone into a no-op.
    QPointer<TFrmImportParadox> self(this);
    // Called on the worker thread. The queued invokeMethod moves each update to the dialog's
    // thread, where the widgets can be changed.
    o.progress = [self](int d, int total, const QString& table, qint64 rows, qint64 expected) {
        QMetaObject::invokeMethod(
            self,
            [self, d, total, table, rows, expected] {
                if (self)
                    self->showProgress(d, total, table, rows, expected);
            },
            Qt::QueuedConnection);
    };

    ParadoxImport job(m_dm.database().spec(), m_dataDir, o);
    bool ok = false;
    // Because of the short-circuit, stage runs only when checkOtherDesks passes.
    RunOnWorker([&] { ok = job.checkOtherDesks(own) && job.stage(); });
    // The safety copy is made only when rows existed, and it is stamped with BackupNow, so a fixed
    // backup clock gives a predictable file name.
    if (ok && club > 0) {
        lbStatus->setText(QStringLiteral("지금 자료를 백업하는 중..."));
        const QDateTime now = BackupNow();
        RunOnWorker([&] { ok = job.safetyCopy(now); });
    }
    // A failure up to this point leaves the data module open on the old data.
    if (!ok) {
        ShowError(job.message());
        return;
    }
    lbStatus->setText(QStringLiteral("새 자료로 바꾸는 중..."));
    // All tables are closed before commit. A local database is closed too, while a server
    // connection stays open.
    m_dm.CloseAllTables();
    if (!m_dm.database().isServer())
        m_dm.database().close();
    RunOnWorker([&] { ok = job.commit(own); });
    // The data module is reopened whether or not commit succeeded. If it cannot be reopened, the
    // user is marked as logged out.
    const bool back = reopen();
    if (!back)
        App::LoggedIn = false;
    if (!ok) {
        ShowError(job.message());
        return;
    }
    // Runs only after a successful commit. Its outcome is not checked here and shows up through
    // the report.
    RunOnWorker([&] { job.copyPhotos(); });
    gaugeAll->setValue(gaugeAll->maximum());
    // The job's report decides each row's final state. Imported sets the read count and a full
    // gauge, Missing and Unreadable replace the count with text, and Unknown leaves whatever
    // progress last set.
    for (const TableReport& t : job.report().tables) {
        const QList<QTableWidgetItem*> items = grdTables->findItems(t.table, Qt::MatchExactly);
        if (items.isEmpty())
            continue;
        const int row = items.front()->row();
        auto* gauge = qobject_cast<QProgressBar*>(grdTables->cellWidget(row, 2));
        switch (t.state) {
        case TableReport::State::Imported:
            grdTables->item(row, 1)->setText(QString::number(t.read));
            gauge->setValue(100);
            break;
        case TableReport::State::Missing:
            grdTables->item(row, 1)->setText(QStringLiteral("없음"));
            break;
        case TableReport::State::Unreadable:
            grdTables->item(row, 1)->setText(QStringLiteral("읽을 수 없음"));
            break;
        case TableReport::State::Unknown:
            break;
        }
    }
    // The report is filled in before the reopen error, so it stays visible behind that message.
    memReport->setPlainText(job.report().lines().join(QLatin1Char('\n')));
    if (!back) {
        ShowError(QStringLiteral("가져온 자료를 열 수 없습니다. 프로그램을 다시 시작하세요."));
        return;
    }
    if (job.report().incomplete())
        ShowWarning(QStringLiteral("가져오지 못한 자료가 있습니다. 아래 보고서를 확인하세요."));
    else
        ShowInfo(QStringLiteral("가져오기를 마쳤습니다."));
}

void TFrmImportParadox::btnCloseClick()
{
    close();
}

// Both this and reject refuse while busy, which covers the title-bar close and Escape during an
// import.
void TFrmImportParadox::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmImportParadox::reject()
{
    if (!m_busy)
        QDialog::reject();
}

// Does nothing without a data module. Otherwise it imports into App::DataPath, and exec blocks
// until the dialog closes.
void OpenImportParadox(QWidget* owner)
{
    if (!Dm)
        return;
    TFrmImportParadox w(*Dm, App::DataPath, owner);
    w.exec();
}

// Adds exactly one command, named menuImportParadox, which opens the dialog over the given owner.
void RegisterImportCommands(
    const std::function<void(const QString& itemName, std::function<void(QWidget*)> command)>& add)
{
    add(QStringLiteral("menuImportParadox"), [](QWidget* owner) { OpenImportParadox(owner); });
}
