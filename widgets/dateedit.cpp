/*
 * Two date inputs. DateEdit is a calendar-popup QDateEdit whose minimum date means "empty" and
 * shows as a blank through the special-value text. It also ignores changes while read-only and
 * eases typing a whole date. DateTextEdit is a plain line edit whose validator keeps at most eight
 * digits shaped as YYYY-MM-DD, while its rule (IsSolarDate unless replaced) decides whether a
 * complete text is a date.
 */
#include "widgets/dateedit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QValidator>
#include <QWheelEvent>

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
    // At the minimum date QDateEdit shows this text instead, so an empty value appears blank.
    setSpecialValueText(QStringLiteral(" "));
    // A new box starts at today, not empty.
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
    // Text that does not parse in this exact format gives an invalid date, which becomes empty.
    setDateOrEmpty(QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")));
}

void DateEdit::setDateOrEmpty(const QDate& d)
{
    // Any date at or before the minimum counts as empty, e.g. the minimum itself clears the box.
    if (d.isValid() && d > emptyValue())
        setDate(d);
    else
        clear();
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    // The calendar pop-up would set the date.
    if (isReadOnly()) {
        // Accepted and not passed on, so the calendar never opens on a read-only box.
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void DateEdit::wheelEvent(QWheelEvent* event)
{
    if (isReadOnly()) {
        // Ignored rather than applied, so the wheel still reaches the parent, e.g. to scroll it.
        event->ignore();
        return;
    }
    QDateEdit::wheelEvent(event);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    // Read-only: keys that move the focus or the caret, copy, nothing else.
    if (isReadOnly()) {
        const int k = event->key();
        const bool harmless = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End
            || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape || k == Qt::Key_Return
            || k == Qt::Key_Enter || event->matches(QKeySequence::Copy)
            || event->matches(QKeySequence::SelectAll);
        if (harmless)
            QDateEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QLineEdit* edit = lineEdit();
        // Delete or Backspace clear the whole value when the box is already empty or all its text
        // is selected; otherwise they edit the current section as usual.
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
    // True only when a digit made the section move on, which lets the next separator be swallowed
    // once.
    m_autoAdvanced
        = !separator && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 && currentSection() != before;
}

namespace {

// Digits (at most 8) shown as "YYYY-MM-DD" as far as they go.
class DateTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        QString digits;
        // Only ASCII digits are kept; dashes are dropped and put back where they belong, and any
        // other character rejects the input.
        for (const QChar c : std::as_const(input)) {
            if (c.isDigit() && c.unicode() < 0x80)
                digits.append(c);
            else if (c != QLatin1Char('-'))
                return Invalid;
        }
        if (digits.size() > 8)
            return Invalid;
        // Digits are regrouped as far as they go, e.g. "202401" shows as "2024-01".
        QString shown = digits.left(4);
        if (digits.size() > 4)
            shown += QLatin1Char('-') + digits.mid(4, 2);
        if (digits.size() > 6)
            shown += QLatin1Char('-') + digits.mid(6, 2);
        if (shown != input) {
            // The caret keeps its place among the digits.
            int digitsBefore = 0;
            for (int i = 0; i < pos && i < input.size(); ++i)
                if (input.at(i).isDigit())
                    ++digitsBefore;
            input = shown;
            int p = 0;
            for (int seen = 0; p < shown.size() && seen < digitsBefore; ++p)
                if (shown.at(p).isDigit())
                    ++seen;
            pos = p;
        }
        // Acceptable only with all eight digits; whether they form a real date is left to the
        // rule.
        return digits.size() == 8 ? Acceptable : Intermediate;
    }
};

const QRegularExpression& dateForm()
{
    // Built once and shared by every box.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return form;
}

} // namespace

DateTextEdit::DateTextEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_rule(&DateTextEdit::IsSolarDate)
{
    setValidator(new DateTextValidator(this));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
}

void DateTextEdit::setRule(Rule rule)
{
    // A null rule restores IsSolarDate.
    m_rule = rule ? std::move(rule) : Rule(&DateTextEdit::IsSolarDate);
}

bool DateTextEdit::IsSolarDate(const QString& text)
{
    // Needs the exact form and a real calendar date, so "2023-02-29" fails.
    return dateForm().match(text).hasMatch()
        && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

bool DateTextEdit::isEmpty() const
{
    return text().isEmpty();
}

bool DateTextEdit::isValid() const
{
    // An empty box counts as valid; otherwise the text must pass both the form and the rule.
    return isEmpty() || !dateText().isEmpty();
}

QString DateTextEdit::dateText() const
{
    const QString t = text();
    // Empty unless the text passes the form and the rule.
    return dateForm().match(t).hasMatch() && m_rule(t) ? t : QString();
}

void DateTextEdit::setDateText(const QString& text)
{
    const QString t = text.trimmed();
    // Text not in the full form becomes empty. The rule is not applied here, so an impossible date
    // such as "2024-13-01" is shown but dateText() returns empty.
    setText(dateForm().match(t).hasMatch() ? t : QString());
}
