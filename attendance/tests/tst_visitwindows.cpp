/*
 * Qt Test cases for the check-in windows shown when a member arrives: period members, coupon
 * members, general members, the window's self-closing timer, its kept settings, its shaped
 * outline, installing default voice prompts and a failing database write. Env fixes the clock,
 * records voice prompts instead of playing them and inserts a Setup row. Each test inserts its
 * member rows first and only then calls open(), which builds TDm so the data module sees them.
 * CheckInMember's last argument is the user's right to check in. Windows are driven from onModal
 * handlers, and CloseAtEnd closes any window a failed check leaves open.
 */
#include "attendance/checkindispatch.h"
#include "attendance/uVisit.h"
#include "attendance/uVisit2.h"
#include "attendance/voiceprompt.h"
#include "common/appconfig.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "programs/clock.h"
#include "widgets/tests/testsupport.h"

#include <QBitmap>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Closes a window a failed check left open, so the test goes on.
struct CloseAtEnd {
    QDialog* dialog;
    // Tolerates null because the guard is built from a qobject_cast result before QVERIFY checks
    // it; only a still-visible dialog is rejected.
    ~CloseAtEnd()
    {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
};

// Records what would have been played.
class RecordingPlayer : public VoicePlayer {
public:
    // Keeps every requested path in order; tests compare the whole list.
    void play(const QString& path) override { played << path; }
    QStringList played;
};

struct Env {
    TestProgram program;
    std::unique_ptr<TDm> dm;
    ScriptedPrompter prompter;
    PrompterGuard guard { &prompter };
    RecordingPlayer player;
    FixedClock clock { QDateTime(QDate(2024, 6, 12), QTime(10, 0)) }; // a Wednesday

    Env()
    {
        SetProgramClock(&clock);
        SetVoicePlayer(&player);
        program.db.exec(u"INSERT INTO Setup (PrinterUse, BirthChk, ReadEnd) VALUES (0, 0, 4)"_s);
    }
    ~Env()
    {
        SetVoicePlayer(nullptr);
        SetProgramClock(nullptr);
        dm.reset();
    }
    // Must follow the row inserts. It builds the data module and moves the member table to its
    // first row, the only member in each test.
    TDm& open()
    {
        dm = std::make_unique<TDm>(program.db);
        dm->DbGomast->first();
        return *dm;
    }
    // Inserts the member and a matching Registry row with the weekdays Monday, Wednesday and
    // Friday; the Tuesday refusal relies on those weekdays.
    void periodMember(const QString& start, const QString& end)
    {
        program.db.exec(
            u"INSERT INTO GoMast (Gono, Name, Gubun, StartDate, EndDate, StartTime, EndTime, Incount, Sex, "
            "RacaNo) VALUES ('0001', '홍길동', '기간회원', ?, ?, '', '', 0, '남', '')"_s,
            { start, end });
        program.db.exec(u"INSERT INTO Registry (Gono, Name, StartDate, EndDate, Week) "
                        "VALUES ('0001', '홍길동', ?, ?, '월수금')"_s,
            { start, end });
    }
    int visits() { return program.db.scalar(u"SELECT COUNT(*) FROM Visit"_s).toInt(); }
    QString soundPath(const char* name)
    {
        return QDir(ProgramDir()).filePath(u"sound/"_s + QLatin1String(name));
    }
};

// Judges only by whether the label's style sheet mentions red.
bool isRed(const QLabel* label)
{
    return label->styleSheet().contains(u"red"_s);
}

} // namespace

class TestVisitWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void periodMemberAdmitted();
    void periodMemberRefusedOnTuesday();
    void invalidPeriodDatesNeverOpenTheWindow_data();
    void invalidPeriodDatesNeverOpenTheWindow();
    void couponMember();
    void generalMemberWithoutRight();
    void closesByItself();
    void doubleClickCloses();
    void settingsKeptAndVoiceOff();
    void shapedWindow();
    void defaultPromptsInstalled();
    void databaseErrorLeavesMemberUnchanged();
};

