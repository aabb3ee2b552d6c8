#pragma once
// Test helpers shared by the window tests: a temporary program folder with a
// data folder holding every table, and running code once a modal window is up.

#include "common/appconfig.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/tests/testdb.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>

// A program folder (Vigorant.ini lives here) with "Data" and every table in it
// (on the test server: a schema of its own).
struct TestProgram {
    QTemporaryDir dir { testTempBase() + QStringLiteral("/users-XXXXXX") };
    Database db { QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::WithoutBraces) };

    TestProgram()
    {
        SetProgramDir(dir.path());
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        db.open(testSpec(data));
        createSchema(db);
    }
};

// Runs act on the active modal window once it is up (null when none came up).
inline void onModal(std::function<void(QWidget*)> act, int tries = 50)
{
    QTimer::singleShot(0, [act, tries] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal || tries <= 0)
            act(modal);
        else
            QTimer::singleShot(10, [act, tries] { onModal(act, tries - 1); });
    });
}

// Types text into a box as the desk does: Latin-1 characters as key presses,
// every other character (Hangul) as the input method commits it.
inline void typeText(QWidget* box, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(box, &commit);
        }
    }
}
