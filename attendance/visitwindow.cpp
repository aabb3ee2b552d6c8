/*
 * Shows a check-in result in a frameless, shaped window that closes itself. The background is
 * pic/visit.png or a picture drawn in code, and every pixel of its top-left colour is masked away.
 * On first show FormActivate runs the subclass's decide() once, fills the labels and may play a
 * voice prompt. Timer1 closes the window after the chosen seconds, while a double-click or Enter
 * closes it sooner.
 */
#include "attendance/visitwindow.h"

#include "attendance/voiceprompt.h"
#include "common/appconfig.h"
#include "common/prompt.h"
#include "data/database.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

namespace {

// The window has this fixed size, and a picture from disk is stretched to it.
constexpr int kWidth = 470;
constexpr int kHeight = 299;

QImage builtInPicture()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const QColor key(255, 0, 255); // cut away
    img.fill(key);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false); // the outline must not blend into the key colour
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(24, 64, 128));
    g.setColorAt(1, QColor(8, 24, 56));
    p.setPen(QPen(QColor(200, 210, 230), 3));
    p.setBrush(g);
    // Inset by 2, with width minus 5, so the 3-pixel pen stays inside the image; the rounded
    // corners keep the key colour and are cut away.
    p.drawRoundedRect(QRect(2, 2, kWidth - 5, kHeight - 5), 28, 28);
    p.setPen(QPen(QColor(90, 130, 190), 1));
    p.drawLine(30, 70, kWidth - 30, 70);
    return img;
}

void styleLine(QLabel* label, bool red)
{
    // Transparent background so the picture shows through the text.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(red ? QStringLiteral("red") : QStringLiteral("white")));
}

} // namespace

QRegion OutlineRegion(const QImage& picture)
{
    QRegion region;
    if (picture.isNull())
        return region;
    // The top-left pixel defines the cut-away colour, so a picture must show background there.
    const QRgb key = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && picture.pixel(x, y) == key)
                ++x;
            const int start = x;
            while (x < picture.width() && picture.pixel(x, y) != key)
                ++x;
            // Each run of non-key pixels becomes a rectangle one pixel high: a row K K X X X K X
            // gives runs at x 2 (width 3) and x 6 (width 1).
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QImage VisitWindow::backgroundPicture()
{
    QImage own(QDir(ProgramDir()).filePath(QStringLiteral("pic/visit.png")));
    if (!own.isNull())
        return own.scaled(kWidth, kHeight).convertToFormat(QImage::Format_RGB32);
    return builtInPicture();
}

VisitWindow::VisitWindow(Database& db, const QString& gono, const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_db(db)
    , m_gono(gono)
    , m_clock(clock)
{
    setModal(true);
    setFixedSize(kWidth, kHeight);

    const QImage picture = backgroundPicture();
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(0, 0, kWidth, kHeight);
    Image->setPixmap(QPixmap::fromImage(picture));
    Image->setScaledContents(true);
    Image->installEventFilter(this);
    // The outline: every pixel of the top-left pixel's colour is cut away.
    setMask(OutlineRegion(picture));

    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(19);
    font.setBold(true);
    auto line = [&](const char* name, int y, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(font);
        l->setGeometry(30, y, width, 30);
        // Labels let mouse events through, so a double-click over text still reaches the picture.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        styleLine(l, false);
        return l;
    };
    rxLabel1 = line("rxLabel1", 90, kWidth - 60);
    rxLabel2 = line("rxLabel2", 135, kWidth - 60);
    rxLabel3 = line("rxLabel3", 180, kWidth - 130);
    Rxlabel4 = line("Rxlabel4", 180, 60);
    Rxlabel4->move(kWidth - 90, 180);

    CheckSound = new QCheckBox(QStringLiteral("음성 알림  닫기"), this);
    CheckSound->setObjectName(QStringLiteral("CheckSound"));
    CheckSound->setGeometry(30, 245, 160, 24);
    CheckSound->setStyleSheet(QStringLiteral("QCheckBox { color: white; background: transparent; }"));
    CheckSound->setChecked(ReadVoiceOff());
    // No focus, so the focus stays in Edit1 and Enter keeps closing the window.
    CheckSound->setFocusPolicy(Qt::NoFocus);

    edtCloseSec = new QSpinBox(this);
    edtCloseSec->setObjectName(QStringLiteral("edtCloseSec"));
    edtCloseSec->setRange(2, 30);
    // A stored value outside 2 to 30 is clamped, e.g. 45 becomes 30.
    edtCloseSec->setValue(qBound(2, ReadVisitCloseSeconds(), 30));
    edtCloseSec->setGeometry(kWidth - 100, 243, 60, 26);
    edtCloseSec->setFocusPolicy(Qt::ClickFocus);

    // Holds the focus out of sight: Enter closes the window.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(-200, -200, 50, 20);
    Edit1->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &VisitWindow::Timer1Timer);

    // A fresh installation speaks with the default prompts.
    InstallDefaultVoicePrompts(ProgramDir());
}

VisitWindow::~VisitWindow()
{
    // Saved on destruction, so changes made while the window was open apply to the next check-in.
    WriteVoiceOff(CheckSound->isChecked());
    WriteVisitCloseSeconds(edtCloseSec->value());
}

void VisitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_decided)
        FormActivate();
}

void VisitWindow::FormActivate()
{
    if (m_decided)
        return;
    // Set before deciding, so a database error is not retried on a later activation.
    m_decided = true;
    m_opened.start();
    rxLabel1->clear();
    rxLabel2->clear();
    rxLabel3->clear();
    Rxlabel4->clear();
    // The countdown starts before the decision, so the window closes on its own even after a
    // database error.
    Timer1->start();
    try {
        CheckInService service(m_db, m_clock);
        m_result = decide(service, m_gono);
    } catch (const DbError& e) {
        Edit1->setFocus();
        ShowError(e.message());
        return;
    }
    showResult(m_result);
    Edit1->setFocus();
}

void VisitWindow::showResult(const CheckInResult& r)
{
    rxLabel1->setText(r.line1);
    rxLabel2->setText(r.line2);
    rxLabel3->setText(r.line3);
    styleLine(rxLabel2, r.line2Red);
    styleLine(rxLabel3, r.line3Red);
    // A sound plays only for a found member when the voice is not switched off, and only if its
    // file exists.
    if (r.memberFound && !CheckSound->isChecked()) {
        const QString file = QDir(ProgramDir()).filePath(VisitSoundFile(r.sound));
        if (QFile::exists(file))
            Voice().play(file);
    }
    if (r.clothRental)
        Rxlabel4->setText(QStringLiteral("대여"));
}

void VisitWindow::Timer1Timer()
{
    // Counts whole seconds: with 5 s, 4999 ms gives 4 and waits, and the first tick at 5000 ms or
    // later closes. The spin box is read at each tick, so a change applies at once.
    if (m_opened.isValid() && m_opened.elapsed() / 1000 >= edtCloseSec->value()) {
        Timer1->stop();
        accept();
    }
}

void VisitWindow::ImageDblClick()
{
    accept();
}

bool VisitWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonDblClick) {
        ImageDblClick();
        return true;
    }
    // Return and Enter in the hidden box close the window; other keys go on to the box.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
