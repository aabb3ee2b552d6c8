/*
 * Qt Test suite for the login dialog, the user list, the user input dialog and the
 * business-information dialog. init gives each test a fresh program database, a data module that
 * must register itself as Dm, a scripted prompter in place of message boxes, and login hooks that
 * turn off the network and fail on any update run; cleanup tears these down in reverse. addUsers
 * writes rows through the dataset with encoded passwords, and storedUsers reads the table back
 * with SQL, so checks see what was stored rather than what a widget shows. Modal dialogs are
 * driven from onModal callbacks that act while exec runs.
 */
#include "app/users/uLogIn.h"
#include "app/users/uUser.h"
#include "app/users/uUserInput.h"
#include "app/users/uUserList.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/password.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "online/sntp.h"
#include "widgets/dbgrid.h"
#include "widgets/tests/testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Level names and the master's user name as the dialogs store them; rows are compared against
// these exactly.
const QString Full = u"제한없음"_s;
const QString Restricted = u"기능제한"_s;
const QString Minimum = u"최소권한"_s;
const QString Master = u"마스터"_s;

// The expected prompt texts, compared character for character, so the "\r" breaks and doubled
// spaces must match the program's texts.
const QString NoRightsAdmin = u"사용할 권한이 없습니다.\r\r기능제한이 없는 관리자만 허용되는 기능입니다."_s;
const QString NoRightsOwn = u"사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다."_s;
const QString MasterUndeletable = u"마스터 관리자는  삭제 할 수 없습니다."_s;
const QString DeleteQuestion = u"선택된 관리자가 삭제됩니다.\r\r관리자를 삭제할까요?"_s;
const QString Mismatch = u"비밀번호가  일치 하지 않습니다."_s;

// Holds a plain password when passed to addUsers, but the stored encoded value when returned by
// storedUsers.
struct UserRow {
    QString name;
    QString password;
    QString level;
};

// Where the login dialog sets the clock: records instead of touching the real one.
class RecordingClock : public SystemClock {
public:
    // Returns true so the login dialog sees the clock as set, and keeps every requested time for
    // the test to check.
    bool setTime(const QDateTime& time) override
    {
        times.append(time);
        return true;
    }
    // Returns the fixed reading, so a test sets how far the computer's clock is from the server.
    QDateTime now() const override { return reads; }
    QDateTime reads = QDateTime::currentDateTimeUtc(); // what the computer's clock reads
    QList<QDateTime> times;
};

// A time server on the loopback interface answering every request with a fixed time.
class LoopbackTimeServer : public QObject {
public:
    explicit LoopbackTimeServer(const QDateTime& time)
        : m_time(time)
    {
        // Port 0 lets the system choose a free port; tests pass port() to the login hooks.
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, this, [this] { answer(); });
    }
    quint16 port() const { return m_socket.localPort(); }
    int requests = 0;

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            ++requests;
            // A request shorter than the 48-byte SNTP header is counted but gets no answer.
            if (d.data().size() < 48)
                continue;
            QByteArray reply(48, '\0');
            reply[0] = char((4 << 3) | 4); // version 4, server
            reply[1] = char(2); // stratum
            // Copies the request's transmit timestamp (bytes 40 to 47) into the reply's originate
            // field (bytes 24 to 31), so the client can match the reply to its request.
            reply.replace(24, 8, d.data().mid(40, 8));
            // NTP counts seconds from 1900, and 2208988800 is the number of seconds from 1900 to
            // the Unix epoch. Only the seconds word at byte 40 is written; the fraction at bytes
            // 44 to 47 stays zero.
            const qint64 seconds = m_time.toSecsSinceEpoch() + 2208988800LL;
            // Keeps the low 32 bits, the width of the NTP seconds field.
            qToBigEndian<quint32>(quint32(seconds & 0xFFFFFFFFLL), reply.data() + 40);
            m_socket.writeDatagram(d.makeReply(reply));
        }
    }
    QUdpSocket m_socket;
    QDateTime m_time;
};

} // namespace

class TestUsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstRunCreatesMaster_data();
    void firstRunCreatesMaster();
    void login_data();
    void login();
    void loginKeysAndRetries();
    void loginEnterOnButton();
    void loginModalCancelAndOk();
    void clockSync_data();
    void clockSync();
    void updateCheck_data();
    void updateCheck();

    void userListPermissions_data();
    void userListPermissions();
    void userListAddUser();
    void userInputPasswords_data();
    void userInputPasswords();
    void userInputCancelKeepsRow();

    void businessInfo_data();
    void businessInfo();
    void boxesStopAtFieldSize();
    void userNameRequired_data();
    void userNameRequired();

private:
    void addUsers(const QList<UserRow>& users);
    QList<UserRow> storedUsers() const;

    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// Resets the application state first, so a previous test's login or current user cannot leak into
