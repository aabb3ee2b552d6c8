/*
 * Shows a borderless splash window of fixed size, centred on the primary screen, with one label
 * that scales its picture to fill the window. The label starts with a gradient picture drawn in
 * code at the window's size. On the first show, FormActivate tries to swap in "pic/splash.jpg"
 * from the program folder and records whether that worked. The global FrmSplash names the window
 * while it exists.
 */
#include "app/uSplash.h"

#include "common/appconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TFrmSplash* FrmSplash = nullptr;

QPixmap BuiltInPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0.0, QColor(0x1d, 0x35, 0x57));
    gradient.setColorAt(1.0, QColor(0x45, 0x7b, 0x9d));
    p.fillRect(pixmap.rect(), gradient);
    QFont font = p.font();
    font.setBold(true);
    // The text is a fifth of the picture height, but never below 12 pixels: 250 gives 50, and 40
    // gives 8, which is raised to 12.
    font.setPixelSize(qMax(12, size.height() / 5));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Vigorant"));
    return pixmap;
}

TFrmSplash::TFrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setFixedSize(375, 250);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setScaledContents(true);
    // size() is already the fixed 375 by 250 here because setFixedSize runs first, so the built-in
    // picture is drawn at window size.
    Image->setPixmap(BuiltInPicture(size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);

    // With no primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        // Centres on the available area, which leaves out task bars, so the window does not sit
        // under them.
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    FrmSplash = this;
}

TFrmSplash::~TFrmSplash()
{
    if (FrmSplash == this)
        FrmSplash = nullptr;
}

// A splash window is rarely activated by the window system, so the picture is
// loaded when the window is first shown.
void TFrmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TFrmSplash::FormActivate()
{
    // Runs once only, even when loading fails, so showing the window again neither reloads nor
    // retries the file.
    if (m_activated)
        return;
    m_activated = true;
    const QString file = QDir(ProgramDir()).filePath(QStringLiteral("pic/splash.jpg"));
    if (!QFileInfo::exists(file))
        return;
    QPixmap picture(file);
    // An existing file that does not decode leaves the built-in picture and m_fromFile false.
    if (picture.isNull())
        return;  // unreadable: the built-in picture stays
    Image->setPixmap(picture);
    m_fromFile = true;
}
