#pragma once
// The whole start-up of the program, callable in-process so tests can run it.

#include <QStringList>

class Prompter;
class QApplication;

// Runs the program on an existing application object: program folder
// ("--home DIR", VIGORANT_HOME, the executable's folder, the per-user
// folder), single instance per program folder, splash window, database
// preparation, data module, main window, login, message loop, session end.
// Returns the process exit code: 0 after a normal run and for a second copy
// (which shows nothing), 1 when the database could not be prepared (the
// message has been shown).
//
// "--exit-at-login" prints "login-ready <milliseconds since process start>"
// just before the login dialog would open and returns 0 (start-up benchmark).
//
// `prompter` replaces the on-screen message boxes (tests); null installs them.
int RunVigorant(QApplication& app, const QStringList& args, Prompter* prompter = nullptr);

// Milliseconds since this process started.
qint64 MillisecondsSinceProcessStart();
