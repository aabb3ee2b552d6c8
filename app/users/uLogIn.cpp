/*
 * Runs the sign-in dialog. Construction copies the statically installed hooks, fills in production
 * defaults for empty function hooks and may sync the system clock over SNTP. The first real show
 * may run the online update, seeds a master user when the user list is empty and fills the user
 * box. OK looks the typed name up without regard to letter case, checks the password and then sets
 * the App login state. Because the constructor copies the hooks, setHooks must be called before a
 * dialog is created. Enter presses are routed through eventFilter rather than through a default
 * button.
 */
#include "app/users/uLogIn.h"

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/password.h"
#include "common/prompt.h"
#include "common/system.h"
#include "data/dm.h"
#include "online/sntp.h"
#include "online/updater.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmLogIn* FrmLogIn = nullptr;

// The sign of the difference is dropped, so a fast or slow clock reads the same. Only the two
// largest units are shown, and the rest is truncated: 90061 s gives 90061/86400 = 1 day and
// 3661/3600 = 1 hour, and the leftover 61 s is lost. 3599 s gives 59 minutes 59 seconds.
QString ClockStepQuestion(const QDateTime& clockTime, const QDateTime& serverTime)
{
    const qint64 seconds = qAbs(clockTime.secsTo(serverTime));
    QString step;
    if (seconds >= 86400)
        step = QStringLiteral("%1일 %2시간").arg(seconds / 86400).arg(seconds % 86400 / 3600);
    else if (seconds >= 3600)
        step = QStringLiteral("%1시간 %2분").arg(seconds / 3600).arg(seconds % 3600 / 60);
    else
        step = QStringLiteral("%1분 %2초").arg(seconds / 60).arg(seconds % 60);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // Lines are broken with \r. Both times are converted to local time before formatting.
    return QStringLiteral("컴퓨터 시계가 시간 서버와 %1 차이 납니다.\r\r컴퓨터 시계: %2\r시간 서버: %3\r\r"
                          "컴퓨터 시계를 시간 서버에 맞출까요?")
        .arg(step, clockTime.toLocalTime().toString(format), serverTime.toLocalTime().toString(format));
}

namespace {

// A function-local static is built on first use, so the hooks exist whenever any caller reaches
// them. Every dialog shares this one instance.
LogInHooks& installedHooks()
{
    static LogInHooks hooks;
    return hooks;
}

// Name and level written into the row seeded for an empty user list. The level equals the
// full-rights level that the user list window checks.
const QString MasterName = QStringLiteral("마스터");
const QString MasterLevel = QStringLiteral("제한없음");

} // namespace

void TFrmLogIn::setHooks(const LogInHooks& hooks)
{
    // Only dialogs constructed after this call see the new hooks, since each constructor takes its
    // own copy.
    installedHooks() = hooks;
}

void TFrmLogIn::resetHooks()
{
    installedHooks() = LogInHooks();
}

LogInHooks TFrmLogIn::hooks()
{
    return installedHooks();
}

void TFrmLogIn::RunOnlineUpdate()
{
    // The updater gets the configured update and download base addresses and the path of the
    // running executable.
    OnlineUpdater updater(
        ReadUpdateBaseUrl(), ReadDownloadBaseUrl(), QCoreApplication::applicationFilePath(), 9);
    // The updater's backup step is forwarded to SaveExeBackup with the directory and file it
    // passes.
    updater.setSaveBackup([](const QString& dir, const QString& file) { SaveExeBackup(dir, file); });
    updater.check(); // failures are silent
}

TFrmLogIn::TFrmLogIn(QWidget* parent)
    : QDialog(parent)
    , m_hooks(installedHooks())
{
    setObjectName(QStringLiteral("FrmLogIn"));
    setWindowTitle(QStringLiteral("로그인"));
    setModal(true);

    // Only the two function hooks get defaults here. An empty sntpHost and a null clock are
    // resolved later, in FormCreate.
    if (!m_hooks.networkAvailable)
        m_hooks.networkAvailable = [] { return NetworkAvailable(); };
    if (!m_hooks.runUpdate)
        m_hooks.runUpdate = [] { RunOnlineUpdate(); };

    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    cbUser->setInsertPolicy(QComboBox::NoInsert);
    cbUser->setMinimumWidth(180);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);

    btnOk = new QPushButton(QStringLiteral("로그인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter is handled per box below, never by a default button.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("사용자"), this), 0, 0);
    form->addWidget(cbUser, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("비밀번호"), this), 1, 0);
    form->addWidget(edPassword, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(cbUser, edPassword);
    setTabOrder(edPassword, btnOk);
    setTabOrder(btnOk, btnCancel);

    // An editable combo box delivers typed keys to its inner line edit, so both are filtered.
    cbUser->installEventFilter(this);
    if (cbUser->lineEdit())
        cbUser->lineEdit()->installEventFilter(this);
    edPassword->installEventFilter(this);
    btnOk->installEventFilter(this);
    btnCancel->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, &TFrmLogIn::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmLogIn::btnCancelClick);

    adjustSize();
    // The global is set before FormCreate, so it already points at this dialog while the clock
    // question may be on screen.
    FrmLogIn = this;
    // Clock sync runs inside the constructor, before the dialog is ever shown.
    FormCreate();
}