// The registration ends two days after the clock's day, so the label counts 2 days left. The Cloth
// value appears in Rxlabel4. Return admits the member: OK.wav plays, one visit is stored, Incount
// becomes 1 and LastDate becomes the clock's day.
void TestVisitWindows::periodMemberAdmitted()
{
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-06-14"_s);
    env.program.db.exec(u"UPDATE GoMast SET Cloth = '대여'"_s);
    TDm& dm = env.open();
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* v = qobject_cast<TFrmVisit*>(w);
        CloseAtEnd guard { v };
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), u"방문 체크"_s);
        QCOMPARE(v->size(), QSize(470, 299));
        QVERIFY(v->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(v->rxLabel1->text(), u"홍길동 회원님 2일 남았습니다."_s);
        QCOMPARE(v->rxLabel2->text(), QString());
        QCOMPARE(v->rxLabel3->text(), u"기간 만료일 : 2024-06-14"_s);
        QCOMPARE(v->Rxlabel4->text(), u"대여"_s);
        QVERIFY(!isRed(v->rxLabel3));
        QCOMPARE(v->focusWidget(), v->Edit1);
        QTest::keyClick(v->Edit1, Qt::Key_Return);
        checked = true;
    });
    CheckInMember(nullptr, dm, true);
    QVERIFY(checked);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.player.played, QStringList { env.soundPath("OK.wav") });
    QCOMPARE(env.visits(), 1);
    // The member table shows the new totals.
    QCOMPARE(dm.DbGomast->asInteger(u"Incount"_s), 1);
    QCOMPARE(dm.DbGomast->asString(u"LastDate"_s), u"2024-06-12"_s);
    QCOMPARE(dm.DbVisit->recordCount(), 1);
}

void TestVisitWindows::periodMemberRefusedOnTuesday()
{
    Env env;
    // Tuesday is not among the member's weekdays, so the window shows the refusal in red, NO5.wav
    // plays and no visit is stored.
    env.clock.set(QDate(2024, 6, 11), QTime(10, 0));
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    TDm& dm = env.open();
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* v = qobject_cast<TFrmVisit*>(w);
        CloseAtEnd guard { v };
        QVERIFY(v);
        QCOMPARE(v->rxLabel1->text(), u"홍길동 회원님"_s);
        QCOMPARE(v->rxLabel2->text(), u"이용하실 수 없는 요일입니다."_s);
        QVERIFY(isRed(v->rxLabel2));
        QTest::keyClick(v->Edit1, Qt::Key_Enter);
        checked = true;
    });
    CheckInMember(nullptr, dm, true);
    QVERIFY(checked);
    QCOMPARE(env.player.played, QStringList { env.soundPath("NO5.wav") });
    QCOMPARE(env.visits(), 0);
}

void TestVisitWindows::invalidPeriodDatesNeverOpenTheWindow_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    // A blank start (a single space) or an empty end shows one message, and the window never
    // opens.
    QTest::newRow("start") << u" "_s << u"2024-12-31"_s
                           << u"등록된 프로그램이 없거나.\r\r회원의 시작일에 문제가 있습니다."_s;
    QTest::newRow("end") << u"2024-03-01"_s << u""_s
                         << u"등록된 프로그램이 없거나.\r\r회원의 종료일에 문제가 있습니다."_s;
}

void TestVisitWindows::invalidPeriodDatesNeverOpenTheWindow()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    Env env;
    env.periodMember(start, end);
    TDm& dm = env.open();
    env.prompter.expect(Answer::Ok);
    CheckInMember(nullptr, dm, true);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, message);
    QCOMPARE(env.visits(), 0);
}