// this one.
void TestUsers::init()
{
    App::Reset();
    m_program = std::make_unique<TestProgram>();
    m_dm = std::make_unique<TDm>(m_program->db);
    // Later code reaches the data module only through the global Dm, so the new TDm must be the
    // one registered there.
    QCOMPARE(Dm, m_dm.get());
    m_prompter = std::make_unique<ScriptedPrompter>();
    setPrompter(m_prompter.get());
    // No update question and no real network in these tests.
    WriteAutoUpdate(IniPath(), 0);
    LogInHooks hooks;
    hooks.networkAvailable = [] { return false; };
    // Any test that does not replace runUpdate fails as soon as an update check runs.
    hooks.runUpdate = [] { QFAIL("unexpected update check"); };
    TFrmLogIn::setHooks(hooks);
}

// Tears down in reverse order of init: the prompter is detached before it is freed, and the data
// module goes before the database it was built on.
void TestUsers::cleanup()
{
    TFrmLogIn::resetHooks();
    setPrompter(nullptr);
    m_prompter.reset();
    m_dm.reset();
    m_program.reset();
    App::Reset();
}

// Each row is appended, filled and posted on its own. Passwords go in encoded, as the program
// stores them.
void TestUsers::addUsers(const QList<UserRow>& users)
{
    Dataset* ds = Dm->DbUserList;
    for (const UserRow& u : users) {
        ds->append();
        ds->setValue(u"dName"_s, u.name);
        ds->setValue(u"Passwd"_s, EncodePassword(u.password));
        ds->setValue(u"Level"_s, u.level);
        ds->post();
    }
    // Leaves the first row current; login expects index 0 selected, and other tests call locate
    // afterwards.
    ds->first();
}

// The rows in table order; the password column holds "ok:<plain>" when checked by the caller.
QList<UserRow> TestUsers::storedUsers() const
{
    QList<UserRow> out;
    // Tests read rows by position, for example users[1] for the second added user, so they rely on
    // this ordering.
    QSqlQuery q = m_program->db.exec(u"SELECT dName, Passwd, Level FROM UserList ORDER BY Num"_s);
    while (q.next())
        out.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString() });
    return out;
}

// --- Login -----------------------------------------------------------------------

void TestUsers::firstRunCreatesMaster_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("initial");

    // With no installation setting the master's first password is "1111"; with one, the setting is
    // used.
    QTest::newRow("default") << QString() << u"1111"_s;
    QTest::newRow("installation setting") << u"4321"_s << u"4321"_s;
}

void TestUsers::firstRunCreatesMaster()
{
    QFETCH(QString, setting);
    QFETCH(QString, initial);
    if (!setting.isEmpty())
        WriteMasterInitialPassword(setting);

    {
        // The inner scope destroys the first dialog before the second is built, as happens between
        // two program starts.
        TFrmLogIn dlg;
        dlg.show();
        const QList<UserRow> users = storedUsers();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].name, Master);
        QCOMPARE(users[0].level, Full);
        // The password must be stored encoded; PasswordMatches then checks it against the plain
        // one.
        QVERIFY(users[0].password != initial); // never stored in the clear
        QVERIFY(PasswordMatches(initial, users[0].password));
        // On the first run the login button's caption shows the initial password.
        QCOMPARE(dlg.btnOk->text(), u"로그인(초기암호:"_s + initial + u")"_s);
        QCOMPARE(dlg.cbUser->count(), 1);
        QCOMPARE(dlg.cbUser->currentText(), Master);

        dlg.edPassword->setText(initial);
        dlg.btnOk->click();
        QVERIFY(App::LoggedIn);
        QCOMPARE(App::CurrentUser, Master);
        QCOMPARE(App::CurrentLevel, Full);
    }
    // The next start finds the master: no second one, the plain caption.
    TFrmLogIn again;
    again.show();
    QCOMPARE(storedUsers().size(), 1);
    QCOMPARE(again.btnOk->text(), u"로그인"_s);
    QVERIFY(m_prompter->allUsed());
}

void TestUsers::login_data()
{
    QTest::addColumn<QList<UserRow>>("users");
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    // Failures are reported in the login button's caption, not in a prompt.
    QTest::addColumn<QString>("caption"); // empty: signed in
    QTest::addColumn<QString>("level");

    const QList<UserRow> staff { { u"Kim"_s, u"pw1"_s, Restricted }, { u"홍길동"_s, u"abc"_s, Minimum } };
    const QString unknown = u"등록되지 않은 사용자."_s;
    const QString wrong = u"비밀번호가 틀립니다."_s;

    QTest::newRow("exact") << staff << u"Kim"_s << u"pw1"_s << QString() << Restricted;
    // User names match regardless of letter case, but only as whole names (see the prefix row).
    QTest::newRow("other letter case") << staff << u"kIM"_s << u"pw1"_s << QString() << Restricted;
    QTest::newRow("korean name") << staff << u"홍길동"_s << u"abc"_s << QString() << Minimum;
    QTest::newRow("unknown user") << staff << u"Lee"_s << u"pw1"_s << unknown << QString();
    QTest::newRow("name prefix is not the name") << staff << u"Ki"_s << u"pw1"_s << unknown << QString();
    QTest::newRow("wrong password") << staff << u"Kim"_s << u"PW1"_s << wrong << QString();
    QTest::newRow("empty password typed") << staff << u"Kim"_s << QString() << wrong << QString();

    const QList<UserRow> twins { { u"Park"_s, u"first"_s, Minimum }, { u"park"_s, u"second"_s, Full } };
    // When two names differ only in case, only the first row in table order is checked, so the
    // second row's own password is refused as wrong.
    QTest::newRow("same name: first row signs in")
        << twins << u"PARK"_s << u"first"_s << QString() << Minimum;
    QTest::newRow("same name: second row cannot") << twins << u"park"_s << u"second"_s << wrong << QString();

    // A row with no password signs in only when the password box is empty too.
    const QList<UserRow> noPassword { { u"Choi"_s, QString(), Restricted } };
    QTest::newRow("no password set, none typed")
        << noPassword << u"Choi"_s << QString() << QString() << Restricted;
    QTest::newRow("no password set, one typed") << noPassword << u"Choi"_s << u"x"_s << wrong << QString();
}

