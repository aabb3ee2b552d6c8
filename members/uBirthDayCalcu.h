#pragma once
// "금년 생일 정리": recomputes this year's birthday and age of every member
// with a progress gauge. While it runs the buttons are disabled and the window
// cannot be closed; windows keep painting between chunks.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmBirthDayCalcu : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBirthDayCalcu(QWidget* parent = nullptr);
    ~TFrmBirthDayCalcu() override;

    QLabel* lblText = nullptr;
    QProgressBar* Gauge = nullptr;
    QPushButton* btnRun = nullptr; // "정리"
    QPushButton* btnClose = nullptr; // "닫기"

    bool isRunning() const { return m_running; }

    void btnRunClick();
    void btnCloseClick();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_running = false;
};

extern TFrmBirthDayCalcu* FrmBirthDayCalcu;

// Opens the window modally (main menu "금년생일 정리").
void OpenBirthDayCalcu(QWidget* owner);
