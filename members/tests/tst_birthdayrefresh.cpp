/*
 * Tests the yearly birthday refresh of the member table, first through RefreshBirthdays and then
 * through the TFrmBirthDayCalcu window. Each test starts from a fresh TestProgram database with a
 * TDm over it and a ScriptedPrompter that records every message and answers the scripted ones.
 * Rows are inserted with plain SQL through add and read back with stored, so the checks do not
 * depend on the datasets. Lunar expectations come from CalcYBirthDay itself, so these tests check
 * how the refresh stores results, not the calendar arithmetic.
 */
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "data/tests/damage.h"
#include "members/birthdayrefresh.h"
#include "members/solarlunar.h"
#include "members/uBirthDayCalcu.h"
#include "widgets/tests/testsupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One GoMast row to insert; nai is a QVariant so a row can start with a null Nai.
struct Member {
    QString gono;
    QString birthDay;
    QString bEm;
    QString yBirthDay;
    QVariant nai;
};

// The yBirthDay and Nai a row holds after a run; Nai stays a QVariant so a test can check for
// null.
struct Stored {
    QString yBirthDay;
    QVariant nai;
};

} // namespace

class TestBirthdayRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void refreshRows_data();
    void refreshRows();
    void progressAndStop();
    void emptyTable();
    void window();
    void windowWithoutMembers();
    void windowOnDamagedDatabase();

private:
    void add(const Member& m);
    Stored stored(const QString& gono) const;

    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestBirthdayRefresh::init()
{
    App::Reset();
    m_program = std::make_unique<TestProgram>();
    m_dm = std::make_unique<TDm>(m_program->db);
    m_prompter = std::make_unique<ScriptedPrompter>();
    setPrompter(m_prompter.get());
}

// Teardown runs in reverse order of setup: the prompter is unregistered before it is destroyed,
// and the TDm built over m_program->db goes before the program that owns that database.
void TestBirthdayRefresh::cleanup()
{
    setPrompter(nullptr);
    m_prompter.reset();
    m_dm.reset();
    m_program.reset();
    App::Reset();
}

void TestBirthdayRefresh::add(const Member& m)
{
    m_program->db.exec(
        u"INSERT INTO GoMast (Gono, Name, BirthDay, bEm, yBirthDay, Nai) VALUES (?, ?, ?, ?, ?, ?)"_s,
        { m.gono, u"회원"_s + m.gono, m.birthDay, m.bEm, m.yBirthDay, m.nai });
}

// A gono with no row gives an empty Stored, with a null Nai.
Stored TestBirthdayRefresh::stored(const QString& gono) const
{
    QSqlQuery q = m_program->db.exec(u"SELECT yBirthDay, Nai FROM GoMast WHERE Gono = ?"_s, { gono });
    if (!q.next())
        return {};
    return { q.value(0).toString(), q.value(1) };
}

// Nai is expected as a double, for example 2024 - 1980 + 1 = 45 for "solar, born 1980".
void TestBirthdayRefresh::refreshRows_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("birthDay");
    QTest::addColumn<QString>("bEm");
    QTest::addColumn<QString>("expectedYBirthDay"); // "lunar": as CalcYBirthDay gives it
    QTest::addColumn<QVariant>("expectedNai");

    const QDate d2024(2024, 6, 1);
    const QDate d2023(2023, 3, 1);
    QTest::newRow("solar, born 1980")
        << d2024 << u"1980-03-15"_s << u"양"_s << u"2024-03-15"_s << QVariant(45.0);
    // The year is put in front of the stored month and day as text, so a 29 February birthday
    // gives "2023-02-29" even in a common year.
    QTest::newRow("solar 29 February, common year")
        << d2023 << u"1984-02-29"_s << u"양"_s << u"2023-02-29"_s << QVariant(40.0);
    QTest::newRow("lunar") << d2024 << u"1975-08-15"_s << u"음"_s << u"lunar"_s << QVariant(50.0);
    QTest::newRow("lunar, twelfth month")
        << d2024 << u"1960-12-25"_s << u"음"_s << u"lunar"_s << QVariant(65.0);
    QTest::newRow("lunar, first month")
        << d2024 << u"1990-01-03"_s << u"음"_s << u"lunar"_s << QVariant(35.0);
    // With a flag other than 양 or 음, Nai is still recomputed (2024 - 1980 + 1 = 45), but yBirthDay
    // keeps its old value.
    QTest::newRow("other flag keeps the birthday")
        << d2024 << u"1980-03-15"_s << u"?"_s << u"1999-01-01"_s << QVariant(45.0);
    QTest::newRow("empty flag keeps the birthday")
        << d2024 << u"2001-10-10"_s << QString() << u"1999-01-01"_s << QVariant(24.0);
    // An unreadable or missing birth date leaves both fields as they were, so Nai stays 7 instead
    // of getting a computed age.
    QTest::newRow("birth date not a date")
        << d2024 << u"1980-13-01"_s << u"양"_s << u"1999-01-01"_s << QVariant(7.0);
    QTest::newRow("no birth date") << d2024 << QString() << u"음"_s << u"1999-01-01"_s << QVariant(7.0);
    QTest::newRow("space for a birth date") << d2024 << u" "_s << u"양"_s << u"1999-01-01"_s << QVariant(7.0);
}

