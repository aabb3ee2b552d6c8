#pragma once
// A failure nobody caught (a damaged database, an engine error in an event
// handler) ends the program cleanly instead of aborting it: the user is told
// in Korean with the engine's own text and where to go from there, the open
// windows close, and the start-up releases its locks on the way out.

#include <QApplication>

#include <exception>
#include <functional>

// The program's application object: an exception that leaves an event
// handler is caught here and handed to HandleFatalError.
class VigorantApplication : public QApplication {
public:
    VigorantApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message shown for a failure with this text of the engine.
QString FatalErrorMessage(const QString& detail);
// The text of a caught exception (DbError gives the engine's message).
QString ExceptionText(std::exception_ptr error);

// Shows the message (once per run) and asks the running program to end:
// every open dialog is rejected, dialogs opened afterwards close at once,
// and the ender installed by the start-up ends the message loop.
void HandleFatalError(const QString& detail);
// True after HandleFatalError in this run.
bool FatalErrorHappened();
// Start of a run: no failure yet; `ender` ends the run's message loop.
void ResetFatalError(std::function<void()> ender = {});
