#pragma once
// Date boxes.
//
// DateEdit: a date box with a calendar pop-up showing "yyyy-MM-dd" that can
// also be empty (a period bound left open). Delete or Backspace over the whole
// text empties it. A read-only box changes by no key, paste, wheel or pop-up.
//
// DateTextEdit: a date typed as text "YYYY-MM-DD" and judged by a rule that
// the window gives (a solar date by default), for dates that are no solar date
// (a lunar birthday on the 30th of a month). Digits typed or pasted get their
// dashes by themselves.

#include <QDateEdit>
#include <QLineEdit>
#include <QString>

#include <functional>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    bool isEmpty() const;
    void clear() override;
    // "YYYY-MM-DD", or empty.
    QString dateText() const;
    // Text that is not a date in that form empties the box.
    void setDateText(const QString& text);
    // An invalid date empties the box.
    void setDateOrEmpty(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QDate emptyValue() const;
    bool m_autoAdvanced = false;
};

class DateTextEdit : public QLineEdit {
    Q_OBJECT
public:
    // Which complete "YYYY-MM-DD" texts are dates.
    using Rule = std::function<bool(const QString&)>;

    explicit DateTextEdit(QWidget* parent = nullptr);

    void setRule(Rule rule);
    // A text of the form "YYYY-MM-DD" (digits) that the rule accepts.
    static bool IsSolarDate(const QString& text);

    bool isEmpty() const;
    // True when the box is empty or holds a date by the rule.
    bool isValid() const;
    // The date by the rule, or empty (also for an unfinished or wrong text).
    QString dateText() const;
    // Shows a stored "YYYY-MM-DD" text as it is; any other text empties the box.
    void setDateText(const QString& text);

private:
    Rule m_rule;
};