void TestBirthdayRefresh::refreshRows()
{
    QFETCH(QDate, today);
    QFETCH(QString, birthDay);
    QFETCH(QString, bEm);
    QFETCH(QString, expectedYBirthDay);
    QFETCH(QVariant, expectedNai);

    add({ u"0001"_s, birthDay, bEm, u"1999-01-01"_s, 7.0 });
    add({ u"0002"_s, u"1970-05-05"_s, u"양"_s, u"1999-01-01"_s, 7.0 }); // a neighbour, always refreshed
    const BirthdayRefreshResult r = RefreshBirthdays(m_program->db, today);
    QVERIFY(r.completed);
    QCOMPARE(r.total, 2);

    QString expected = expectedYBirthDay;
    if (expected == u"lunar"_s) {
        expected = CalcYBirthDay(birthDay, bEm, today).yBirthDay;
        // The yBirthDay must fall in today's year, even when CalcYBirthDay falls back to the
        // previous lunar year.
        QVERIFY2(expected.startsWith(QString::number(today.year())), qPrintable(expected));
        QVERIFY(expected != QString::number(today.year()) + birthDay.mid(4)); // not the solar date
    }
    const Stored s = stored(u"0001"_s);
    QCOMPARE(s.yBirthDay, expected);
    QCOMPARE(s.nai.toDouble(), expectedNai.toDouble());
    const Stored n = stored(u"0002"_s);
    QCOMPARE(n.yBirthDay, QString::number(today.year()) + u"-05-05"_s);
    QCOMPARE(n.nai.toDouble(), double(today.year() - 1970 + 1));

    // A second run finds nothing to write.
    const BirthdayRefreshResult again = RefreshBirthdays(m_program->db, today);
    QVERIFY(again.completed);
    QCOMPARE(again.changed, 0);
    QCOMPARE(stored(u"0001"_s).yBirthDay, expected);
}

void TestBirthdayRefresh::progressAndStop()
{
    const QDate today(2024, 6, 1);
    for (int i = 1; i <= 5; ++i)
        add({ u"%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"19%1-01-02"_s.arg(70 + i), u"양"_s, QString(),
            QVariant() });

    // With a chunk size of 2 over 5 rows, the progress callback is expected at 0 and then after
    // each chunk: 0, 2, 4, 5.
    QList<QPair<int, int>> calls;
    const BirthdayRefreshResult r = RefreshBirthdays(
        m_program->db, today,
        [&](int done, int total) {
            calls.append({ done, total });
            return true;
        },
        2);
    QVERIFY(r.completed);
    QCOMPARE(r.changed, 5);
    const QList<QPair<int, int>> expected { { 0, 5 }, { 2, 5 }, { 4, 5 }, { 5, 5 } };
    QCOMPARE(calls, expected);

    // Stopped after the first chunk: that chunk stays, a new run finishes.
    m_program->db.exec(u"UPDATE GoMast SET yBirthDay = NULL, Nai = NULL"_s);
    // The callback returns true on its first call (done 0) and false on its second (done 2), so
    // the run stops after the first chunk of two rows.
    int seen = 0;
    const BirthdayRefreshResult stopped = RefreshBirthdays(
        m_program->db, today, [&](int done, int) { return ++seen < 2 || done == 0; }, 2);
    QVERIFY(!stopped.completed);
    QCOMPARE(stopped.processed, 2);
    QCOMPARE(stored(u"0001"_s).yBirthDay, u"2024-01-02"_s);
    // Member 0002 was born in 1972, so its Nai is 2024 - 1972 + 1 = 53.
    QCOMPARE(stored(u"0002"_s).nai.toDouble(), 2024.0 - 1972 + 1);
    QCOMPARE(stored(u"0003"_s).yBirthDay, QString());
    QVERIFY(stored(u"0003"_s).nai.isNull());
    // A run without a callback or chunk size finishes the remaining three rows.
    const BirthdayRefreshResult rest = RefreshBirthdays(m_program->db, today);
    QVERIFY(rest.completed);
    QCOMPARE(rest.changed, 3);
    QCOMPARE(stored(u"0005"_s).yBirthDay, u"2024-01-02"_s);
}

