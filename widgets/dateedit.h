#pragma once
// A date box with a calendar pop-up showing "yyyy-MM-dd" that can also be
// empty (a period bound left open). Delete or Backspace over the whole text
// empties it.

#include <QDateEdit>
#include <QString>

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

private:
    QDate emptyValue() const;
    bool m_autoAdvanced = false;
};
