#pragma once
// Helpers of the sales and day-ticket window tests.

#include "widgets/tests/testsupport.h"

#include <QDialog>
#include <QLineEdit>

// Closes a window that a failed check left open, so the test goes on.
struct CloseAtEnd {
    QWidget* window;
    ~CloseAtEnd()
    {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
};

// Types into a box as the desk does, after clearing it, and leaves it with Tab.
inline void enterBox(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}