TFrmLogIn::~TFrmLogIn()
{
    // The global is cleared only when it still names this dialog, so a newer dialog's pointer
    // survives.
    if (FrmLogIn == this)
        FrmLogIn = nullptr;
}

void TFrmLogIn::FormCreate()
{
    // Starts out false, and only a successful btnOkClick sets it to true.
    App::LoggedIn = false;

    // Clock synchronisation; every failure leaves the clock alone, silently.
    // An answer outside the plausible years is refused; a step beyond the
    // "MaxClockStepMinutes" setting is made only when the user agrees.
    if (m_hooks.networkAvailable()) {
        const QString host = m_hooks.sntpHost.isEmpty() ? ReadTimeServer() : m_hooks.sntpHost;
        OsSystemClock osClock;
        // osClock lives only inside this block, which is long enough because SyncClock is called
        // within it.
        SystemClock& clock = m_hooks.clock ? *m_hooks.clock : static_cast<SystemClock&>(osClock);
        // The setting is in minutes and the policy takes seconds, so 5 becomes 300.
        ClockPolicy policy = ClockPolicy::standard(qint64(ReadMaxClockStepMinutes()) * 60);
        policy.confirmStep = [](const QDateTime& clockTime, const QDateTime& serverTime) {
            return AskYesNo(ClockStepQuestion(clockTime, serverTime));
        };
        SyncClock(host, clock, policy, m_hooks.sntpPort, m_hooks.sntpTimeoutMs);
    }
}

void TFrmLogIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example on restore. The m_shown flag
    // makes FormShow run once, on the first show the program asked for.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TFrmLogIn::FormShow()
{
    // The network hook is passed on, so a replaced check also governs the update decision.
    if (AutoUpdateWanted(IniPath(), m_hooks.networkAvailable))
        m_hooks.runUpdate();

    // Without a data module or a user list, the dialog stays up with an empty user box.
    Dataset* users = Dm ? Dm->DbUserList : nullptr;
    if (!users)
        return;

    try {
        // An empty list gets a master row whose password is the encoded configured initial
        // password. The plain initial password appears in the OK caption so the first user can
        // sign in.
        if (users->isEmpty()) {
            const QString initial = ReadMasterInitialPassword();
            users->append();
            users->setValue(QStringLiteral("dName"), MasterName);
            users->setValue(QStringLiteral("Passwd"), EncodePassword(initial));
            users->setValue(QStringLiteral("Level"), MasterLevel);
            users->post();
            btnOk->setText(QStringLiteral("로그인(초기암호:") + initial + QStringLiteral(")"));
        }

        cbUser->clear();
        for (users->first(); !users->eof(); users->next())
            cbUser->addItem(users->asString(QStringLiteral("dName")));
    } catch (const DbError& e) {
        // An append left open by the failure is cancelled so the dataset returns to browsing. The
        // user box may be left partly filled.
        if (users->state() != Dataset::State::Browse)
            users->cancel();
        ShowError(e.message());
    }
    if (cbUser->count() > 0)
        cbUser->setCurrentIndex(0);
    edPassword->setFocus();
    // The first-run caption is longer than "로그인": let the dialog grow with it.
    adjustSize();
}

void TFrmLogIn::btnOkClick()
{
    Dataset* users = Dm ? Dm->DbUserList : nullptr;
    if (!users)
        return;
    // The typed text is used as is, without trimming.
    const QString typed = cbUser->currentText();

    // The first row in table order whose name matches, ignoring letter case.
    bool found = false;
    QString stored;
    QString level;
    try {
        for (users->first(); !users->eof(); users->next()) {
            // The first row in table order whose name matches wins. This is why
            // TFrmUserInput::nameTaken refuses duplicate names.
            if (users->asString(QStringLiteral("dName")).compare(typed, Qt::CaseInsensitive) == 0) {
                found = true;
                stored = users->asString(QStringLiteral("Passwd"));
                level = users->asString(QStringLiteral("Level"));
                break;
            }
        }
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Failures are reported on the OK button's caption, not in a message box.
    if (!found) {
        btnOk->setText(QStringLiteral("등록되지 않은 사용자."));
        return;
    }
    if (!PasswordMatches(edPassword->text(), stored)) {
        btnOk->setText(QStringLiteral("비밀번호가 틀립니다."));
        edPassword->clear();
        edPassword->setFocus();
        return;
    }

    // The typed text is stored, not the stored name, so its letter case may differ from the row.
    App::CurrentUser = typed;
    App::CurrentLevel = level;
    App::LoggedIn = true;
    accept();
}

void TFrmLogIn::btnCancelClick()
{
    reject();
}

bool TFrmLogIn::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses other than Enter, and all other events, fall through to QDialog.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the password box tries to sign in, and Enter in the user box moves on to
            // the password box.
            if (watched == edPassword) {
                btnOkClick();
                return true;
            }
            if (watched == cbUser || watched == cbUser->lineEdit()) {
                edPassword->setFocus();
                return true;
            }
            // The buttons are no default buttons (Enter acts per box), so
            // Enter on a focused button presses it here.
            if (watched == btnOk || watched == btnCancel) {
                static_cast<QPushButton*>(watched)->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
