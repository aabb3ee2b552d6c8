#pragma once
// The birthday message window shown at check-in.

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

// Frameless window with a picture, two lines of text and a "닫기" button;
// closes on a click on the picture, on Escape or on the button.
class TFrmBirthday : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBirthday(QWidget* parent = nullptr);

    void setLines(const QString& first, const QString& second);
    QString firstLine() const;
    QString secondLine() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_picture;
    QLabel* m_first;
    QLabel* m_second;
    QPushButton* m_close;
};

// The window while it is open, else nullptr.
extern TFrmBirthday* FrmBirthday;

// Shows the greeting modally when the member's birthday of this year
// (yBirthDay) is within birthChk days of today; otherwise does nothing.
void BirthdayGreeting(
    QWidget* parent, const QString& name, const QString& yBirthDay, int birthChk, const QDate& today);
