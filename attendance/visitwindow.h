#pragma once
// The check-in window both member kinds share: a borderless 470 x 299 window
// cut to the outline of its picture, three lines of text, the voice prompt,
// and the automatic close. It decides once, when it is first shown, and
// closes by itself after the configured seconds, on Enter or on a
// double-click on the picture.

#include "attendance/checkin.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QRegion>

class Database;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

// The part of the picture that is not the colour of its top-left pixel.
QRegion OutlineRegion(const QImage& picture);

class VisitWindow : public QDialog {
    Q_OBJECT
public:
    VisitWindow(Database& db, const QString& gono, const Clock& clock, QWidget* parent = nullptr);
    ~VisitWindow() override; // keeps the two settings in Vigorant.ini

    QLabel* Image = nullptr;
    QLabel* rxLabel1 = nullptr;
    QLabel* rxLabel2 = nullptr;
    QLabel* rxLabel3 = nullptr;
    QLabel* Rxlabel4 = nullptr;
    QCheckBox* CheckSound = nullptr; // "음성 알림  닫기": ticked = no voice prompts
    QSpinBox* edtCloseSec = nullptr;
    QLineEdit* Edit1 = nullptr;
    QTimer* Timer1 = nullptr;

    bool decided() const { return m_decided; }
    const CheckInResult& result() const { return m_result; }
    // The picture the window is cut from: pic/visit.png in the program folder
    // when present, else the built-in one. Its top-left pixel's colour is cut away.
    static QImage backgroundPicture();

    void FormActivate();
    void Timer1Timer();
    void ImageDblClick();

protected:
    virtual CheckInResult decide(CheckInService& service, const QString& gono) = 0;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResult(const CheckInResult& r);

    Database& m_db;
    QString m_gono;
    const Clock& m_clock;
    bool m_decided = false;
    CheckInResult m_result;
    QElapsedTimer m_opened;
};