void TestBirthdayRefresh::emptyTable()
{
    int calls = 0;
    const BirthdayRefreshResult r = RefreshBirthdays(m_program->db, QDate(2024, 1, 1), [&](int, int) {
        ++calls;
        return true;
    });
    QVERIFY(r.completed);
    QCOMPARE(r.total, 0);
    QCOMPARE(calls, 0);
    // An empty table calls the progress callback zero times, not even for 0 of 0.
    QCOMPARE(MemberCount(m_program->db), 0);
}

void TestBirthdayRefresh::window()
{
    const QDate now = QDate::currentDate();
    const QString year = QString::number(now.year());
    // The birthdays are 1980-01-11 and 1980-03-13 (solar) and 1980-02-12 (lunar, member 0002).
    for (int i = 1; i <= 3; ++i)
        add({ u"%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"1980-0%1-1%1"_s.arg(i), i == 2 ? u"음"_s : u"양"_s,
            u"1999-01-01"_s, 1.0 });
    // The dataset is read before the run so the test can later check that it shows the new values
    // without the test refreshing it again.
    Dm->DbGomast->refresh();
    Dm->DbGomast->first();
    QCOMPARE(Dm->DbGomast->asString(u"yBirthDay"_s), u"1999-01-01"_s); // read before the run

    TFrmBirthDayCalcu w;
    QCOMPARE(w.windowTitle(), u"금년 생일 정리"_s);
    QCOMPARE(w.lblText->text(), u"금년 생일를 양력으로 정리합니다."_s);
    QCOMPARE(w.btnRun->text(), u"정리"_s);
    QCOMPARE(w.btnClose->text(), u"닫기"_s);
    w.show();

    // While it runs: buttons disabled, closing refused.
    bool checked = false, runEnabled = true, closeEnabled = true, closed = true;
    // The zero timer fires while the run is still in progress, so it sees the window's busy state:
    // both buttons disabled, close() refused and Escape ignored.
    QTimer::singleShot(0, &w, [&] {
        checked = true;
        runEnabled = w.btnRun->isEnabled();
        closeEnabled = w.btnClose->isEnabled();
        closed = w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    // Only the completion message is scripted; allUsed and the count of one shown message confirm
    // that nothing else was asked.
    m_prompter->expect(Answer::Ok);
    w.btnRun->click();
    QVERIFY(checked);
    QVERIFY(!runEnabled);
    QVERIFY(!closeEnabled);
    QVERIFY(!closed);
    QVERIFY(w.isVisible());
    QVERIFY(m_prompter->allUsed());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).text, u"완료 되었습니다."_s);
    // With three members, the gauge ends at its maximum of 3.
    QCOMPARE(w.Gauge->maximum(), 3);
    QCOMPARE(w.Gauge->value(), 3);
    QVERIFY(w.btnRun->isEnabled());

    // The member table shows the new values.
    Dm->DbGomast->first();
    QCOMPARE(Dm->DbGomast->asString(u"yBirthDay"_s), year + u"-01-11"_s);
    QCOMPARE(Dm->DbGomast->asFloat(u"Nai"_s), double(now.year() - 1980 + 1));
    Dm->DbGomast->next();
    QCOMPARE(Dm->DbGomast->asString(u"yBirthDay"_s), CalcYBirthDay(u"1980-02-12"_s, u"음"_s, now).yBirthDay);

    w.btnClose->click();
    QVERIFY(!w.isVisible());
}

void TestBirthdayRefresh::windowWithoutMembers()
{
    // With no members, the run shows no message and leaves both buttons enabled.
    TFrmBirthDayCalcu w;
    w.show();
    w.btnRun->click();
    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(w.Gauge->value(), 0);
    QVERIFY(w.btnRun->isEnabled());
    QVERIFY(w.btnClose->isEnabled());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// A read error reaches the user; "완료 되었습니다." is never shown for it.
void TestBirthdayRefresh::windowOnDamagedDatabase()
{
    // The TDm is dropped before the database is closed and damaged, and a new one is built after
    // the database is reopened.
    m_dm.reset();
    addManyMembers(m_program->db, 4000);
    m_program->db.close();
    QVERIFY(damageMiddle(Database::fileIn(m_program->dir.filePath(u"Data"_s))));
    m_program->db.open(m_program->dir.filePath(u"Data"_s));
    m_dm = std::make_unique<TDm>(m_program->db);

    TFrmBirthDayCalcu w;
    w.show();
    // Two Ok answers are scripted because more than one message may appear; only the first is
    // checked, and it must be an error.
    m_prompter->expect(Answer::Ok);
    m_prompter->expect(Answer::Ok);
    w.btnRun->click();
    QVERIFY(!m_prompter->shown().isEmpty());
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Error);
    for (const auto& shown : m_prompter->shown())
        QVERIFY(shown.text != u"완료 되었습니다."_s);
    // After the error the run button is enabled again.
    QVERIFY(w.btnRun->isEnabled());
}

QTEST_MAIN(TestBirthdayRefresh)
#include "tst_birthdayrefresh.moc"
