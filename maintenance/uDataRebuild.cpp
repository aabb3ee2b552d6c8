/*
 * Runs the rebuild-and-compact maintenance on the data module's database from a modal dialog.
 * btnRunClick rebuilds the indexes on a worker, then, if CompactionNeeded says so, closes every
 * table, compacts and checks, and reopens the tables on the member that was current. m_busy blocks
 * a rerun, the window close and Escape for the whole run.
 */
#include "maintenance/uDataRebuild.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "maintenance/backupwindow.h"
#include "maintenance/rebuild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrmDataRebuild::TFrmDataRebuild(TDm& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmDataRebuild"));
    setWindowTitle(QStringLiteral("자료정리"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    auto* text = new QLabel(QStringLiteral("데이터를 검사하고 최적화합니다."), this);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    // One step per table: if RebuildTables lists 10 tables, the range is 0..10 and a callback with
    // done 4 shows 40%.
    Gauge->setRange(0, static_cast<int>(RebuildTables().size()));
    Gauge->setValue(0);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    btnRun = new QPushButton(QStringLiteral("정리"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnRun, &QPushButton::clicked, this, &TFrmDataRebuild::btnRunClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmDataRebuild::btnCloseClick);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->addWidget(text);
    middle->addWidget(Gauge);
    middle->addWidget(lbStatus);
    top->addLayout(middle, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRun);
    buttons->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(buttons);
    resize(420, 160);
}

void TFrmDataRebuild::btnRunClick()
{
    if (m_busy)
        return;
    m_busy = true;
    btnRun->setEnabled(false);
    btnClose->setEnabled(false);
    Gauge->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QPointer<TFrmDataRebuild> self(this);
    // onTable is called from the worker thread, so each update is queued to the dialog's thread;
    // the QPointer check drops updates that arrive after the dialog is gone.
    auto onTable = [self](int done, const QString& table) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, done, table] {
                if (!self)
                    return;
                self->Gauge->setValue(done);
                self->lbStatus->setText(table);
            },
            Qt::QueuedConnection);
    };
    // The worker gets the connection spec by value, not the data module.
    const ConnectionSpec data = m_dm.database().spec();
    RebuildResult r;
    RunOnWorker([&r, data, onTable] { r = RebuildAllIndexes(data, onTable); });

    if (r.ok && CompactionNeeded(data)) {
        // Compaction may renumber rows: the tables close for it and reopen
        // on the member that was current.
        lbStatus->setText(QStringLiteral("데이터베이스를 최적화하고 검사하는 중입니다..."));
        // The current member's Gono is saved only when the member table is open and has rows; a
        // closed or empty table leaves nothing to return to.
        const bool hadMember = m_dm.DbGomast->isActive() && !m_dm.DbGomast->isEmpty();
        const QString gono = hadMember ? m_dm.DbGomast->asString(QStringLiteral("Gono")) : QString();
        m_dm.CloseAllTables();
        RunOnWorker([&r, data] { r = CompactAndCheck(data); });
        try {
            m_dm.OpenAllTables();
            if (hadMember)
                m_dm.DbGomast->locate(QStringLiteral("Gono"), { gono });
        } catch (const DbError& e) {
            // A compaction error stays as the reported message; only when compaction succeeded
            // does a reopen error replace the result, keeping its done count.
            if (r.ok)
                r = RebuildResult { false, r.done, e.message() };
        }
    }
    // Reached on both outcomes, so the cursor and buttons come back whether the run succeeded or
    // failed.
    lbStatus->clear();
    QApplication::restoreOverrideCursor();
    btnRun->setEnabled(true);
    btnClose->setEnabled(true);
    m_busy = false;
    if (r.ok)
        ShowInfo(QStringLiteral("완료되었습니다."));
    else
        ShowError(r.message);
}

void TFrmDataRebuild::btnCloseClick()
{
    close();
}

void TFrmDataRebuild::closeEvent(QCloseEvent* event)
{
    // While busy, both the window close and Escape (through reject) are refused, so the dialog
    // cannot end under a running rebuild.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmDataRebuild::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void OpenDataRebuild(QWidget* owner)
{
    // Without a data module there is nothing to rebuild, so no window opens.
    if (!Dm)
        return;
    TFrmDataRebuild w(*Dm, owner);
    w.exec();
}
