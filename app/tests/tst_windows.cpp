// The splash and about windows.

#include "apptest.h"

#include "app/menucommands.h"
#include "app/uAbout.h"
#include "app/uMain.h"
#include "app/uSplash.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Qt's test runner calls each private slot as a test, running a slot named X_data first to supply
// the rows for X.
class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splash_data();
    void splash();
    void about();
    void formatMegabytes_data();
    void formatMegabytes();
};

void TestWindows::splash_data()
{
    // One row leaves no picture file so the window must fall back to its built-in picture; the
    // other writes a JPEG where the window looks for it.
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("built-in picture") << false;
    QTest::newRow("pic/splash.jpg") << true;
}

void TestWindows::splash()
{
    QFETCH(bool, withPicture);
    // Each row gets a fresh temporary program folder, removed when dir leaves scope, so one row's
    // picture cannot affect the other.
    QTemporaryDir dir(TestTempBase() + u"/splash-XXXXXX"_s);
    SetProgramDir(dir.path());
    if (withPicture) {
        QDir(dir.path()).mkpath(u"pic"_s);
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(QDir(dir.path()).filePath(u"pic/splash.jpg"_s), "JPG"));
    }
    TFrmSplash splash;
    splash.show();
    QCOMPARE(splash.size(), QSize(375, 250));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.pictureFromFile(), withPicture);
    QVERIFY(!splash.Image->pixmap().isNull());
    // The constructor is expected to register the window in the global FrmSplash.
    QCOMPARE(FrmSplash, &splash);
}

void TestWindows::about()
{
    AppEnv env;
    // The seller data is written before the main window exists, because TFrmAbout reads it once in
    // its constructor.
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Home"_s, u"www.hanbit.example"_s);
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Email"_s, u"help@hanbit.example"_s);
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Name"_s, u"한빛상사"_s);
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Tel"_s, u"02-123-4567"_s);
    QList<QUrl> opened;
    // The opener records URLs instead of opening them; it is reset once the about window has
    // closed.
    SetUrlOpener([&](const QUrl& url) { opened << url; return true; });

    struct Seen {
        QString heading, name, tel, memory, owner, organization;
        bool frameless = false;
    } seen;
    // The labels are read inside the callback because menuAboutClick keeps the window only for the
    // length of its exec.
    auto watch = OnModal<TFrmAbout>([&](TFrmAbout* about) {
        seen.heading = about->lblHeading->text();
        seen.name = about->lblName->text();
        seen.tel = about->lblTel->text();
        seen.memory = about->lblMemory->text();
        seen.owner = about->lblOwner->text();
        seen.organization = about->lblOrganization->text();
        seen.frameless = about->windowFlags() & Qt::FramelessWindowHint;
        // Emitting the signal directly exercises the constructor's connection, which passes the
        // href to OpenUrl and so to the recording opener.
        Q_EMIT about->lblHome->linkActivated(u"http://www.hanbit.example"_s);
        Q_EMIT about->lblEmail->linkActivated(u"mailto:help@hanbit.example"_s);
        QVERIFY(about->lblHome->text().contains(u"href=\"http://www.hanbit.example\""_s));
        QVERIFY(about->lblEmail->text().contains(u"href=\"mailto:help@hanbit.example\""_s));
        // The click's release reaches the window's event filter, which accepts the dialog and ends
        // exec.
        QTest::mouseClick(about->Image, Qt::LeftButton);
    });
    TFrmMain main;
    // Triggering the action goes through runGuarded into menuAboutClick.
    main.menuItem(u"menuAbout"_s)->trigger();
    SetUrlOpener({});

    QVERIFY(watch->seen);
    QCOMPARE(watch->leftOpen, 0);  // the click on the picture closed it
    QVERIFY(seen.frameless);
    QCOMPARE(seen.heading, u"이 프로그램은 다음 사용자가 사용중입니다."_s);
    QCOMPARE(seen.name, u"한빛상사"_s);
    QCOMPARE(seen.tel, u"02-123-4567"_s);
    // Only the unit suffix is checked, since the amount of memory differs between machines.
    QVERIFY(seen.memory.endsWith(u" MB"_s));
    // The signed-in account: $USER, or the account database's name for it.
    if (!qEnvironmentVariable("USER").isEmpty())
        QCOMPARE(seen.owner, qEnvironmentVariable("USER"));
    else
        QVERIFY(!seen.owner.isEmpty());
    QCOMPARE(seen.organization, QString());
    QCOMPARE(opened, (QList<QUrl>{QUrl(u"http://www.hanbit.example"_s), QUrl(u"mailto:help@hanbit.example"_s)}));
    // The local window was destroyed when the handler returned, and its destructor cleared the
    // global.
    QVERIFY(FrmAbout == nullptr);
}

void TestWindows::formatMegabytes_data()
{
    QTest::addColumn<qint64>("megabytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero shows no digits") << qint64(0) << u" MB"_s;
    QTest::newRow("below a thousand") << qint64(999) << u"999 MB"_s;
    QTest::newRow("one group") << qint64(1000) << u"1,000 MB"_s;
    QTest::newRow("typical") << qint64(16012) << u"16,012 MB"_s;
    QTest::newRow("two groups") << qint64(1234567) << u"1,234,567 MB"_s;
}

void TestWindows::formatMegabytes()
{
    QFETCH(qint64, megabytes);
    QFETCH(QString, text);
    QCOMPARE(FormatMegabytes(megabytes), text);
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
