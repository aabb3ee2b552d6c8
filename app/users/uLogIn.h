#pragma once
// The login dialog: shown at start-up and on log-off. On return App::LoggedIn
// tells whether a user signed in; App::CurrentUser and App::CurrentLevel hold
// the user.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class SystemClock;

// The outside world the dialog touches, replaceable for tests. Empty members
// take the production wiring.
struct LogInHooks {
    std::function<bool()> networkAvailable; // default NetworkAvailable()
    QString sntpHost; // default the "TimeServer" setting
    quint16 sntpPort = 123;
    int sntpTimeoutMs = 500;
    SystemClock* clock = nullptr; // default the operating system's clock
    std::function<void()> runUpdate; // default the online update check
};

class TFrmLogIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogIn(QWidget* parent = nullptr);
    ~TFrmLogIn() override;

    // Hooks used by every dialog created afterwards.
    static void setHooks(const LogInHooks& hooks);
    static void resetHooks();
    static LogInHooks hooks();

    // The online update check with the configured addresses (silent).
    static void RunOnlineUpdate();

    QComboBox* cbUser = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormCreate();
    void FormShow();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LogInHooks m_hooks;
    bool m_shown = false;
};

// The question asked before the clock is moved by more than the setting allows.
QString ClockStepQuestion(const QDateTime& clockTime, const QDateTime& serverTime);

// The open login dialog, null otherwise.
extern TFrmLogIn* FrmLogIn;
