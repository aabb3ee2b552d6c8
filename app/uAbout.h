#pragma once
// The about window: borderless, a picture, the seller's contact data and the
// machine the program runs on. A click on the picture closes it.

#include <QDialog>
#include <QString>

class QLabel;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    QLabel* Image = nullptr;
    QLabel* lblHome = nullptr;      // seller's web address, a link
    QLabel* lblEmail = nullptr;     // seller's e-mail address, a mailto: link
    QLabel* lblName = nullptr;
    QLabel* lblTel = nullptr;
    QLabel* lblHeading = nullptr;   // "이 프로그램은 다음 사용자가 사용중입니다."
    QLabel* lblOs = nullptr;
    QLabel* lblOsVersion = nullptr;
    QLabel* lblOwner = nullptr;
    QLabel* lblOrganization = nullptr;
    QLabel* lblMemory = nullptr;

    void ImageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The open about window, null otherwise.
extern TFrmAbout* FrmAbout;

// Megabytes grouped by thousands with a trailing " MB": 16012 -> "16,012 MB";
// 0 shows no digits (" MB").
QString FormatMegabytes(qint64 megabytes);
// Installed physical memory in megabytes; 0 when unknown.
qint64 PhysicalMemoryMegabytes();
