#pragma once
// The splash window shown while the database is prepared: no border, 375 by
// 250, centred, one picture filling it. "pic/splash.jpg" in the program folder
// replaces the built-in picture when present.

#include <QPixmap>
#include <QWidget>

class QLabel;

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    ~TFrmSplash() override;

    QLabel* Image = nullptr;

    // True when the picture came from "pic/splash.jpg".
    bool pictureFromFile() const { return m_fromFile; }

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_activated = false;
    bool m_fromFile = false;
};

// The open splash window, null otherwise.
extern TFrmSplash* FrmSplash;

// The program's built-in picture: a dark gradient with "Vigorant".
QPixmap BuiltInPicture(const QSize& size);
