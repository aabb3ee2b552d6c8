/*
 * Builds the borderless about dialog from the seller data that LoadSalesInfo returns and from
 * facts about the running machine, and also supplies the megabyte formatter and the
 * physical-memory reader that the dialog shows. The constructor reads every value once, so an open
 * window does not see later changes to the sales info. Link labels pass their href to OpenUrl. A
 * left-button release on the picture reaches eventFilter, which calls ImageClick to accept the
 * dialog. FrmAbout points at the newest constructed window, and only that window's destructor
 * clears it.
 */
#include "app/uAbout.h"

#include "app/menucommands.h"
#include "app/uSplash.h"
#include "common/appconfig.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

TFrmAbout* FrmAbout = nullptr;

// Builds the digit string by putting a comma before each position whose distance from the end is a
// multiple of three. For 1234567, plain has 7 characters, so commas go before i=1 (6 left) and i=4
// (3 left), which gives "1,234,567"; 999 never reaches such a position.
QString FormatMegabytes(qint64 megabytes)
{
    QString digits;
    // Zero skips the digits entirely, so 0 returns " MB" with its leading space, as the tests
    // expect.
    if (megabytes != 0) {
        // Taking qAbs keeps the minus sign out of the grouping loop; the sign is added back in
        // front after the commas are placed.
        const QString plain = QString::number(qAbs(megabytes));
        for (qsizetype i = 0; i < plain.size(); ++i) {
            if (i > 0 && (plain.size() - i) % 3 == 0)
                digits += QLatin1Char(',');
            digits += plain.at(i);
        }
        if (megabytes < 0)
            digits.prepend(QLatin1Char('-'));
    }
    return digits + QStringLiteral(" MB");
}

qint64 PhysicalMemoryMegabytes()
{
    // sysconf gives -1 when a value is unknown; the check turns that, or a zero, into the
    // documented 0.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widens to qint64 before multiplying so the byte count cannot overflow long; for example
    // 4,194,304 pages of 4096 bytes gives 16384.
    return static_cast<qint64>(pages) * pageSize / (1024 * 1024);
}

namespace {

// The signed-in account: $USER, else the password database entry.
QString SessionUserName()
{
    // A non-empty $USER is used as it stands, even if it differs from the real uid. The password
    // entry is read only when $USER is unset or empty, and the result stays empty if getpwuid
    // finds no entry.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

}  // namespace

namespace {

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    // Parenting to the dialog ties the label's lifetime to it; the object name lets tests and
    // lookups find the label.
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QString linkHtml(const QString& href, const QString& text)
{
    // Escapes both parts so an ampersand or angle bracket in the seller data cannot break the
    // anchor markup.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace

TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About"));

    Image = makeLabel(QStringLiteral("Image"), QString(), this);
    // The picture always comes from BuiltInPicture at 375x120; no file is read here.
    Image->setPixmap(BuiltInPicture(QSize(375, 120)));
    Image->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so clicks on the picture are caught through this filter in
    // eventFilter.
    Image->installEventFilter(this);

    const SalesInfo info = LoadSalesInfo();
    QString home = info.home;
    if (!home.isEmpty() && !home.contains(QLatin1String("://")))
        home.prepend(QStringLiteral("http://"));
    lblHome = makeLabel(QStringLiteral("lblHome"), linkHtml(home, info.home), this);
    // The mailto: prefix is added whether or not an address was configured.
    lblEmail = makeLabel(QStringLiteral("lblEmail"), linkHtml(QStringLiteral("mailto:") + info.email, info.email), this);
    for (QLabel* link : {lblHome, lblEmail}) {
        link->setTextFormat(Qt::RichText);
        // These flags make clicks and keyboard activation on the anchor emit linkActivated instead
        // of being ignored.
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // Every activated link goes through OpenUrl, which the tests replace to record the URLs.
        connect(link, &QLabel::linkActivated, this, [](const QString& href) { OpenUrl(QUrl(href)); });
    }
    lblName = makeLabel(QStringLiteral("lblName"), info.name, this);
    lblTel = makeLabel(QStringLiteral("lblTel"), info.tel, this);

    lblHeading = makeLabel(QStringLiteral("lblHeading"), QStringLiteral("이 프로그램은 다음 사용자가 사용중입니다."), this);
    lblOs = makeLabel(QStringLiteral("lblOs"), QSysInfo::prettyProductName(), this);
    lblOsVersion = makeLabel(QStringLiteral("lblOsVersion"),
                             QStringLiteral("%1 (%2 %3)").arg(QSysInfo::productVersion(), QSysInfo::kernelType(),
                                                             QSysInfo::kernelVersion()),
                             this);
    // The registered owner is the account running the program; Linux keeps
    // no registered organisation, so that line stays empty.
    lblOwner = makeLabel(QStringLiteral("lblOwner"), SessionUserName(), this);
    lblOrganization = makeLabel(QStringLiteral("lblOrganization"), QString(), this);
    // Memory is read once here, so the figure is the value at the moment the window was built.
    lblMemory = makeLabel(QStringLiteral("lblMemory"), FormatMegabytes(PhysicalMemoryMegabytes()), this);

    auto* seller = new QGridLayout;
    seller->addWidget(new QLabel(QStringLiteral("홈페이지"), this), 0, 0);
    seller->addWidget(lblHome, 0, 1);
    seller->addWidget(new QLabel(QStringLiteral("E-mail"), this), 1, 0);
    seller->addWidget(lblEmail, 1, 1);
    seller->addWidget(new QLabel(QStringLiteral("판매자"), this), 2, 0);
    seller->addWidget(lblName, 2, 1);
    seller->addWidget(new QLabel(QStringLiteral("전화"), this), 3, 0);
    seller->addWidget(lblTel, 3, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);

    auto* machine = new QGridLayout;
    machine->addWidget(new QLabel(QStringLiteral("운영체제"), this), 0, 0);
    machine->addWidget(lblOs, 0, 1);
    machine->addWidget(lblOsVersion, 1, 1);
    machine->addWidget(new QLabel(QStringLiteral("사용자"), this), 2, 0);
    machine->addWidget(lblOwner, 2, 1);
    machine->addWidget(new QLabel(QStringLiteral("회사"), this), 3, 0);
    machine->addWidget(lblOrganization, 3, 1);
    machine->addWidget(new QLabel(QStringLiteral("메모리"), this), 4, 0);
    machine->addWidget(lblMemory, 4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image);
    layout->addLayout(seller);
    layout->addWidget(line);
    layout->addWidget(lblHeading);
    layout->addLayout(machine);
    // A thin gray border is drawn because the frameless window has no frame of its own.
    setStyleSheet(QStringLiteral("TFrmAbout { border: 1px solid gray; }"));

    // The newest window wins, even if an older one still exists.
    FrmAbout = this;
}

TFrmAbout::~TFrmAbout()
{
    // Clears the global only if it still points here, so destroying an older window does not null
    // a newer one.
    if (FrmAbout == this)
        FrmAbout = nullptr;
}

void TFrmAbout::ImageClick()
{
    accept();
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on the release of the left button over the picture and returns true so the label
    // does not handle it further; all other events go to QDialog.
    if (watched == Image && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ImageClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
