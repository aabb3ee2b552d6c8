/*
 * A modal dialog that recomputes member birthdays for today's date and shows progress in a gauge.
 * btnRunClick first counts members, then calls RefreshBirthdays with a callback that moves the
 * gauge and pumps events, and afterwards reloads Dm->DbGomast. The m_running flag ties the methods
 * together: while it is set, a second run is refused, and btnCloseClick, reject and closeEvent all
 * refuse to close. The success message appears only when neither the refresh nor the reload threw
 * a DbError.
 */
#include "members/uBirthDayCalcu.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "members/birthdayrefresh.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Holds the most recently constructed dialog; the destructor clears it only while it still points
// at that same instance.
TFrmBirthDayCalcu* FrmBirthDayCalcu = nullptr;

TFrmBirthDayCalcu::TFrmBirthDayCalcu(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBirthDayCalcu"));
    setWindowTitle(QStringLiteral("금년 생일 정리"));
    setModal(true);

    lblText = new QLabel(QStringLiteral("금년 생일를 양력으로 정리합니다."), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    btnRun = new QPushButton(QStringLiteral("정리"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRun);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(Gauge);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnRun, &QPushButton::clicked, this, &TFrmBirthDayCalcu::btnRunClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmBirthDayCalcu::btnCloseClick);

    FrmBirthDayCalcu = this;
}

TFrmBirthDayCalcu::~TFrmBirthDayCalcu()
{
    if (FrmBirthDayCalcu == this)
        FrmBirthDayCalcu = nullptr;
}

void TFrmBirthDayCalcu::btnRunClick()
{
    // Re-entry is refused because the callback's processEvents can deliver queued events while a
    // run is in progress; without a data module there is nothing to refresh.
    if (m_running || !Dm)
        return;
    Database& db = Dm->database();
    int total = 0;
    try {
        total = MemberCount(db);
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // With no members the method returns before touching the buttons or the gauge, so no
    // completion message appears.
    if (total == 0)
        return;

    m_running = true;
    btnRun->setEnabled(false);
    btnClose->setEnabled(false);
    // The gauge is scaled to the member count taken beforehand.
    Gauge->setRange(0, total);
    Gauge->setValue(0);
    bool failed = false;
    try {
        RefreshBirthdays(db, QDate::currentDate(), [this](int done, int all) {
            // The callback reports its own total; if it differs from the earlier count (say 500
            // counted, 503 reported), the maximum follows it so the bar still ends full.
            if (Gauge->maximum() != all)
                Gauge->setMaximum(all);
            Gauge->setValue(done);
            // Between committed chunks: let windows repaint.
            QCoreApplication::processEvents();
            return true;
        });
    } catch (const DbError& e) {
        failed = true;
        ShowError(e.message());
    }
    // Grids bound to the member table show the new values.
    try {
        // This reload runs even when the refresh threw, so the grids match whatever state the
        // table is in afterwards.
        Dm->DbGomast->refresh();
    } catch (const DbError& e) {
        failed = true;
        ShowError(e.message());
    }
    m_running = false;
    btnRun->setEnabled(true);
    btnClose->setEnabled(true);
    if (!failed) {
        // Forces the bar to full, since the last progress call need not have reported done equal
        // to all.
        Gauge->setValue(Gauge->maximum());
        ShowInfo(QStringLiteral("완료 되었습니다."));
    }
}

void TFrmBirthDayCalcu::btnCloseClick()
{
    // Clicks on the close button do nothing while a run is in progress.
    if (!m_running)
        accept();
}

void TFrmBirthDayCalcu::reject()
{
    // Escape reaches reject, so it is blocked the same way during a run.
    if (!m_running)
        QDialog::reject();
}

void TFrmBirthDayCalcu::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the title-bar close from destroying the dialog in the middle of a
    // run.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OpenBirthDayCalcu(QWidget* owner)
{
    // The dialog lives on the stack; exec blocks until it is closed, and the destructor then
    // clears the global pointer.
    TFrmBirthDayCalcu w(owner);
    w.exec();
}