// The coupon member has 1 use left and a locker that expired before the clock's day. The window
// shows the expiry in red and the count after this visit, 0. The visit is still stored, as the
// final count of 1 shows.
void TestVisitWindows::couponMember()
{
    Env env;
    env.program.db.exec(u"INSERT INTO GoMast (Gono, Name, Gubun, Jancount, Incount, Sex, RacaNo) "
                        "VALUES ('0002', '성춘향', '쿠폰회원', 1, 0, '여', '7')"_s);
    env.program.db.exec(
        u"INSERT INTO Raca1 (RacaNo, Gono, Name, eDate, Status) VALUES (7, '0002', '성춘향', '2024-06-11', 1)"_s);
    TDm& dm = env.open();
    bool checked = false;
    onModal([&](QWidget* w) {
        auto* v = qobject_cast<TFrmVisit2*>(w);
        CloseAtEnd guard { v };
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), u"쿠폰 회원 방문체크"_s);
        QCOMPARE(v->rxLabel1->text(), u"성춘향 회원님 환영합니다."_s);
        QCOMPARE(v->rxLabel2->text(), u"라카 기간 만료 [2024-06-11]"_s);
        QVERIFY(isRed(v->rxLabel2));
        QCOMPARE(v->rxLabel3->text(), u"잔여횟수는 0 회 입니다."_s);
        QTest::keyClick(v->Edit1, Qt::Key_Return);
        checked = true;
    });
    CheckInMember(nullptr, dm, true);
    QVERIFY(checked);
    QCOMPARE(env.player.played, QStringList { env.soundPath("NO6.wav") });
    QCOMPARE(dm.DbGomast->asInteger(u"Jancount"_s), 0);

    // The next day nothing is left.
    env.clock.set(QDate(2024, 6, 13));
    onModal([&](QWidget* w) {
        auto* v = qobject_cast<TFrmVisit2*>(w);
        CloseAtEnd guard { v };
        QVERIFY(v);
        QCOMPARE(v->rxLabel2->text(), u"이용 하실 수 없습니다."_s);
        QTest::keyClick(v->Edit1, Qt::Key_Return);
    });
    CheckInMember(nullptr, dm, true);
    QCOMPARE(env.player.played.last(), env.soundPath("NO1.wav"));
    QCOMPARE(env.visits(), 1);
}

void TestVisitWindows::generalMemberWithoutRight()
{
    Env env;
    env.program.db.exec(u"INSERT INTO GoMast (Gono, Name, Gubun) VALUES ('0003', '이몽룡', '일반회원')"_s);
    TDm& dm = env.open();
    env.prompter.expect(Answer::Ok);
    // Without the right, one message is shown and nothing else happens.
    CheckInMember(nullptr, dm, false);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).text, u"사용할 권한이 없습니다."_s);
    // With the right and no product sale yet, nothing happens.
    CheckInMember(nullptr, dm, true);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.visits(), 0);
}

void TestVisitWindows::closesByItself()
{
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    // With a 2-second close time the window closes by itself. The 1900 ms floor allows for timer
    // slack, and the check is treated as a decided admission.
    WriteVisitCloseSeconds(2);
    TDm& dm = env.open();
    TFrmVisit window(dm.database(), u"0001"_s, env.clock);
    QElapsedTimer t;
    t.start();
    window.exec(); // nobody presses anything
    QVERIFY(t.elapsed() >= 1900);
    QVERIFY(t.elapsed() < 6000);
    QVERIFY(window.decided());
    QVERIFY(window.result().admitted);
}

void TestVisitWindows::doubleClickCloses()
{
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    // The close time is 30 s, so closing within 5 s can only come from the double-click on the
    // picture.
    WriteVisitCloseSeconds(30);
    TDm& dm = env.open();
    TFrmVisit window(dm.database(), u"0001"_s, env.clock);
    onModal([&](QWidget*) { QTest::mouseDClick(window.Image, Qt::LeftButton, {}, QPoint(200, 150)); });
    QElapsedTimer t;
    t.start();
    window.exec();
    QVERIFY(t.elapsed() < 5000);
}