void TestUsers::login()
{
    QFETCH(QList<UserRow>, users);
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(QString, caption);
    QFETCH(QString, level);
    addUsers(users);

    // Set beforehand to prove that constructing the dialog clears the logged-in flag.
    App::LoggedIn = true;
    TFrmLogIn dlg;
    QVERIFY(!App::LoggedIn); // cleared on creation
    dlg.show();
    // The master is only created when the table is empty.
    QCOMPARE(storedUsers().size(), users.size()); // no master added
    QCOMPARE(dlg.cbUser->count(), users.size());
    for (int i = 0; i < users.size(); ++i)
        QCOMPARE(dlg.cbUser->itemText(i), users[i].name);
    QCOMPARE(dlg.cbUser->currentIndex(), 0);

    dlg.cbUser->setEditText(typedUser);
    dlg.edPassword->setText(typedPassword);
    dlg.btnOk->click();

    if (caption.isEmpty()) {
        QVERIFY(App::LoggedIn);
        // The session keeps the name as typed: "kIM" is recorded, not the stored spelling.
        QCOMPARE(App::CurrentUser, typedUser);
        QCOMPARE(App::CurrentLevel, level);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else {
        QVERIFY(!App::LoggedIn);
        QVERIFY(App::CurrentUser.isEmpty());
        QCOMPARE(dlg.btnOk->text(), caption);
        // A failed attempt leaves the dialog open for another try.
        QVERIFY(dlg.isVisible());
        // Only a wrong password clears the password box.
        QCOMPARE(dlg.edPassword->text(), caption.startsWith(u"비밀번호"_s) ? QString() : typedPassword);
    }
    QVERIFY(m_prompter->allUsed());
}

void TestUsers::loginKeysAndRetries()
{
    addUsers({ { u"Kim"_s, u"pw1"_s, Restricted } });
    TFrmLogIn dlg;
    dlg.show();
    // Key clicks only reach the focused widget once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Enter in the user box moves on without signing in.
    dlg.cbUser->setFocus();
    // Return is sent to the combo box's line edit, which is where typed keys arrive.
    QTest::keyClick(dlg.cbUser->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.edPassword);
    QCOMPARE(dlg.btnOk->text(), u"로그인"_s);
    QCOMPARE(dlg.cbUser->count(), 1);

    // No attempt limit: wrong passwords any number of times, then the right one with Enter.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClicks(dlg.edPassword, u"bad"_s);
        QTest::keyClick(dlg.edPassword, Qt::Key_Return);
        QCOMPARE(dlg.btnOk->text(), u"비밀번호가 틀립니다."_s);
        QVERIFY(dlg.edPassword->text().isEmpty());
        QVERIFY(dlg.isVisible());
    }
    QTest::keyClicks(dlg.edPassword, u"pw1"_s);
    // Key_Enter (the keypad key) is accepted like Return.
    QTest::keyClick(dlg.edPassword, Qt::Key_Enter);
    QVERIFY(App::LoggedIn);
    QVERIFY(!dlg.isVisible());
}

void TestUsers::loginEnterOnButton()
{
    addUsers({ { u"Kim"_s, u"pw1"_s, Restricted } });
    TFrmLogIn dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Tab to the login button and Enter signs in, as a click does.
    QTest::keyClicks(dlg.edPassword, u"pw1"_s);
    dlg.btnOk->setFocus();
    QTest::keyClick(dlg.btnOk, Qt::Key_Return);
    QVERIFY(App::LoggedIn);
    QVERIFY(!dlg.isVisible());
}

