/*
 * A date editor in which the lowest allowed date stands for "no date" and is shown blank. clear,
 * setDateText and setDateOrEmpty all fall back to that date, and isEmpty and dateText treat it as
 * empty.
 */
#include "common/widgets/dateedit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The lowest date stands for "empty"; it is shown as a blank.
const QDate EmptyDate(1752, 9, 14);
} // namespace

DateEdit::DateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(EmptyDate);
    // Qt shows the special value text whenever the date equals the minimum, so the empty date
    // appears as a single space.
    setSpecialValueText(QStringLiteral(" "));
    setDate(QDate::currentDate());
}

QDate DateEdit::emptyValue() const
{
    return minimumDate();
}

bool DateEdit::isEmpty() const
{
    return date() == emptyValue();
}

void DateEdit::clear()
{
    setDate(emptyValue());
}

QString DateEdit::dateText() const
{
    return isEmpty() ? QString() : date().toString(QStringLiteral("yyyy-MM-dd"));
}

void DateEdit::setDateText(const QString& text)
{
    setDateOrEmpty(QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")));
}

void DateEdit::setDateOrEmpty(const QDate& d)
{
    // An invalid date, or one at or below the empty value, clears the field instead of being set.
    if (d.isValid() && d > emptyValue())
        setDate(d);
    else
        clear();
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QLineEdit* edit = lineEdit();
        // Delete or Backspace clears the whole date when it is already empty or all of its text is
        // selected; otherwise the key edits normally.
        if (isEmpty() || edit->selectedText() == edit->text()) {
            clear();
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}
