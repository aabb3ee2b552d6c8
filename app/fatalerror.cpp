/*
 * Turns an exception that nobody caught into one orderly shutdown. notify catches what escapes an
 * event handler, and HandleFatalError shows the message once, rejects the visible dialogs and
 * calls the installed ender. From then on, notify rejects each dialog as soon as it is shown. The
 * three flags are process-wide and only ResetFatalError clears them.
 */
#include "app/fatalerror.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/database.h"

#include <QDialog>
#include <QEvent>

namespace {

// Makes a second failure during the shutdown show no second message.
bool g_happened = false;
// Set once the user has been told: from then on every dialog is closed.
bool g_ending = false;
// Installed by ResetFatalError and called from the first HandleFatalError of a run.
std::function<void()> g_ender;

void rejectLater(QDialog* dialog)
{
    // Queued, so the reject runs after the event that is currently being delivered has finished.
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace

VigorantApplication::VigorantApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool VigorantApplication::notify(QObject* receiver, QEvent* event)
{
    // A dialog opened after the failure is rejected as soon as it appears.
    if (g_ending && event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(receiver))
            rejectLater(dialog);
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleFatalError(ExceptionText(std::current_exception()));
    }
    // Reached only after an exception, and the event then counts as not handled.
    return false;
}

QString FatalErrorMessage(const QString& detail)
{
    // A detail that is blank after trimming gets the generic "unknown error" text.
    return QStringLiteral("처리 중 오류가 발생하여 프로그램을 종료합니다.\r\r%1\r\r"
                          "데이터 파일이 손상되었을 수 있습니다. 백업해 둔 자료로 복구하세요"
                          "(자료관리 > 자료 복구).")
        .arg(detail.trimmed().isEmpty() ? QStringLiteral("알 수 없는 오류") : detail.trimmed());
}

QString ExceptionText(std::exception_ptr error)
{
    try {
        // A null pointer skips the rethrow, and the function returns an empty string.
        if (error)
            std::rethrow_exception(error);
    } catch (const DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QString();
}

void HandleFatalError(const QString& detail)
{
    if (g_happened)
        return;
    g_happened = true;
    // No session-end work (last-run record, automatic backup) on a failed database.
    App::LoggedIn = false;
    // ShowError may throw itself, and the steps after it must still run.
    try {
        ShowError(FatalErrorMessage(detail));
    } catch (...) {
    }
    g_ending = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            rejectLater(dialog);
    }
    if (g_ender)
        g_ender();
}

bool FatalErrorHappened()
{
    return g_happened;
}

void ResetFatalError(std::function<void()> ender)
{
    g_happened = false;
    g_ending = false;
    g_ender = std::move(ender);
}