void TestUsers::loginModalCancelAndOk()
{
    addUsers({ { u"Kim"_s, u"pw1"_s, Restricted } });
    // A previous session's name and level are set so the test can show that Cancel leaves them
    // alone.
    App::CurrentUser = u"이전사용자"_s;
    App::CurrentLevel = Full;

    // Cancel: no session; the previous user's name and level stay.
    {
        TFrmLogIn dlg;
        QString caption;
        // The callback gets each modal window; qobject_cast skips any that is not the login
        // dialog.
        onModal([&caption](QWidget* w) {
            auto* d = qobject_cast<TFrmLogIn*>(w);
            if (!d)
                return;
            caption = d->btnCancel->text();
            // A correct password is typed before Cancel, so the rejection comes from Cancel alone.
            d->edPassword->setText(u"pw1"_s);
            d->btnCancel->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(caption, u"취소"_s);
        QVERIFY(!App::LoggedIn);
        QCOMPARE(App::CurrentUser, u"이전사용자"_s);
        QCOMPARE(App::CurrentLevel, Full);
    }
    // Signing in through the running dialog.
    {
        TFrmLogIn dlg;
        // Constructing the dialog registers it in the global FrmLogIn; after both dialogs are
        // destroyed it is null again.
        QVERIFY(FrmLogIn == &dlg);
        onModal([](QWidget* w) {
            if (auto* d = qobject_cast<TFrmLogIn*>(w)) {
                QTest::keyClicks(d->edPassword, u"pw1"_s);
                QTest::keyClick(d->edPassword, Qt::Key_Return);
            }
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(App::LoggedIn);
        QCOMPARE(App::CurrentUser, u"Kim"_s);
    }
    QVERIFY(FrmLogIn == nullptr);
}

void TestUsers::clockSync_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<qint64>("clockBehindSecs"); // how far the computer's clock is behind the server
    QTest::addColumn<int>("answer"); // to the question for a large step, -1 none expected
    QTest::addColumn<bool>("set");
    // A 120-second gap is corrected without a question; a one-day gap first asks the user.
    QTest::newRow("network available: clock set") << true << qint64(120) << -1 << true;
    QTest::newRow("no network: no request") << false << qint64(120) << -1 << false;
    QTest::newRow("a day behind, agreed") << true << qint64(86400) << int(Answer::Yes) << true;
    QTest::newRow("a day behind, declined") << true << qint64(86400) << int(Answer::No) << false;
}

void TestUsers::clockSync()
{
    QFETCH(bool, network);
    QFETCH(qint64, clockBehindSecs);
    QFETCH(int, answer);
    QFETCH(bool, set);
    // Whole seconds: the test server sends no fraction.
    const QDateTime serverTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    LoopbackTimeServer server(serverTime);
    RecordingClock clock;
    // Sets the computer's clock reading that many seconds behind the server, e.g. 86400 for a full
    // day.
    clock.reads = serverTime.addSecs(-clockBehindSecs);
    if (answer >= 0)
        m_prompter->expect(Answer(answer));

    LogInHooks hooks = TFrmLogIn::hooks();
    hooks.networkAvailable = [network] { return network; };
    hooks.sntpHost = u"127.0.0.1"_s;
    hooks.sntpPort = server.port();
    hooks.clock = &clock;
    TFrmLogIn::setHooks(hooks);

    TFrmLogIn dlg; // the clock is set while the dialog is created
    if (network) {
        // Construction sends exactly one request, and sets the clock only when no question was
        // asked or the answer was Yes.
        QCOMPARE(server.requests, 1);
        QCOMPARE(clock.times.size(), set ? 1 : 0);
        if (set)
            QVERIFY(qAbs(clock.times.first().msecsTo(serverTime)) < 1000);
    } else {
        // Gives a request time to arrive, so a zero count shows none was sent, not that one was
        // still on its way.
        QTest::qWait(50);
        QCOMPARE(server.requests, 0);
        QVERIFY(clock.times.isEmpty());
    }
    QVERIFY(m_prompter->allUsed());
    if (answer >= 0) {
        QCOMPARE(m_prompter->shown().size(), 1);
        // The question text for a one-day gap starts "1일 0시간" (1 day 0 hours).
        QVERIFY(m_prompter->shown().first().text.startsWith(
            u"컴퓨터 시계가 시간 서버와 1일 0시간 차이 납니다."_s));
    }
}

void TestUsers::updateCheck_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("network");
    // An answer is only expected when the stored setting is missing (-1); "stored" is the setting
    // read back afterwards.
    QTest::addColumn<int>("answer"); // to the question asked when the setting is -1
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("stored");

    QTest::newRow("wanted, network") << 1 << true << -1 << true << 1;
    QTest::newRow("wanted, no network") << 1 << false << -1 << false << 1;
    QTest::newRow("not wanted") << 0 << true << -1 << false << 0;
    QTest::newRow("first time, yes") << -1 << true << int(Answer::Yes) << true << 1;
    QTest::newRow("first time, no") << -1 << true << int(Answer::No) << false << 0;
}

void TestUsers::updateCheck()
{
    QFETCH(int, setting);
    QFETCH(bool, network);
    QFETCH(int, answer);
    QFETCH(bool, checked);
    QFETCH(int, stored);

    // Deleting the key stands for the first run, when the question is asked.
    if (setting == -1)
        IniFile::deleteKey(IniPath(), u"UPDATE"_s, u"AUTO"_s);
    else
        WriteAutoUpdate(IniPath(), setting);
    if (answer >= 0)
        m_prompter->expect(Answer(answer));

    int checks = 0;
    RecordingClock clock;
    LogInHooks hooks = TFrmLogIn::hooks();
    hooks.networkAvailable = [network] { return network; };
    hooks.sntpHost = u"127.0.0.1"_s;
    // Nothing listens on this port, and the 50 ms timeout keeps the dialog from waiting long for
    // the time server.
    hooks.sntpPort = 9; // nothing answers there
    hooks.sntpTimeoutMs = 50;
    hooks.clock = &clock;
    hooks.runUpdate = [&checks] { ++checks; };
    TFrmLogIn::setHooks(hooks);

    TFrmLogIn dlg;
    // The check runs when the dialog is shown, and only on the first show: hiding and showing
    // again does not repeat it.
    QCOMPARE(checks, 0); // on showing, not on creation
    dlg.show();
    QCOMPARE(checks, checked ? 1 : 0);
    dlg.hide();
    dlg.show();
    QCOMPARE(checks, checked ? 1 : 0);
    // With no time server answering, the clock is never set.
    QVERIFY(clock.times.isEmpty());
    QVERIFY(m_prompter->allUsed());
    QCOMPARE(ReadAutoUpdateSetting(), stored);
    if (answer >= 0)
        QCOMPARE(m_prompter->shown().first().text, u"프로그램 실행시 새로운 버전을\r\n확인하시겠습니까?"_s);
}

// --- User list -------------------------------------------------------------------

void TestUsers::userListPermissions_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("target"); // row selected in the grid
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("nameEnabled");
    QTest::addColumn<bool>("levelEnabled");
    QTest::addColumn<bool>("deleted");

    // Insert adds, Return edits and Delete deletes the selected row in the user-list grid.
    const int add = Qt::Key_Insert;
    const int edit = Qt::Key_Return;
    const int del = Qt::Key_Delete;
    const QString kim = u"Kim"_s;
    const QString lee = u"Lee"_s;

    // A Full-level user may add and edit with all boxes enabled, but editing the master locks its
    // name and level, and the master can never be deleted.
    QTest::newRow("full: add") << Full << Master << kim << add << QString() << true << true << true << false;
    QTest::newRow("full: edit other")
        << Full << Master << kim << edit << QString() << true << true << true << false;
    QTest::newRow("full: edit master")
        << Full << Master << Master << edit << QString() << true << false << false << false;
    QTest::newRow("full: delete other")
        << Full << Master << lee << del << DeleteQuestion << false << false << false << true;
    QTest::newRow("full: delete master")
        << Full << Master << Master << del << MasterUndeletable << false << false << false << false;

    // Restricted and Minimum users cannot add or delete, and may edit only their own row, with the
    // level locked.
    QTest::newRow("restricted: add") << Restricted << kim << kim << add << NoRightsAdmin << false << false
                                     << false << false;
    QTest::newRow("restricted: edit own")
        << Restricted << kim << kim << edit << QString() << true << true << false << false;
    // The own-row check compares the current user's name with the row's name regardless of case.
    QTest::newRow("restricted: edit own, name typed in other case")
        << Restricted << u"KIM"_s << kim << edit << QString() << true << true << false << false;
    QTest::newRow("restricted: edit other")
        << Restricted << kim << lee << edit << NoRightsOwn << false << false << false << false;
    QTest::newRow("restricted: edit master")
        << Restricted << kim << Master << edit << NoRightsOwn << false << false << false << false;
    QTest::newRow("restricted: delete own")
        << Restricted << kim << kim << del << NoRightsAdmin << false << false << false << false;
    QTest::newRow("restricted: delete master")
        << Restricted << kim << Master << del << MasterUndeletable << false << false << false << false;

    QTest::newRow("minimum: add") << Minimum << lee << lee << add << NoRightsAdmin << false << false << false
                                  << false;
    QTest::newRow("minimum: edit own")
        << Minimum << lee << lee << edit << QString() << true << true << false << false;
    QTest::newRow("minimum: edit other")
        << Minimum << lee << kim << edit << NoRightsOwn << false << false << false << false;
    QTest::newRow("minimum: delete other")
        << Minimum << lee << kim << del << NoRightsAdmin << false << false << false << false;
}

void TestUsers::userListPermissions()
{
    QFETCH(QString, level);
    QFETCH(QString, current);
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(bool, dialog);
    QFETCH(bool, nameEnabled);
    QFETCH(bool, levelEnabled);
    QFETCH(bool, deleted);

    addUsers(
        { { Master, u"1111"_s, Full }, { u"Kim"_s, u"k"_s, Restricted }, { u"Lee"_s, u"l"_s, Minimum } });
    App::CurrentUser = current;
    App::CurrentLevel = level;
    // Only the delete question is answered Yes, so the row really goes; every other message gets
    // Ok.
    if (message == DeleteQuestion)
        m_prompter->expect(Answer::Yes);
    else if (!message.isEmpty())
        m_prompter->expect(Answer::Ok);

    TFrmUserList w;
    QCOMPARE(w.windowTitle(), u"관리자"_s);
    QCOMPARE(w.dbGrid->model()->headerData(0, Qt::Horizontal).toString(), u"성명"_s);
    QCOMPARE(w.dbGrid->model()->headerData(1, Qt::Horizontal).toString(), u"권한"_s);
    w.show();
    QVERIFY(Dm->DbUserList->locate(u"dName"_s, { target }));
    // The grid's current row follows the dataset's current record.
    QCOMPARE(w.dbGrid->currentIndex().row(), Dm->DbUserList->recNo());

    bool opened = false;
    bool seenName = false;
    bool seenLevel = false;
    QString newLevel;
    bool done = false;
    onModal(
        [&](QWidget* m) {
            if (auto* d = qobject_cast<TFrmUserInput*>(m)) {
                opened = true;
                seenName = d->edName->isEnabled();
                seenLevel = d->cbLevel->isEnabled();
                newLevel = d->cbLevel->currentText();
                // Cancelling the dialog must discard the new row or the edit.
                d->btnCancel->click();
            }
            done = true;
        },
        5);
    QTest::keyClick(w.dbGrid, Qt::Key(key));
    QTRY_VERIFY(done);

    QCOMPARE(opened, dialog);
    if (dialog) {
        QCOMPARE(seenName, nameEnabled);
        QCOMPARE(seenLevel, levelEnabled);
        if (key == Qt::Key_Insert)
            QCOMPARE(newLevel, Restricted);
    }
    if (message.isEmpty()) {
        QVERIFY(m_prompter->shown().isEmpty());
    } else {
        QCOMPARE(m_prompter->shown().size(), 1);
        QCOMPARE(m_prompter->shown().first().text, message);
        if (message == MasterUndeletable)
            QCOMPARE(m_prompter->shown().first().kind, MsgKind::Error);
    }
    QVERIFY(m_prompter->allUsed());

    QStringList names;
    for (const UserRow& u : storedUsers())
        names << u.name;
    QStringList expected { Master, u"Kim"_s, u"Lee"_s };
    if (deleted)
        expected.removeAll(target);
    QCOMPARE(names, expected); // a cancelled add leaves no row behind
    // No insert or edit may be left pending after any key.
    QCOMPARE(Dm->DbUserList->state(), Dataset::State::Browse);
}

void TestUsers::userListAddUser()
{
    addUsers({ { Master, u"1111"_s, Full } });
    App::CurrentUser = Master;
    App::CurrentLevel = Full;
    TFrmUserList w;
    w.show();
    onModal([](QWidget* m) {
        if (auto* d = qobject_cast<TFrmUserInput*>(m)) {
            QTest::keyClicks(d->edName, u"Park"_s);
            d->edPassword1->setText(u"secret"_s);
            d->edPassword2->setText(u"secret"_s);
            d->btnOk->click();
        }
    });
    w.btnAdd->click();
    const QList<UserRow> users = storedUsers();
    QCOMPARE(users.size(), 2);
    QCOMPARE(users[1].name, u"Park"_s);
    // A user added without touching the level box gets Restricted.
    QCOMPARE(users[1].level, Restricted);
    QVERIFY(PasswordMatches(u"secret"_s, users[1].password));
    QCOMPARE(w.dbGrid->model()->rowCount(), 2);

    // Delete on No keeps the row.
    m_prompter->expect(Answer::No);
    QTest::keyClick(w.dbGrid, Qt::Key_Delete);
    QCOMPARE(storedUsers().size(), 2);
    QVERIFY(m_prompter->allUsed());

    // Escape in the grid closes the user list.
    QTest::keyClick(w.dbGrid, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestUsers::userInputPasswords_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("storedPassword"); // the password the row matches afterwards

    QTest::newRow("same new password") << u"new1"_s << u"new1"_s << true << u"new1"_s;
    // Leaving both boxes empty accepts the dialog and keeps the old password.
    QTest::newRow("both empty keep the old one") << QString() << QString() << true << u"old"_s;
    QTest::newRow("different") << u"abc"_s << u"abd"_s << false << u"old"_s;
    // A password in only one box counts as a mismatch.
    QTest::newRow("only in the second box") << QString() << u"abc"_s << false << u"old"_s;
    QTest::newRow("only in the first box") << u"abc"_s << QString() << false << u"old"_s;
}

void TestUsers::userInputPasswords()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, accepted);
    QFETCH(QString, storedPassword);

    addUsers({ { Master, u"1111"_s, Full }, { u"Kim"_s, u"old"_s, Restricted } });
    // The dialog edits the current row, so that row is selected first.
    QVERIFY(Dm->DbUserList->locate(u"dName"_s, { u"Kim"_s }));

    TFrmUserInput dlg;
    QCOMPARE(dlg.windowTitle(), u"사용자 [등록/수정]"_s);
    // Constructing the dialog puts the dataset into Edit, before it is shown.
    QCOMPARE(Dm->DbUserList->state(), Dataset::State::Edit);
    QCOMPARE(dlg.edPassword1->maxLength(), 10);
    QCOMPARE(dlg.edPassword2->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.edPassword1->toolTip(), u"영문,숫자 10자 이내"_s);
    QCOMPARE(dlg.cbLevel->count(), 3);
    dlg.show();
    QCOMPARE(dlg.edName->text(), u"Kim"_s);
    QCOMPARE(dlg.cbLevel->currentText(), Restricted);

    if (!accepted)
        m_prompter->expect(Answer::Ok);
    // The level is changed every time, so a refused or cancelled dialog must also roll the level
    // back to Restricted.
    dlg.cbLevel->setCurrentText(Minimum);
    dlg.edPassword1->setText(first);
    dlg.edPassword2->setText(second);
    dlg.btnOk->click();

    QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(m_prompter->shown().isEmpty());
        QCOMPARE(Dm->DbUserList->state(), Dataset::State::Browse);
    } else {
        QCOMPARE(m_prompter->shown().size(), 1);
        QCOMPARE(m_prompter->shown().first().text, Mismatch);
        QVERIFY(dlg.isVisible());
        // Closing the window acts as cancel and ends the pending edit.
        dlg.close(); // then cancel
        QCOMPARE(Dm->DbUserList->state(), Dataset::State::Browse);
    }
    QVERIFY(m_prompter->allUsed());
    // Row 1 is the second user added; row 0 is the master.
    const UserRow kim = storedUsers().at(1);
    QCOMPARE(kim.level, accepted ? Minimum : Restricted);
    QVERIFY(PasswordMatches(storedPassword, kim.password));
}

