#include "widgets/dateedit.h"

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
    if (d.isValid() && d > emptyValue())
        setDate(d);
    else
        clear();
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QLineEdit* edit = lineEdit();
        if (isEmpty() || edit->selectedText() == edit->text()) {
            clear();
            event->accept();
            return;
        }
    }
    // Typing a date into an empty box: start from today with the year
    // selected, so "2024-01-31" typed digit by digit lands section by section.
    if (isEmpty() && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        setDate(QDate::currentDate());
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    // A section filled by its last digit moves on by itself; a "-" typed
    // right after that must not skip the next section as well.
    const bool separator = event->text() == QLatin1String("-") || event->text() == QLatin1String(".")
        || event->text() == QLatin1String("/");
    if (separator && m_autoAdvanced) {
        m_autoAdvanced = false;
        event->accept();
        return;
    }
    const QDateTimeEdit::Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_autoAdvanced = !separator && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9
        && currentSection() != before;
}
