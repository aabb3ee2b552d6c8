/*
 * Compares the active window's object name to `name`, ignoring case.
 */
#include "widgets/activeform.h"

#include <QApplication>
#include <QWidget>

bool ActiveFormIsNot(const QString& name)
{
    const QWidget* active = QApplication::activeWindow();
    return !active || active->objectName().compare(name, Qt::CaseInsensitive) != 0;
}