void TestVisitWindows::settingsKeptAndVoiceOff()
{
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    WriteVoiceOff(false);
    WriteVisitCloseSeconds(2);
    TDm& dm = env.open();
    {
        TFrmVisit window(dm.database(), u"0001"_s, env.clock);
        QVERIFY(!window.CheckSound->isChecked());
        QCOMPARE(window.CheckSound->text(), u"음성 알림  닫기"_s);
        QCOMPARE(window.edtCloseSec->minimum(), 2);
        QCOMPARE(window.edtCloseSec->maximum(), 30);
        window.CheckSound->setChecked(true);
        window.edtCloseSec->setValue(9);
    }
    QVERIFY(ReadVoiceOff());
    QCOMPARE(ReadVisitCloseSeconds(), 9);
    // Ticked: the next check-in is silent.
    onModal([](QWidget* w) {
        auto* v = qobject_cast<TFrmVisit*>(w);
        CloseAtEnd guard { v };
        QVERIFY(v && v->CheckSound->isChecked());
        QCOMPARE(v->edtCloseSec->value(), 9);
        QCOMPARE(v->rxLabel1->text(), u"홍길동 회원님 환영합니다."_s);
        v->accept();
    });
    // With voice off nothing is played, but the visit is still stored.
    CheckInMember(nullptr, dm, true);
    QVERIFY(env.player.played.isEmpty());
    QCOMPARE(env.visits(), 1);
}

void TestVisitWindows::shapedWindow()
{
    // The background picture has the window's size. The mask cuts away the corner colour and keeps
    // the middle.
    const QImage picture = VisitWindow::backgroundPicture();
    QCOMPARE(picture.size(), QSize(470, 299));
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    TDm& dm = env.open();
    TFrmVisit window(dm.database(), u"0001"_s, env.clock);
    const QRegion mask = window.mask();
    QVERIFY(!mask.isEmpty());
    QVERIFY(!mask.contains(QPoint(0, 0))); // the corner's colour is cut away
    QVERIFY(!mask.contains(QPoint(469, 298)));
    QVERIFY(mask.contains(QPoint(235, 150)));
}

void TestVisitWindows::defaultPromptsInstalled()
{
    Env env;
    const QString dir = ProgramDir();
    QFile own(QDir(dir).filePath(u"sound/OK.wav"_s));
    QDir(dir).mkpath(u"sound"_s);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("club's own");
    own.close();
    // An existing OK.wav is left as it is. The six NO files are written, each starting with a RIFF
    // header. A second call writes 0, so files that already exist are never replaced.
    QCOMPARE(InstallDefaultVoicePrompts(dir), 6);
    for (const char* name : { "NO1", "NO2", "NO3", "NO4", "NO5", "NO6" }) {
        QFile f(QDir(dir).filePath(u"sound/%1.wav"_s.arg(QLatin1String(name))));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(4), QByteArray("RIFF"));
    }
    QFile kept(QDir(dir).filePath(u"sound/OK.wav"_s));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("club's own"));
    QCOMPARE(InstallDefaultVoicePrompts(dir), 0);
}

void TestVisitWindows::databaseErrorLeavesMemberUnchanged()
{
    Env env;
    env.periodMember(u"2024-03-01"_s, u"2024-12-31"_s);
    // The Visit insert is made to fail. The check-in then shows one error, stores no visit, leaves
    // Incount at 0 and plays nothing.
    failInside(env.program.db, u"fail"_s, u"Visit"_s, u"INSERT"_s);
    TDm& dm = env.open();
    env.prompter.expect(Answer::Ok);
    onModal(
        [](QWidget* w) {
            if (auto* v = qobject_cast<TFrmVisit*>(w))
                v->accept();
        },
        200);
    CheckInMember(nullptr, dm, true);
    QVERIFY(env.prompter.allUsed());
    QCOMPARE(env.prompter.shown().at(0).kind, MsgKind::Error);
    QVERIFY(env.prompter.shown().at(0).text.contains(u"disk I/O error"_s));
    QCOMPARE(env.visits(), 0);
    QCOMPARE(env.program.db.scalar(u"SELECT Incount FROM GoMast"_s).toInt(), 0);
    QVERIFY(env.player.played.isEmpty());
}

QTEST_MAIN(TestVisitWindows)
#include "tst_visitwindows.moc"
