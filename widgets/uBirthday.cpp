/*
 * Builds a frameless modal greeting dialog: a painted cake picture on the left, two bold text
 * lines and a close button on the right. BirthdayGreeting shows it only when BirthdayGreetingDue
 * agrees, fills the two lines from the shared birthday helpers and runs it modally. While exec
 * runs, the global FrmBirthday points at that stack-allocated dialog and is reset to nullptr
 * afterwards. Clicking the button or the picture accepts the dialog, the picture through the event
 * filter installed in the constructor.
 */
#include "widgets/uBirthday.h"

#include "common/birthday.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Points at a local object inside BirthdayGreeting, so it is only valid while that dialog is
// executing.
TFrmBirthday* FrmBirthday = nullptr;

namespace {

// The built-in picture: a small cake with candles.
QPixmap cakePicture()
{
    // Filled transparent first so the area outside the rounded background corners stays
    // see-through.
    QPixmap pixmap(120, 120);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(255, 236, 242));
    sky.setColorAt(1, QColor(255, 205, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(0, 0, 120, 120, 12, 12);
    p.setBrush(QColor(160, 100, 60));
    p.drawRoundedRect(20, 62, 80, 40, 6, 6);
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(18, 56, 84, 14, 6, 6);
    // Three candles at x = 36, 58 and 80, each a 6x20 stick from y 36 with a flame centred at x+3,
    // y 30, just above it.
    for (int i = 0; i < 3; ++i) {
        const int x = 36 + i * 22;
        p.setBrush(QColor(90, 140, 230));
        p.drawRect(x, 36, 6, 20);
        p.setBrush(QColor(255, 190, 40));
        p.drawEllipse(QPointF(x + 3, 30), 4, 6);
    }
    return pixmap;
}

} // namespace

TFrmBirthday::TFrmBirthday(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_picture(new QLabel(this))
    , m_first(new QLabel(this))
    , m_second(new QLabel(this))
    , m_close(new QPushButton(QStringLiteral("닫기"), this))
{
    setObjectName(QStringLiteral("FrmBirthday"));
    m_picture->setObjectName(QStringLiteral("imgPicture"));
    m_first->setObjectName(QStringLiteral("lblName"));
    m_second->setObjectName(QStringLiteral("lblMessage"));
    m_close->setObjectName(QStringLiteral("btnClose"));

    m_picture->setPixmap(cakePicture());
    m_picture->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the dialog watches its mouse events instead.
    m_picture->installEventFilter(this);

    // Starts from the label's default font and adds 3 points; both text lines share it.
    QFont font = m_first->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    m_first->setFont(font);
    m_second->setFont(font);

    auto* text = new QVBoxLayout;
    text->addStretch();
    text->addWidget(m_first);
    text->addWidget(m_second);
    text->addStretch();
    text->addWidget(m_close, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addLayout(text);
    setStyleSheet(QStringLiteral("TFrmBirthday { background: #fff5f8; border: 2px solid #d07090; }"));

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmBirthday::setLines(const QString& first, const QString& second)
{
    m_first->setText(first);
    m_second->setText(second);
}

QString TFrmBirthday::firstLine() const
{
    return m_first->text();
}

QString TFrmBirthday::secondLine() const
{
    return m_second->text();
}

bool TFrmBirthday::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button's release on the picture closes the dialog; returning true keeps the label
    // from handling the event further.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BirthdayGreeting(
    QWidget* parent, const QString& name, const QString& yBirthDay, int birthChk, const QDate& today)
{
    if (!BirthdayGreetingDue(yBirthDay, birthChk, today))
        return;
    TFrmBirthday window(parent);
    window.setLines(BirthdayGreetingFirstLine(name), BirthdayGreetingSecondLine(yBirthDay));
    FrmBirthday = &window;
    window.exec();
    // Cleared before the local window is destroyed so the global never dangles.
    FrmBirthday = nullptr;
}
