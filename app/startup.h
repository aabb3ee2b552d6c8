#pragma once
// The whole start-up of the program, callable in-process so tests can run it.

#include <QStringList>

class Prompter;
class QApplication;

// Runs the program on an existing application object: program folder
// ("--home DIR", VIGORANT_HOME, the executable's folder, the per-user
// folder), one running copy per program folder and per data folder (locks,
// see common/folderlock.h), splash window, database preparation, data module,
// main window, login, message loop, session end.
//
// A second start on the same program folder asks the running copy to come to
// the front and returns 0 without a window. Returns 1 when the program cannot
// start (the message has been shown): the folder is held by another program,
// the database could not be prepared, or a failure nobody caught (see
// app/fatalerror.h) ended the run; the locks are released in every case.
//
// "--exit-at-login" prints "login-ready <milliseconds since process start>"
// just before the login dialog would open and returns 0 (start-up benchmark).
//
// `prompter` replaces the on-screen message boxes (tests); null installs them.
int RunVigorant(QApplication& app, const QStringList& args, Prompter* prompter = nullptr);

// Milliseconds since this process started.
qint64 MillisecondsSinceProcessStart();