void TestUsers::userInputCancelKeepsRow()
{
    addUsers({ { u"Kim"_s, u"old"_s, Restricted } });
    TFrmUserInput dlg;
    // The name box is disabled before exec and must still be disabled afterwards.
    dlg.setNameEnabled(false);
    QWidget* afterDown = nullptr;
    onModal([&afterDown](QWidget* m) {
        if (auto* d = qobject_cast<TFrmUserInput*>(m)) {
            d->edName->setText(u"Changed"_s);
            d->edPassword1->setText(u"x"_s);
            d->edPassword2->setText(u"x"_s);
            // Down moves from the level box to the next box; the level stays.
            if (QTest::qWaitForWindowActive(d)) {
                d->cbLevel->setFocus();
                QTest::keyClick(d->cbLevel, Qt::Key_Down);
                afterDown = QApplication::focusWidget();
            }
            // Escape rejects the dialog, so none of the typed name or password is stored.
            QTest::keyClick(d, Qt::Key_Escape);
        }
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(afterDown, dlg.edPassword1);
    QVERIFY(!dlg.edName->isEnabled());
    QCOMPARE(Dm->DbUserList->state(), Dataset::State::Browse);
    const UserRow kim = storedUsers().at(0);
    QCOMPARE(kim.name, u"Kim"_s);
    QCOMPARE(kim.level, Restricted);
    QVERIFY(PasswordMatches(u"old"_s, kim.password));
}

// --- Business information ----------------------------------------------------------

void TestUsers::businessInfo_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("apply");

    QTest::newRow("empty table, apply appends") << false << true;
    QTest::newRow("empty table, close leaves it empty") << false << false;
    QTest::newRow("row exists, apply edits") << true << true;
    QTest::newRow("row exists, close keeps it") << true << false;
}

void TestUsers::businessInfo()
{
    QFETCH(bool, existing);
    QFETCH(bool, apply);

    Dataset* user = Dm->DbUser;
    if (existing) {
        user->append();
        user->setValue(u"Sangho"_s, u"비고란트 헬스"_s);
        user->setValue(u"Tel"_s, u"02-123-4567"_s);
        user->post();
    }

    TFrmUser dlg;
    QCOMPARE(dlg.windowTitle(), u"사용자 정보"_s);
    // On an empty table the dialog starts an insert; with a row it edits that row.
    QCOMPARE(user->state(), existing ? Dataset::State::Edit : Dataset::State::Insert);
    QCOMPARE(dlg.btnApply->text(), u"적용"_s);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.edSangho->text(), existing ? u"비고란트 헬스"_s : QString());

    dlg.edSangho->setFocus();
    // Return moves focus to the next box, and Up moves it back.
    QTest::keyClick(dlg.edSangho, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.edSaNo);
    QTest::keyClick(dlg.edSaNo, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), dlg.edSangho);

    dlg.edSangho->setText(u"새 상호"_s);
    dlg.edJuso2->setText(u"2층"_s);
    // Apply stores the changes; closing the window discards them and leaves the table as it was.
    if (apply)
        dlg.btnApply->click();
    else
        dlg.close();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(user->state(), Dataset::State::Browse);

    QSqlQuery q = m_program->db.exec(u"SELECT Sangho, Tel, Juso2 FROM User"_s);
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
    QStringList expected;
    if (apply)
        expected << (u"새 상호|"_s + (existing ? u"02-123-4567"_s : QString()) + u"|2층"_s);
    else if (existing)
        expected << u"비고란트 헬스|02-123-4567|"_s;
    QCOMPARE(rows, expected);
}

// A long business name pasted, a long user name typed: the boxes stop at what
// the fields store, and what they show is what is stored.
void TestUsers::boxesStopAtFieldSize()
{
    {
        TFrmUser dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edSangho->setFocus();
        QGuiApplication::clipboard()->setText(QString(200, QChar(0xD5EC))); // "헬" x 200
        QTest::keyClick(dlg.edSangho, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dlg.edSangho->text(), QString(20, QChar(0xD5EC))); // 40 bytes
        dlg.edTel->setFocus();
        typeText(dlg.edTel, u"02) 123-4567 번"_s);
        // The telephone box keeps only digits and "-": the parentheses, spaces and the trailing
        // syllable are dropped.
        QCOMPARE(dlg.edTel->text(), u"02123-4567"_s);
        dlg.btnApply->click();
    }
    QSqlQuery q = m_program->db.exec(u"SELECT Sangho, Tel FROM User"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString(20, QChar(0xD5EC)));
    QCOMPARE(q.value(1).toString(), u"02123-4567"_s);

    addUsers({ { Master, u"1111"_s, Full } });
    App::CurrentUser = Master;
    App::CurrentLevel = Full;
    // A row is appended before the dialog is built, so the dialog works on a new row whose level
    // is already set.
    Dm->DbUserList->append();
    Dm->DbUserList->setValue(u"Level"_s, Restricted);
    {
        TFrmUserInput dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edName->setFocus();
        typeText(dlg.edName, u"가나다라마바사아자차카"_s); // 11 syllables
        // Only the first 10 of the 11 syllables are kept.
        QCOMPARE(dlg.edName->text(), u"가나다라마바사아자차"_s);
        dlg.edPassword1->setText(u"pw"_s);
        dlg.edPassword2->setText(u"pw"_s);
        dlg.btnOk->click();
        QVERIFY(!dlg.isVisible());
    }
    QCOMPARE(storedUsers().size(), 2);
    QCOMPARE(storedUsers().at(1).name, u"가나다라마바사아자차"_s);
    QVERIFY(m_prompter->allUsed());
}

void TestUsers::userNameRequired_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: saved

    const QString noName = u"사용자 이름을 입력하세요."_s;
    const QString taken
        = u"이미 등록된 사용자 이름입니다.\r\r다른 이름을 입력하세요.\r(대소문자는 구별하지 않습니다.)"_s;
    QTest::newRow("Enter through empty boxes") << QString() << QString() << noName;
    // A name of spaces alone counts as no name, and surrounding spaces are trimmed before the
    // duplicate check.
    QTest::newRow("spaces only") << u"   "_s << u"pw"_s << noName;
    QTest::newRow("another user's name in other case") << u"KIM"_s << u"pw"_s << taken;
    QTest::newRow("the master's name") << u"마스터"_s << u"pw"_s << taken;
    QTest::newRow("the same name with spaces") << u" Kim "_s << u"pw"_s << taken;
    QTest::newRow("no password") << u"Park"_s << QString() << u"비밀번호를 입력하세요."_s;
    QTest::newRow("new name and password") << u"Park"_s << u"pw"_s << QString();
}

// "관리자 등록": a new user pressed through with Enter is refused without a
// name, with another user's name or without a password; nothing is stored.
void TestUsers::userNameRequired()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    addUsers({ { Master, u"1111"_s, Full }, { u"Kim"_s, u"old"_s, Restricted } });
    App::CurrentUser = Master;
    App::CurrentLevel = Full;
    TFrmUserList w;
    w.show();
    bool done = false;
    onModal([&](QWidget* m) {
        auto* d = qobject_cast<TFrmUserInput*>(m);
        if (!d)
            return;
        d->edName->setFocus();
        typeText(d->edName, name);
        // Return moves from each box to the next, so the whole form is filled in with Enter alone.
        QTest::keyClick(d->edName, Qt::Key_Return);
        QTest::keyClick(d->cbLevel, Qt::Key_Return);
        typeText(d->edPassword1, password);
        QTest::keyClick(d->edPassword1, Qt::Key_Return);
        typeText(d->edPassword2, password);
        QTest::keyClick(d->edPassword2, Qt::Key_Return);
        if (message.isEmpty())
            m_prompter->clear();
        else
            m_prompter->expect(Answer::Ok);
        QTest::keyClick(d->btnOk, Qt::Key_Return);
        // After a refusal the dialog stays open, and Cancel closes it so that exec returns.
        if (d->isVisible())
            d->btnCancel->click();
        done = true;
    });
    w.btnAdd->click();
    QVERIFY(done);
    const QList<UserRow> users = storedUsers();
    if (message.isEmpty()) {
        QVERIFY(m_prompter->shown().isEmpty());
        // A successful add stores a third row after the two existing ones.
        QCOMPARE(users.size(), 3);
        QCOMPARE(users[2].name, name);
        QVERIFY(PasswordMatches(password, users[2].password));
    } else {
        QCOMPARE(m_prompter->shown().size(), 1);
        QCOMPARE(m_prompter->shown().first().text, message);
        QCOMPARE(users.size(), 2);
    }
    QVERIFY(m_prompter->allUsed());
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
