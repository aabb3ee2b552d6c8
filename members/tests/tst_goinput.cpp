/*
 * Drives the member entry window through its entry points, NewMemberByName, NewMemberByNumber and
 * EditCurrentMember, or opens it directly on one member. The tests then check what the window
 * shows, how keys move the focus, and what ends up in GoMast and in the tables that repeat a
 * member's name. For each test, init builds a fresh TestProgram database, TDm datasets and a
 * ScriptedPrompter, and cleanup removes them. The prompter answers every message box from queued
 * Answers and records what was shown. The entry points return only after their modal window
 * closes, so tests queue their actions beforehand with onDialog, which finds the active modal
 * window from the event loop. Two-desk cases open a second Database connection on the same spec
 * and change rows behind the window's back.
 */
#include "common/appstate.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "members/solarlunar.h"
#include "members/uGoInput.h"
#include "members/uGonoEdit.h"
#include "members/uPostFind.h"
#include "widgets/dateedit.h"
#include "widgets/tests/testsupport.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The exact text expected when the member kind is missing or is not one of the accepted kinds.
const QString KindMessage = u"회원구분을 입력하세요"_s;
// The exact message expected when a postal lookup finds no rows.
const QString NoRows = u"자료가 없습니다."_s;

// The tables that repeat a member's name.
const QStringList NameTables { u"Inout"_s, u"Inout3"_s, u"Raca"_s, u"Raca1"_s, u"RacaUsed"_s, u"Registry"_s,
    u"Visit"_s };

// A resident number with a valid check digit: yymmdd-S + five digits + check.
QString validJuno(const QString& yymmdd, QChar sexDigit, const QString& five = u"23456"_s)
{
    // The twelve digits that the check digit covers, without the dash.
    const QString all = yymmdd + sexDigit + five;
    // Worked example for 800101, sex 1 and 23456: the weighted sum is 16+0+0+5+0+7+8+18+6+12+20+30
    // = 122. 122 % 11 = 1, and (11 − 1) % 10 = 0, which gives 800101-1234560.
    static const int weights[12] = { 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5 };
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (all.at(i).unicode() - '0') * weights[i];
    // With six date digits and the default five, the result is 14 characters, which is the box's
    // maximum.
    return yymmdd + u'-' + sexDigit + five + QString::number((11 - sum % 11) % 10);
}

// Acts on the active modal window once it is a T (null after the tries).
template <typename T> void onDialog(std::function<void(T*)> act, int tries = 100)
{
    // Checks from the event loop, first at once and then every 10 ms, each retry with one try
    // fewer. When the tries run out, act gets null, so a window that never appears becomes a
    // failed QVERIFY(w). With the default 100 tries that is about a second.
    QTimer::singleShot(0, [act, tries] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(d);
        else if (tries <= 0)
            act(nullptr);
        else
            QTimer::singleShot(10, [act, tries] { onDialog<T>(act, tries - 1); });
    });
}

// Today's date in the text form the program stores, compared against FirstDate and LastDate.
QString today()
{
    return DateText(QDate::currentDate());
}

} // namespace

// Each slot runs between init and cleanup, so no window, dataset or prompter carries over from one
// test to the next.
class TestGoInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newMemberNumberAndDefaults_data();
    void newMemberNumberAndDefaults();
    void newMemberByNumber();
    void cancelLeavesNoRow_data();
    void cancelLeavesNoRow();
    void memberKindRequired_data();
    void memberKindRequired();
    void openingState();
    void confirmStoresFieldsAndNames_data();
    void confirmStoresFieldsAndNames();
    void periodDatesKeepOpenMark();
    void untouchedMemoKept_data();
    void untouchedMemoKept();
    void databaseErrorKeepsWindow();
    void otherDeskChangedMember_data();
    void otherDeskChangedMember();
    void junoDash();
    void junoExit_data();
    void junoExit();
    void calendarPick_data();
    void calendarPick();
    void keys();
    void workPostBoxKeys();
    void postalLookup_data();
    void postalLookup();
    void numberChangeDuringNewMember();
    void numberChangeOfAnotherMember_data();
    void numberChangeOfAnotherMember();
    void restrictedLevel_data();
    void restrictedLevel();
    void restrictedDatesTypedInto();
    void lunarBirthDay_data();
    void lunarBirthDay();
    void enterFromEmailMovesOn();
    void newMemberByUnsafeNumber();
    void newMemberNumberTakenElsewhere_data();
    void newMemberNumberTakenElsewhere();

private:
    void setReadEnd(int width);
    void addMember(const QString& gono, const QString& name, const QVariantMap& fields = {});
    QSqlRecord member(const QString& gono) const;
    int memberCount() const;
    // A shown, active entry window on the member (edit state).
    std::unique_ptr<TFrmGoInput> openWindow(const QString& gono);

    // m_dm is built on m_program's database, so it must be destroyed first, which cleanup does.
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// The application state is reset and the level set to unrestricted, so that only the restriction
// tests turn restrictions on. The prompter is installed before any window can ask anything.
void TestGoInput::init()
{
    App::Reset();
    App::CurrentLevel = u"제한없음"_s;
    m_program = std::make_unique<TestProgram>();
    m_dm = std::make_unique<TDm>(m_program->db);
    m_prompter = std::make_unique<ScriptedPrompter>();
    setPrompter(m_prompter.get());
}

// Undoes init in reverse: the prompter is uninstalled before it is destroyed, and the datasets go
// before the database they use.
void TestGoInput::cleanup()
{
    setPrompter(nullptr);
    m_prompter.reset();
    m_dm.reset();
    m_program.reset();
    App::Reset();
}

// DbSetUp holds one settings row: it is appended the first time and edited after that. ReadEnd is
// the width new member numbers are zero-padded to (4 → "0001", 0 → no padding).
void TestGoInput::setReadEnd(int width)
{
    Dataset* s = Dm->DbSetUp;
    if (s->isEmpty())
        s->append();
    else
        s->edit();
    s->setValue(u"ReadEnd"_s, width);
    s->post();
}

// Adds a member through the dataset as a 기간회원. The extra fields are set after the defaults, so
// they can override Gubun or Name too.
void TestGoInput::addMember(const QString& gono, const QString& name, const QVariantMap& fields)
{
    Dataset* g = Dm->DbGomast;
    g->append();
    g->setValue(u"Gono"_s, gono);
    g->setValue(u"Name"_s, name);
    g->setValue(u"Gubun"_s, u"기간회원"_s);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        g->setValue(it.key(), it.value());
    g->post();
}

// Reads straight from the table rather than through the datasets, so tests see what was really
// stored. An empty record means there is no such member.
QSqlRecord TestGoInput::member(const QString& gono) const
{
    QSqlQuery q = m_program->db.exec(u"SELECT * FROM GoMast WHERE Gono = ?"_s, { gono });
    return q.next() ? q.record() : QSqlRecord();
}

int TestGoInput::memberCount() const
{
    return m_program->db.scalar(u"SELECT COUNT(*) FROM GoMast"_s).toInt();
}

// Positions DbGomast on the member through the IGono index, since the window shows the dataset's
// current row. Returns null when the number is not found or the window never becomes active, and
// the callers' QVERIFY(w) turns that into a failure.
std::unique_ptr<TFrmGoInput> TestGoInput::openWindow(const QString& gono)
{
    Dm->DbGomast->setIndexName(u"IGono"_s);
    if (!Dm->DbGomast->findKey({ gono }))
        return nullptr;
    auto w = std::make_unique<TFrmGoInput>();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

// --- New members ----------------------------------------------------------------

void TestGoInput::newMemberNumberAndDefaults_data()
{
    // The next number is one past the highest existing number, not the row count or the last one
    // added: 0003, 0041 and 0007 give 0042. With width 0 the number is not padded, so 9 gives 10.
    QTest::addColumn<int>("readEnd");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty table, width 4") << 4 << QStringList() << u"0001"_s;
    QTest::newRow("after the highest") << 4 << QStringList { u"0003"_s, u"0041"_s, u"0007"_s } << u"0042"_s;
    QTest::newRow("width 0: no padding") << 0 << QStringList { u"9"_s } << u"10"_s;
}

void TestGoInput::newMemberNumberAndDefaults()
{
    QFETCH(int, readEnd);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    setReadEnd(readEnd);
    for (const QString& g : existing)
        addMember(g, u"기존"_s);

    QString shownGono, shownKind, shownName, shownStart;
    // The window's contents are captured while it is open, then F9 from the name box confirms it.
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        shownGono = w->edtGono->text();
        shownKind = w->cbGubun->currentText();
        shownName = w->edtName->text();
        shownStart = w->dtStartDate->dateText();
        QTest::keyClick(w->edtName, Qt::Key_F9);
    });
    // The name passed in is already filled into the window's name box.
    QVERIFY(NewMemberByName(nullptr, u"홍길동"_s));
    QCOMPARE(shownGono, expected);
    QCOMPARE(shownKind, u"기간회원"_s);
    QCOMPARE(shownName, u"홍길동"_s);
    QCOMPARE(shownStart, QString()); // " " shows as an empty box

    // A new member is stored with Status "F", and its counts and amounts are zero, not null. First
    // and last dates are today, the period dates are a blank " ", and the mailing fields default
    // to 자택 and 발송함. Birth day and resident number stay empty.
    const QSqlRecord r = member(expected);
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value(u"Name"_s).toString(), u"홍길동"_s);
    QCOMPARE(r.value(u"Gubun"_s).toString(), u"기간회원"_s);
    QCOMPARE(r.value(u"Status"_s).toString(), u"F"_s);
    for (const QString& f :
        { u"Incount"_s, u"Outcount"_s, u"Jancount"_s, u"OutPay"_s, u"BonusJanPay"_s, u"MiPay"_s, u"Nai"_s }) {
        QVERIFY2(!r.value(f).isNull(), qPrintable(f));
        QCOMPARE(r.value(f).toDouble(), 0.0);
    }
    QCOMPARE(r.value(u"FirstDate"_s).toString(), today());
    QCOMPARE(r.value(u"LastDate"_s).toString(), today());
    QCOMPARE(r.value(u"StartDate"_s).toString(), u" "_s);
    QCOMPARE(r.value(u"EndDate"_s).toString(), u" "_s);
    QCOMPARE(r.value(u"Dmto"_s).toString(), u"자택"_s);
    QCOMPARE(r.value(u"Dmyn"_s).toString(), u"발송함"_s);
    QCOMPARE(r.value(u"BirthDay"_s).toString(), QString());
    QCOMPARE(r.value(u"Juno"_s).toString(), QString());
    QCOMPARE(memberCount(), existing.size() + 1);
    // No message box was expected, and none was shown.
    QVERIFY(m_prompter->allUsed());
}

// The number passed in is shown as given, with an empty name box. Confirming stores the member
// under that number with the usual defaults.
void TestGoInput::newMemberByNumber()
{
    setReadEnd(4);
    addMember(u"0001"_s, u"기존"_s);
    QString shownGono, shownName;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        shownGono = w->edtGono->text();
        shownName = w->edtName->text();
        w->edtName->setText(u"카드회원"_s);
        w->btnOk->click();
    });
    QVERIFY(NewMemberByNumber(nullptr, u"0777"_s));
    QCOMPARE(shownGono, u"0777"_s);
    QCOMPARE(shownName, QString());
    QCOMPARE(member(u"0777"_s).value(u"Name"_s).toString(), u"카드회원"_s);
    QCOMPARE(member(u"0777"_s).value(u"Dmyn"_s).toString(), u"발송함"_s);
}

// Another desk stores a member under the number this form shows before "확인":
// a number the program gave out moves on to the next free one; a number read
// from a card or typed is not stored twice.
void TestGoInput::newMemberNumberTakenElsewhere_data()
{
    // false: the program picks the number for a member entered by name. true: the number is given,
    // as from a card.
    QTest::addColumn<bool>("byNumber");
    QTest::newRow("number given out") << false;
    QTest::newRow("card number") << true;
}

void TestGoInput::newMemberNumberTakenElsewhere()
{
    QFETCH(bool, byNumber);
    setReadEnd(4);
    addMember(u"0001"_s, u"기존"_s);
    // A second connection on the same database spec plays the part of the other desk.
    Database otherDesk(u"other-desk"_s);
    otherDesk.open(m_program->db.spec());
    QString shownGono;
    bool stayed = false;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        shownGono = w->edtGono->text();
        w->edtName->setText(u"이쪽회원"_s);
        // The other desk inserts the very number this window shows, before OK is pressed.
        otherDesk.exec(u"INSERT INTO GoMast (Gono, Name, Gubun) VALUES (?, '다른자리', '기간회원')"_s, { shownGono });
        // One Ok answer is queued for the message that follows the clash.
        m_prompter->expect(Answer::Ok);
        w->btnOk->click();
        // stayed is true when OK did not close the window. The window is then cancelled so that
        // the entry point returns.
        stayed = w->isVisible() && w->result() != QDialog::Accepted;
        if (stayed)
            w->btnCancel->click();
    });
    const bool stored = byNumber ? NewMemberByNumber(nullptr, u"0777"_s) : NewMemberByName(nullptr, u"신규"_s);
    // For a program-given number 0001 exists already, so the window shows 0002.
    QCOMPARE(shownGono, byNumber ? u"0777"_s : u"0002"_s);
    // The other desk's row is never overwritten.
    QCOMPARE(member(shownGono).value(u"Name"_s).toString(), u"다른자리"_s);
    QCOMPARE(m_prompter->shown().size(), 1);
    // A given number that clashes is refused: the window stays, nothing is stored, and the message
    // names 0777. The rows left are 0001 and the other desk's 0777.
    if (byNumber) {
        QVERIFY(stayed);
        QVERIFY(!stored);
        QCOMPARE(memberCount(), 2);
        QVERIFY(m_prompter->shown().at(0).text.contains(u"0777"_s));
    } else {
        // A program-given number moves on to the next free one, 0003, is stored there and is named
        // in the message. The rows are then 0001, 0002 and 0003.
        QVERIFY(stored);
        QCOMPARE(memberCount(), 3);
        QCOMPARE(member(u"0003"_s).value(u"Name"_s).toString(), u"이쪽회원"_s);
        QVERIFY(m_prompter->shown().at(0).text.contains(u"0003"_s));
    }
    // Either way the dataset is left browsing, not part-way through an insert.
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Browse);
}

void TestGoInput::cancelLeavesNoRow_data()
{
    QTest::addColumn<QString>("how");
    // Four ways to leave: Esc in a one-line box, Esc in the memo, the cancel button, and closing
    // the window.
    QTest::newRow("Esc in a box") << u"esc"_s;
    QTest::newRow("Esc in the memo") << u"escMemo"_s;
    QTest::newRow("cancel button") << u"button"_s;
    QTest::newRow("close box") << u"close"_s;
}

void TestGoInput::cancelLeavesNoRow()
{
    QFETCH(QString, how);
    setReadEnd(4);
    onDialog<TFrmGoInput>([how](TFrmGoInput* w) {
        QVERIFY(w);
        // A field is typed first, so the cancel has something to throw away.
        w->edtTel1->setText(u"02-123-4567"_s);
        if (how == u"esc"_s)
            QTest::keyClick(w->edtTel1, Qt::Key_Escape);
        else if (how == u"escMemo"_s)
            QTest::keyClick(w->mmMemo, Qt::Key_Escape);
        else if (how == u"button"_s)
            w->btnCancel->click();
        else
            w->close();
    });
    // Every way returns false and leaves no row and no question asked.
    QVERIFY(!NewMemberByName(nullptr, u"취소회원"_s));
    QCOMPARE(memberCount(), 0);
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Browse);
    QVERIFY(m_prompter->allUsed());
}

void TestGoInput::memberKindRequired_data()
{
    QTest::addColumn<QString>("kind");
    // Only an exact accepted kind passes. An empty kind, an unknown one, and a correct kind with a
    // trailing space are refused.
    QTest::newRow("empty") << QString();
    QTest::newRow("not one of the three") << u"회원"_s;
    QTest::newRow("kind with a space") << u"기간회원 "_s;
}

void TestGoInput::memberKindRequired()
{
    QFETCH(QString, kind);
    setReadEnd(4);
    bool stillOpen = false;
    int rowsMeanwhile = -1;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        w->cbGubun->setEditText(kind);
        m_prompter->expect(Answer::Ok);
        // F9 tries to confirm. The kind check refuses it before anything is written, so no row
        // exists yet, the dataset stays in Insert and the window stays open.
        QTest::keyClick(w->edtName, Qt::Key_F9);
        stillOpen = w->isVisible();
        rowsMeanwhile = memberCount();
        QCOMPARE(Dm->DbGomast->state(), Dataset::State::Insert);
        w->btnCancel->click();
    });
    QVERIFY(!NewMemberByName(nullptr, u"구분없음"_s));
    QVERIFY(stillOpen);
    QCOMPARE(rowsMeanwhile, 0);
    QCOMPARE(memberCount(), 0);
    QCOMPARE(m_prompter->shown().size(), 1);
    // Exactly one message, and it is the kind message.
    QCOMPARE(m_prompter->shown().at(0).text, KindMessage);
}

// --- Opening and confirming -------------------------------------------------------

void TestGoInput::openingState()
{
    // Three staff names inserted in the order 박, 김, 이. The list's item 0 is 박코치 and item 2 is 이코치,
    // so it follows the inserted order, not name order.
    for (const QString& t : { u"박코치"_s, u"김코치"_s, u"이코치"_s }) {
        Dm->DbDamdang->append();
        Dm->DbDamdang->setValue(u"DamdangName"_s, t);
        Dm->DbDamdang->post();
    }
    // OutPay is stored as a number and RacaNo as text. The dates and flags are the values checked
    // below.
    addMember(u"0001"_s, u"회원"_s,
        { { u"BirthDay"_s, u"1980-03-15"_s }, { u"StartDate"_s, u"2024-01-01"_s },
            { u"EndDate"_s, u"2024-06-30"_s }, { u"ExpireDate"_s, u"2024-12-31"_s }, { u"bEm"_s, u"음"_s },
            { u"yBirthDay"_s, u"2000-01-01"_s }, { u"OutPay"_s, 1234567.0 }, { u"RacaNo"_s, u"12"_s } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u"회원 [등록 / 수정]"_s);
    // Four tabs in this order. The window opens on the first tab with the focus in the kind box.
    QCOMPARE(w->pgMain->count(), 4);
    QCOMPARE(w->pgMain->tabText(0), u"신 상"_s);
    QCOMPARE(w->pgMain->tabText(1), u"직 장"_s);
    QCOMPARE(w->pgMain->tabText(2), u"거래/담당"_s);
    QCOMPARE(w->pgMain->tabText(3), u"라커/취미"_s);
    QCOMPARE(w->pgMain->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), w->cbGubun);
    QCOMPARE(w->cbGubun->currentText(), u"기간회원"_s);
    QCOMPARE(w->cbDamdangName->count(), 3);
    QCOMPARE(w->cbDamdangName->itemText(0), u"박코치"_s);
    QCOMPARE(w->cbDamdangName->itemText(2), u"이코치"_s);
    QCOMPARE(w->dtBirthDay->dateText(), u"1980-03-15"_s);
    QCOMPARE(w->dtStartDate->dateText(), u"2024-01-01"_s);
    QCOMPARE(w->dtEndDate->dateText(), u"2024-06-30"_s);
    QCOMPARE(w->dtExpireDate->dateText(), u"2024-12-31"_s);
    QCOMPARE(w->edtRacaNo->text(), u"12"_s);
    // The member number and locker number cannot be typed into here.
    QVERIFY(w->edtGono->isReadOnly());
    QVERIFY(w->edtRacaNo->isReadOnly());
    // While not being edited, an amount shows with thousands separators.
    QCOMPARE(w->edtOutPay->text(), u"1,234,567"_s);
    // Loading the calendar flag is no pick: this year's birthday stays.
    QCOMPARE(w->cbBEm->currentText(), u"음"_s);
    // This year's birthday is shown as stored, not recalculated on opening.
    QCOMPARE(w->edtYBirthDay->text(), u"2000-01-01"_s);
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Edit);
    QCOMPARE(w->lblPostHint->text(), u"<- 읍면동을 입력한후 엔터하세요"_s);
    // 14 holds six digits, the dash and seven digits.
    QCOMPARE(w->edtJuno->maxLength(), 14);
    // Thousands separators go while the number is typed.
    w->pgMain->setCurrentIndex(2);
    w->edtOutPay->setFocus();
    QCOMPARE(w->edtOutPay->text(), u"1234567"_s);
    // Rejecting cancels the edit, and the dataset goes back to Browse.
    w->reject();
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Browse);
}

void TestGoInput::confirmStoresFieldsAndNames_data()
{
    QTest::addColumn<QString>("newName"); // empty: the name is left as it is
    QTest::newRow("renamed") << u"김새이름"_s;
    QTest::newRow("name unchanged") << QString();
}

void TestGoInput::confirmStoresFieldsAndNames()
{
    QFETCH(QString, newName);
    Dm->DbDamdang->append();
    Dm->DbDamdang->setValue(u"DamdangName"_s, u"박코치"_s);
    Dm->DbDamdang->post();
    addMember(u"0007"_s, u"김옛이름"_s, { { u"OutPay"_s, 2500.5 } });
    addMember(u"0008"_s, u"이웃"_s);
    // Detail rows carrying a stale name, and another member's rows.
    for (const QString& t : NameTables) {
        m_program->db.exec(
            u"INSERT INTO %1 (Gono, Name) VALUES (?, ?)"_s.arg(t), { u"0007"_s, u"낡은이름"_s });
        m_program->db.exec(u"INSERT INTO %1 (Gono, Name) VALUES (?, ?)"_s.arg(t), { u"0008"_s, u"이웃"_s });
    }
    // EditCurrentMember works on the current row, so the dataset is positioned on 0007 first.
    Dm->DbGomast->setIndexName(u"IGono"_s);
    QVERIFY(Dm->DbGomast->findKey({ u"0007"_s }));

    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        if (!newName.isEmpty())
            w->edtName->setText(newName);
        w->cbGubun->setEditText(u"쿠폰회원"_s);
        w->edtTel1->setText(u"02-555-1234"_s);
        w->edtJuno->setText(validJuno(u"850704"_s, u'2'));
        w->dtBirthDay->setDateText(u"1985-07-04"_s);
        w->cbBEm->setCurrentIndex(w->cbBEm->findText(u"양"_s));
        w->edtPost1->setText(u"06236"_s);
        w->edtJuso11->setText(u"서울특별시 강남구 역삼동"_s);
        w->edtCompany->setText(u"비고런트"_s);
        // Typed with a separator and stored as 12000.
        w->edtMiPay->setText(u"12,000"_s);
        w->edtJancount->setText(u"7"_s);
        w->dtStartDate->setDateText(u"2024-02-01"_s);
        w->dtEndDate->setDateText(u"2024-07-31"_s);
        w->dtExpireDate->setDateText(u"2024-12-31"_s);
        w->cbDmto->setCurrentIndex(w->cbDmto->findText(u"직장"_s));
        // Index 0 is the only staff name, 박코치.
        w->cbDamdangName->setCurrentIndex(0);
        w->mmMemo->setPlainText(u"첫 줄\n둘째 줄"_s);
        w->btnOk->click();
    });
    QVERIFY(EditCurrentMember(nullptr));
    QVERIFY(m_prompter->allUsed());

    // When the name box is left alone, the stored name stays 김옛이름.
    const QString name = newName.isEmpty() ? u"김옛이름"_s : newName;
    const QSqlRecord r = member(u"0007"_s);
    QCOMPARE(r.value(u"Name"_s).toString(), name);
    QCOMPARE(r.value(u"Gubun"_s).toString(), u"쿠폰회원"_s);
    QCOMPARE(r.value(u"Tel1"_s).toString(), u"02-555-1234"_s);
    QCOMPARE(r.value(u"Juno"_s).toString(), validJuno(u"850704"_s, u'2'));
    QCOMPARE(r.value(u"bEm"_s).toString(), u"양"_s);
    QCOMPARE(r.value(u"Post1"_s).toString(), u"06236"_s);
    QCOMPARE(r.value(u"Juso11"_s).toString(), u"서울특별시 강남구 역삼동"_s);
    QCOMPARE(r.value(u"Company"_s).toString(), u"비고런트"_s);
    QCOMPARE(r.value(u"MiPay"_s).toDouble(), 12000.0);
    QCOMPARE(r.value(u"OutPay"_s).toDouble(), 2500.5); // shown rounded, not touched
    QCOMPARE(r.value(u"Jancount"_s).toDouble(), 7.0);
    QCOMPARE(r.value(u"BirthDay"_s).toString(), u"1985-07-04"_s);
    QCOMPARE(r.value(u"StartDate"_s).toString(), u"2024-02-01"_s);
    QCOMPARE(r.value(u"EndDate"_s).toString(), u"2024-07-31"_s);
    QCOMPARE(r.value(u"ExpireDate"_s).toString(), u"2024-12-31"_s);
    QCOMPARE(r.value(u"Dmto"_s).toString(), u"직장"_s);
    QCOMPARE(r.value(u"DamdangName"_s).toString(), u"박코치"_s);
    QCOMPARE(r.value(u"Memo"_s).toString(), u"첫 줄\n둘째 줄"_s);
    // Every name table's row for 0007 takes the member's current name, even when the name was not
    // changed, which replaces the stale 낡은이름. 0008's rows and member row are left alone.
    for (const QString& t : NameTables) {
        QCOMPARE(
            m_program->db.scalar(u"SELECT Name FROM %1 WHERE Gono = ?"_s.arg(t), { u"0007"_s }).toString(),
            name);
        QCOMPARE(
            m_program->db.scalar(u"SELECT Name FROM %1 WHERE Gono = ?"_s.arg(t), { u"0008"_s }).toString(),
            u"이웃"_s);
    }
    QCOMPARE(member(u"0008"_s).value(u"Name"_s).toString(), u"이웃"_s);
}

void TestGoInput::periodDatesKeepOpenMark()
{
    // StartDate is already blank (" "). The other three hold dates that are cleared below.
    addMember(u"0001"_s, u"기간"_s,
        { { u"StartDate"_s, u" "_s }, { u"EndDate"_s, u"2024-06-30"_s }, { u"BirthDay"_s, u"1990-01-02"_s },
            { u"ExpireDate"_s, u"2024-05-05"_s } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    QVERIFY(w->dtStartDate->isEmpty());
    w->dtEndDate->clear(); // a cleared period date is open again: " "
    w->dtBirthDay->clear();
    w->dtExpireDate->clear();
    // OK with all four date boxes empty.
    w->btnOk->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    const QSqlRecord r = member(u"0001"_s);
    // Cleared period dates are stored as a single space. Cleared birth and expiry dates are stored
    // as empty text.
    QCOMPARE(r.value(u"StartDate"_s).toString(), u" "_s);
    QCOMPARE(r.value(u"EndDate"_s).toString(), u" "_s);
    QCOMPARE(r.value(u"BirthDay"_s).toString(), QString());
    QCOMPARE(r.value(u"ExpireDate"_s).toString(), QString());
}

void TestGoInput::untouchedMemoKept_data()
{
    // A QVariant column, so the stored memo can be null as well as text.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed"); // appended to the memo; empty: untouched
    QTest::addColumn<QVariant>("expected");

    // A memo with \r\n is kept exactly when untouched, a null memo stays null rather than becoming
    // empty, and typing stores the new text.
    QTest::newRow("Windows line breaks")
        << QVariant(u"첫 줄\r\n둘째 줄"_s) << QString() << QVariant(u"첫 줄\r\n둘째 줄"_s);
    QTest::newRow("no memo") << QVariant() << QString() << QVariant();
    QTest::newRow("typed") << QVariant(u"첫 줄"_s) << u"!"_s << QVariant(u"첫 줄!"_s);
}

void TestGoInput::untouchedMemoKept()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);
    addMember(u"0001"_s, u"메모"_s);
    // Written with SQL rather than through the dataset, so the exact stored form, including \r\n
    // and null, is under the test's control.
    m_program->db.exec(u"UPDATE GoMast SET Memo = ? WHERE Gono = '0001'"_s, { stored });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    if (!typed.isEmpty()) {
        // The memo sits on the fourth tab, which must be current before it can take focus and
        // keys.
        w->pgMain->setCurrentIndex(3);
        w->mmMemo->setFocus();
        // Moving the caret to the end makes the typed text an addition to the memo.
        w->mmMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->mmMemo, typed);
    }
    w->btnOk->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    const QVariant memo = member(u"0001"_s).value(u"Memo"_s);
    // Null and text are compared separately, because a null and an empty string both give an empty
    // toString.
    QCOMPARE(memo.isNull(), expected.isNull());
    QCOMPARE(memo.toString(), expected.toString());
}

void TestGoInput::databaseErrorKeepsWindow()
{
    addMember(u"0001"_s, u"오류"_s);
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    // "12x" is not a number, so storing Incount fails.
    w->edtIncount->setText(u"12x"_s);
    w->edtTel1->setText(u"010-1"_s);
    m_prompter->expect(Answer::Ok);
    // F9 from another box tries to store. It fails with one error message that names the bad
    // value, and the window stays open with the dataset still in Edit.
    QTest::keyClick(w->edtTel1, Qt::Key_F9);
    QVERIFY(w->isVisible());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Error);
    QVERIFY(m_prompter->shown().at(0).text.contains(u"12x"_s));
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Edit);
    // Corrected, the same window stores it.
    w->edtIncount->setText(u"12"_s);
    // The second F9 stores both the corrected count and the phone typed before the failure.
    QTest::keyClick(w->edtTel1, Qt::Key_F9);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(member(u"0001"_s).value(u"Incount"_s).toDouble(), 12.0);
    QCOMPARE(member(u"0001"_s).value(u"Tel1"_s).toString(), u"010-1"_s);
}

// --- Resident number and birthday --------------------------------------------------

void TestGoInput::junoDash()
{
    addMember(u"0001"_s, u"주민"_s);
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    QLineEdit* e = w->edtJuno;
    e->setFocus();
    // Five digits stay as typed. The sixth adds the dash and puts the caret after it, at 7.
    QTest::keyClicks(e, u"80010"_s);
    QCOMPARE(e->text(), u"80010"_s);
    QTest::keyClick(e, Qt::Key_1);
    QCOMPARE(e->text(), u"800101-"_s);
    QCOMPARE(e->cursorPosition(), 7);
    // Erasing the dash brings it back at once.
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), u"800101-"_s);
    // Ten more digits fill only up to 14 characters: 800101-1234567.
    QTest::keyClicks(e, u"1234567890"_s);
    QCOMPARE(e->text(), u"800101-1234567"_s); // 14 characters at most
    // Shorter than six: the caret goes back to the end.
    e->setText(u"8001"_s);
    e->setCursorPosition(0);
    // A digit typed at position 0 goes in front (8001 → 98001), and the caret then jumps to the
    // end, 5.
    QTest::keyClick(e, Qt::Key_9);
    QCOMPARE(e->text(), u"98001"_s);
    QCOMPARE(e->cursorPosition(), 5);
    w->reject();
}

void TestGoInput::junoExit_data()
{
    QTest::addColumn<QString>("juno");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<int>("birthYear");

    // Sex digit 1 gives 남 and a 1900s year. Digit 4 gives 여 and a 2000s year.
    QTest::newRow("man, 1900s") << validJuno(u"800101"_s, u'1') << true << u"남"_s << u"1980-01-01"_s << 1980;
    QTest::newRow("woman, 2000s") << validJuno(u"050317"_s, u'4') << true << u"여"_s << u"2005-03-17"_s
                                  << 2005;
    // Only the check digit is changed, by one: 800101-1234560 becomes 800101-1234561.
    QString wrongCheck = validJuno(u"800101"_s, u'1');
    wrongCheck[13] = QChar(u'0' + ((wrongCheck.at(13).unicode() - u'0' + 1) % 10));
    QTest::newRow("wrong check digit") << wrongCheck << false << QString() << QString() << 0;
    // Sex digit 5 is refused even with a matching check digit.
    QTest::newRow("sex digit 5") << validJuno(u"800101"_s, u'5') << false << QString() << QString() << 0;
    // The same digits without the dash are refused.
    QTest::newRow("13 digits without the dash") << u"8001011234567"_s << false << QString() << QString() << 0;
}

void TestGoInput::junoExit()
{
    QFETCH(QString, juno);
    QFETCH(bool, valid);
    QFETCH(QString, sex);
    QFETCH(QString, birth);
    QFETCH(int, birthYear);
    // Nai 3 shows whether an invalid number leaves the age as it was.
    addMember(u"0001"_s, u"주민"_s, { { u"Nai"_s, 3 } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    w->edtJuno->setFocus();
    w->edtJuno->setText(juno);
    QTest::keyClick(w->edtJuno, Qt::Key_Return); // leaves the box
    if (valid) {
        QCOMPARE(w->cbSex->currentText(), sex);
        QCOMPARE(w->dtBirthDay->dateText(), birth);
        // The age counts the birth year as one: a 1980 birth gives the current year − 1980 + 1.
        QCOMPARE(w->edtNai->text(), QString::number(QDate::currentDate().year() - birthYear + 1));
        // A valid number fills sex and birth date, and the focus then skips those two boxes to
        // cbBEm. QTRY waits because the focus may move after the key event returns.
        QTRY_COMPARE(QApplication::focusWidget(), w->cbBEm);
    } else {
        // Nothing is derived: no sex chosen, no birth date, and the age unchanged.
        QCOMPARE(w->cbSex->currentIndex(), -1);
        QVERIFY(w->dtBirthDay->isEmpty());
        QCOMPARE(w->edtNai->text(), u"3"_s);
        // The wait lets a delayed focus move happen before the check.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), w->cbSex); // the next box
    }
    // No message either way: an invalid number is passed over silently.
    QVERIFY(m_prompter->shown().isEmpty());
    w->reject();
}

void TestGoInput::calendarPick_data()
{
    QTest::addColumn<QString>("birth"); // empty: no birth date
    QTest::addColumn<int>("downs"); // Down presses from no choice: 1 "양", 2 "음"
    QTest::addColumn<bool>("derives");

    // Both solar and lunar picks derive this year's birthday, including 29 February and the
    // twelfth lunar month. Without a birth date nothing is derived.
    QTest::newRow("solar") << u"1980-03-15"_s << 1 << true;
    QTest::newRow("solar 29 February") << u"1984-02-29"_s << 1 << true;
    QTest::newRow("lunar") << u"1975-08-15"_s << 2 << true;
    QTest::newRow("lunar, twelfth month") << u"1970-12-25"_s << 2 << true;
    QTest::newRow("no birth date") << QString() << 2 << false;
}

void TestGoInput::calendarPick()
{
    QFETCH(QString, birth);
    QFETCH(int, downs);
    QFETCH(bool, derives);
    addMember(
        u"0001"_s, u"생일"_s, { { u"BirthDay"_s, birth }, { u"yBirthDay"_s, u"old"_s }, { u"Nai"_s, 1 } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    w->cbBEm->setFocus();
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(w->cbBEm, Qt::Key_Down);
    const QString flag = downs == 1 ? u"양"_s : u"음"_s;
    QCOMPARE(w->cbBEm->currentText(), flag);
    QCOMPARE(QApplication::focusWidget(), w->cbBEm); // arrows keep their list meaning
    if (derives) {
        const QDate now = QDate::currentDate();
        const QString year = QString::number(now.year());
        const YBirthDayResult expected = CalcYBirthDay(birth, flag, now);
        // A solar birthday is this year plus the stored month and day. 1980-03-15 gives
        // YYYY-03-15, and 1984-02-29 gives YYYY-02-29 in any year.
        if (flag == u"양"_s)
            QCOMPARE(w->edtYBirthDay->text(), year + birth.mid(4));
        // For both flags the box must agree with CalcYBirthDay for today.
        QCOMPARE(w->edtYBirthDay->text(), expected.yBirthDay);
        QVERIFY(w->edtYBirthDay->text().startsWith(year)); // also the twelfth lunar month
        // The pick also recalculates the age from the birth year.
        QCOMPARE(w->edtNai->text(), QString::number(now.year() - birth.left(4).toInt() + 1));
    } else {
        // Without a birth date the pick keeps the old text and age.
        QCOMPARE(w->edtYBirthDay->text(), u"old"_s);
        QCOMPARE(w->edtNai->text(), u"1"_s);
    }
    w->reject();
}

// --- Keys -------------------------------------------------------------------------

void TestGoInput::keys()
{
    // Stored as 남, so one Down turns it to 여 and one Up turns it back.
    addMember(u"0001"_s, u"키"_s, { { u"Sex"_s, u"남"_s } });
    {
        auto w = openWindow(u"0001"_s);
        QVERIFY(w);
        // Single-line boxes: Enter and Down move on, Up moves back.
        w->edtName->setFocus();
        QTest::keyClick(w->edtName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->edtNameEng);
        QTest::keyClick(w->edtNameEng, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w->edtTel1);
        QTest::keyClick(w->edtTel1, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w->edtNameEng);
        // List boxes: arrows choose, Enter moves on.
        w->cbSex->setFocus();
        QTest::keyClick(w->cbSex, Qt::Key_Down);
        QCOMPARE(w->cbSex->currentText(), u"여"_s);
        QCOMPARE(QApplication::focusWidget(), w->cbSex);
        QTest::keyClick(w->cbSex, Qt::Key_Up);
        QCOMPARE(w->cbSex->currentText(), u"남"_s);
        QTest::keyClick(w->cbSex, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->dtBirthDay);
        // Date boxes move like single-line boxes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w->cbBEm);
        // The home postal box: an empty box moves on with Enter, arrows move.
        w->edtPost1->setFocus();
        QTest::keyClick(w->edtPost1, Qt::Key_Up);
        // Up from the home postal box goes back to the age box.
        QCOMPARE(QApplication::focusWidget(), w->edtNai);
        // The memo: Enter is a line break, arrows move the caret.
        w->pgMain->setCurrentIndex(3);
        w->mmMemo->setFocus();
        QTest::keyClicks(w->mmMemo, u"a"_s);
        QTest::keyClick(w->mmMemo, Qt::Key_Return);
        QTest::keyClicks(w->mmMemo, u"b"_s);
        QTest::keyClick(w->mmMemo, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w->mmMemo);
        QCOMPARE(w->mmMemo->toPlainText(), u"a\nb"_s);
        // Up only moved the caret to the first line, and the focus stayed in the memo.
        QCOMPARE(w->mmMemo->textCursor().blockNumber(), 0);
        // F9 in the memo confirms.
        QTest::keyClick(w->mmMemo, Qt::Key_F9);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY(!w->isVisible());
    }
    // The memo is stored with the \n as typed. Sex is unchanged because Up undid the Down.
    QCOMPARE(member(u"0001"_s).value(u"Memo"_s).toString(), u"a\nb"_s);
    QCOMPARE(member(u"0001"_s).value(u"Sex"_s).toString(), u"남"_s);
    {
        // Esc in a list box cancels.
        auto w = openWindow(u"0001"_s);
        QVERIFY(w);
        w->edtName->setText(u"바뀜"_s);
        w->cbDmto->setFocus();
        QTest::keyClick(w->cbDmto, Qt::Key_Escape);
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QVERIFY(!w->isVisible());
    }
    // The rename typed before Esc was not stored.
    QCOMPARE(member(u"0001"_s).value(u"Name"_s).toString(), u"키"_s);
}

void TestGoInput::workPostBoxKeys()
{
    addMember(u"0001"_s, u"직장"_s);
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    w->pgMain->setCurrentIndex(1);
    w->edtPost2->setFocus();
    // With "12" in the box, Up, Down, F9 and Esc all do nothing here: no focus move, no confirm,
    // no cancel, and the text stays.
    QTest::keyClicks(w->edtPost2, u"12"_s);
    for (Qt::Key k : { Qt::Key_Up, Qt::Key_Down, Qt::Key_F9, Qt::Key_Escape }) {
        QTest::keyClick(w->edtPost2, k);
        QCOMPARE(QApplication::focusWidget(), w->edtPost2);
        QVERIFY(w->isVisible());
    }
    QCOMPARE(w->edtPost2->text(), u"12"_s);
    // A code already there: Enter moves on.
    QTest::keyClick(w->edtPost2, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->edtJuso21);
    // No lookup runs and no message is shown, because the text starts with a digit.
    QVERIFY(m_prompter->shown().isEmpty());
    w->reject();
}

// --- Postal-code lookup -----------------------------------------------------------

void TestGoInput::postalLookup_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pick"); // row picked in the picker; -1 none shown, -2 cancelled
    QTest::addColumn<bool>("noRows");

    // Both Zipcode rows match 역삼 and 삼 in their Dong. 없는동 and % match nothing, so % is not a
    // wildcard here. Text starting with a digit, or an empty box, moves on without a lookup.
    QTest::newRow("home: pick the second row") << 1 << u"역삼"_s << 1 << false;
    QTest::newRow("home: no match") << 1 << u"없는동"_s << -1 << true;
    QTest::newRow("home: picker cancelled") << 1 << u"역삼"_s << -2 << false;
    QTest::newRow("home: leading digit moves on") << 1 << u"1동"_s << -1 << false;
    QTest::newRow("home: empty moves on") << 1 << QString() << -1 << false;
    QTest::newRow("work: pick the first row") << 2 << u"삼"_s << 0 << false;
    QTest::newRow("work: no match") << 2 << u"%"_s << -1 << true;
    QTest::newRow("work: leading digit moves on") << 2 << u"06236"_s << -1 << false;
}

void TestGoInput::postalLookup()
{
    QFETCH(int, which);
    QFETCH(QString, typed);
    QFETCH(int, pick);
    QFETCH(bool, noRows);
    const QString insert = u"INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong, Ri, Bunji, iland, abulk) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s;
    // The first row has empty Ri and iland, the second fills both, which shows how the address
    // line is put together.
    m_program->db.exec(insert,
        { u"135080"_s, u"서울"_s, u"강남구"_s, u"역삼1동"_s, QString(), QString(), QString(), u"1~100"_s });
    m_program->db.exec(insert,
        { u"135081"_s, u"서울"_s, u"강남구"_s, u"역삼2동"_s, u"가리"_s, QString(), u"섬"_s, u"101~200"_s });
    // The old first address line shows whether a lookup touched it.
    addMember(u"0001"_s, u"우편"_s, { { u"Juso11"_s, u"옛주소"_s } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    QLineEdit* post = which == 1 ? w->edtPost1 : w->edtPost2;
    QLineEdit* line1 = which == 1 ? w->edtJuso11 : w->edtJuso21;
    QLineEdit* line2 = which == 1 ? w->edtJuso12 : w->edtJuso22;
    w->pgMain->setCurrentIndex(which == 1 ? 0 : 1);
    post->setFocus();
    post->setText(typed);
    const QString line1Before = line1->text();

    bool pickerShown = false;
    // The picker callback is queued only where a picker is expected, and pickerShown proves that
    // it appeared.
    if (pick != -1) {
        onDialog<TFrmPostFind>([&](TFrmPostFind* d) {
            QVERIFY(d);
            pickerShown = true;
            // Both matching rows are offered.
            QCOMPARE(d->PostGrid->rowCount(), 2);
            if (pick >= 0) {
                d->PostGrid->setCurrentCell(pick, 0);
                d->btnOkClick();
            } else {
                d->btnCancelClick();
            }
        });
    }
    // A lookup with no match shows one message, answered Ok.
    if (noRows)
        m_prompter->expect(Answer::Ok);
    QTest::keyClick(post, Qt::Key_Return);
    QVERIFY(m_prompter->allUsed());
    QCOMPARE(pickerShown, pick != -1);

    // After no match the focus stays in the postal box, and the typed text and the old address are
    // kept.
    if (noRows) {
        QCOMPARE(m_prompter->shown().at(0).text, NoRows);
        QCOMPARE(QApplication::focusWidget(), post);
        QCOMPARE(post->text(), typed);
        QCOMPARE(line1->text(), line1Before);
    } else if (pick == -1) {
        QCOMPARE(QApplication::focusWidget(), line1); // the next box
        QCOMPARE(line1->text(), line1Before);
    } else if (pick == -2) {
        QCOMPARE(post->text(), typed);
        QCOMPARE(line1->text(), line1Before);
    } else {
        const QString zip = pick == 0 ? u"135080"_s : u"135081"_s;
        // The address is Sido, Gugun, Dong, Ri and iland joined by single spaces, so the first
        // row's empty Ri and iland leave two trailing spaces. abulk goes to the second line.
        const QString address = pick == 0 ? u"서울 강남구 역삼1동  "_s : u"서울 강남구 역삼2동 가리 섬"_s;
        const QString bulk = pick == 0 ? u"1~100"_s : u"101~200"_s;
        QCOMPARE(post->text(), zip);
        QCOMPARE(line1->text(), address);
        QCOMPARE(line2->text(), bulk);
        QCOMPARE(w->focusWidget(), line2); // the window gets activated again after the picker
        // The caret sits at the end with nothing selected, so typing continues after the filled
        // text.
        QCOMPARE(line2->cursorPosition(), bulk.size());
        QVERIFY(!line2->hasSelectedText());
        // OK stores the picked code and first line in Post1/Juso11 or Post2/Juso21, depending on
        // the box used.
        w->btnOk->click();
        const QSqlRecord r = member(u"0001"_s);
        const QString p = which == 1 ? u"Post1"_s : u"Post2"_s;
        const QString j1 = which == 1 ? u"Juso11"_s : u"Juso21"_s;
        QCOMPARE(r.value(p).toString(), zip);
        QCOMPARE(r.value(j1).toString(), address);
    }
    w->reject();
}

// --- Number change, levels ---------------------------------------------------------

void TestGoInput::numberChangeDuringNewMember()
{
    // 0001 exists, so the new member's window offers 0002.
    setReadEnd(4);
    addMember(u"0001"_s, u"기존"_s);
    QString gonoAfter, telAfter, nameAfter;
    int rowsAfterChange = -1;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        QCOMPARE(w->edtGono->text(), u"0002"_s);
        w->edtName->setText(u"김신규"_s);
        w->edtTel1->setText(u"02-777-8888"_s);
        w->dtBirthDay->setDateText(u"1991-09-09"_s);
        // Queued before the click, because btnGonoEdit opens the number dialog modally and the
        // click returns only after it closes.
        onDialog<TFrmGonoEdit>([](TFrmGonoEdit* d) {
            QVERIFY(d);
            QCOMPARE(d->edtOldGono->text(), u"0002"_s);
            d->edtNewGono->setText(u"0500"_s);
            d->btnOk->click();
        });
        // After the change the window shows 0500 and keeps the typed fields. The member row now
        // exists (two rows), and the dataset is back in Edit.
        w->btnGonoEdit->click();
        gonoAfter = w->edtGono->text();
        telAfter = w->edtTel1->text();
        nameAfter = w->edtName->text();
        rowsAfterChange = memberCount();
        QCOMPARE(Dm->DbGomast->state(), Dataset::State::Edit);
        w->edtHandPhone->setText(u"010-1111-2222"_s); // typed after the change, then cancelled
        QTest::keyClick(w->edtHandPhone, Qt::Key_Escape);
    });
    // Cancelling returns false, yet the row stored by the number change stays. It holds the fields
    // typed before the change, not the mobile number typed after it.
    QVERIFY(!NewMemberByName(nullptr, u"새회원"_s));
    QCOMPARE(gonoAfter, u"0500"_s);
    QCOMPARE(telAfter, u"02-777-8888"_s);
    QCOMPARE(nameAfter, u"김신규"_s);
    QCOMPARE(rowsAfterChange, 2);
    // The member stored by the number change stays after the cancel.
    QCOMPARE(memberCount(), 2);
    // 0002 itself was never stored.
    QVERIFY(member(u"0002"_s).isEmpty());
    const QSqlRecord r = member(u"0500"_s);
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value(u"Name"_s).toString(), u"김신규"_s);
    QCOMPARE(r.value(u"Tel1"_s).toString(), u"02-777-8888"_s);
    QCOMPARE(r.value(u"BirthDay"_s).toString(), u"1991-09-09"_s);
    QCOMPARE(r.value(u"HandPhone"_s).toString(), QString());
    // The default blank start date was stored with it.
    QCOMPARE(r.value(u"StartDate"_s).toString(), u" "_s);
    QVERIFY(m_prompter->allUsed());
}

void TestGoInput::numberChangeOfAnotherMember_data()
{
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<QString>("otherAfter"); // the other member's number afterwards
    // A free number moves the other member to it. 0001, which belongs to this window's member, is
    // taken, so the other member stays at 0002.
    QTest::newRow("free number") << u"0900"_s << u"0900"_s;
    QTest::newRow("number taken") << u"0001"_s << u"0002"_s;
}

// The number typed into "기존번호" may be another member's: the entry window
// still writes what was typed into its own member.
void TestGoInput::numberChangeOfAnotherMember()
{
    QFETCH(QString, newNo);
    QFETCH(QString, otherAfter);
    addMember(u"0001"_s, u"본인"_s, { { u"Tel1"_s, u"02-111-1111"_s } });
    addMember(u"0002"_s, u"타인"_s, { { u"Tel1"_s, u"02-222-2222"_s } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    w->edtTel1->setText(u"02-333-3333"_s);
    onDialog<TFrmGonoEdit>([&](TFrmGonoEdit* d) {
        QVERIFY(d);
        d->edtOldGono->setText(u"0002"_s);
        d->edtNewGono->setText(newNo);
        // Only the taken number brings a question, answered Yes. The dialog is then cancelled if
        // it is still open.
        if (newNo == u"0001"_s)
            m_prompter->expect(Answer::Yes);
        d->btnOk->click();
        if (d->isVisible())
            d->btnCancel->click();
    });
    w->btnGonoEdit->click();
    // The window's own member keeps 0001, and its dataset stays in Edit whatever happened to the
    // other member.
    QCOMPARE(w->edtGono->text(), u"0001"_s);
    QCOMPARE(Dm->DbGomast->asString(u"Gono"_s), u"0001"_s);
    QCOMPARE(Dm->DbGomast->state(), Dataset::State::Edit);
    w->btnOk->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(m_prompter->allUsed());

    QSqlRecord own = member(u"0001"_s);
    // The own member keeps its name and gets the newly typed phone. The other member keeps its
    // fields, and there are still two rows.
    QCOMPARE(own.value(u"Name"_s).toString(), u"본인"_s);
    QCOMPARE(own.value(u"Tel1"_s).toString(), u"02-333-3333"_s);
    QSqlRecord other = member(otherAfter);
    QCOMPARE(other.value(u"Name"_s).toString(), u"타인"_s);
    QCOMPARE(other.value(u"Tel1"_s).toString(), u"02-222-2222"_s);
    QCOMPARE(memberCount(), 2);
}

void TestGoInput::restrictedLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("newMember");
    QTest::addColumn<bool>("readOnly");

    // Only 기능제한 while editing makes the four boxes read-only. 최소권한 does not, and a new member at
    // 기능제한 can still fill them in.
    QTest::newRow("restricted, editing") << u"기능제한"_s << false << true;
    QTest::newRow("no restriction, editing") << u"제한없음"_s << false << false;
    QTest::newRow("minimum, editing") << u"최소권한"_s << false << false;
    QTest::newRow("restricted, new member") << u"기능제한"_s << true << false;
}

void TestGoInput::restrictedLevel()
{
    QFETCH(QString, level);
    QFETCH(bool, newMember);
    QFETCH(bool, readOnly);
    App::CurrentLevel = level;
    setReadEnd(4);
    addMember(u"0001"_s, u"권한"_s, { { u"StartDate"_s, u"2024-01-01"_s }, { u"Jancount"_s, 5 } });
    Dm->DbGomast->first();

    QList<bool> states;
    bool otherEditable = false;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        // Start, end and expiry dates, plus the remaining count.
        states = { w->dtStartDate->isReadOnly(), w->dtEndDate->isReadOnly(), w->dtExpireDate->isReadOnly(),
            w->edtJancount->isReadOnly() };
        // Other boxes, such as the amount and the birth date, stay editable at every level.
        otherEditable = !w->edtOutPay->isReadOnly() && !w->dtBirthDay->isReadOnly();
        w->btnOk->click();
    });
    if (newMember)
        QVERIFY(NewMemberByName(nullptr, u"신규"_s));
    else
        QVERIFY(EditCurrentMember(nullptr));
    QCOMPARE(states, QList<bool>(4, readOnly));
    QVERIFY(otherEditable);
    // Read-only boxes keep the stored values.
    QCOMPARE(member(u"0001"_s).value(u"StartDate"_s).toString(), u"2024-01-01"_s);
    QCOMPARE(member(u"0001"_s).value(u"Jancount"_s).toDouble(), 5.0);
}

// At "기능제한" the period and expiry boxes are read-only: typing, clearing,
// pasting, the wheel and the calendar pop-up change nothing that is stored.
void TestGoInput::restrictedDatesTypedInto()
{
    App::CurrentLevel = u"기능제한"_s;
    addMember(u"0001"_s, u"권한"_s,
        { { u"StartDate"_s, u" "_s }, { u"EndDate"_s, u"2024-12-31"_s },
            { u"ExpireDate"_s, u"2025-06-30"_s } });
    Dm->DbGomast->first();

    bool popup = false;
    QStringList shown;
    onDialog<TFrmGoInput>([&](TFrmGoInput* w) {
        QVERIFY(w);
        w->pgMain->setCurrentIndex(2);
        // A digit in the empty start date.
        w->dtStartDate->setFocus();
        QTest::keyClicks(w->dtStartDate, u"2024"_s);
        QTest::keyClick(w->dtStartDate, Qt::Key_Delete);
        // Select all, then Delete or Backspace in the end date.
        w->dtEndDate->setFocus();
        QTest::keyClick(w->dtEndDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->dtEndDate, Qt::Key_Delete);
        QTest::keyClick(w->dtEndDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->dtEndDate, Qt::Key_Backspace);
        // PageUp and a typed digit are tried as well.
        QTest::keyClick(w->dtEndDate, Qt::Key_PageUp);
        QTest::keyClicks(w->dtEndDate, u"7"_s);
        // Paste, the wheel and the pop-up button on the expiry date.
        w->dtExpireDate->setFocus();
        QGuiApplication::clipboard()->setText(u"2030-01-01"_s);
        QTest::keyClick(w->dtExpireDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->dtExpireDate, Qt::Key_V, Qt::ControlModifier);
        const QPoint centre = w->dtExpireDate->rect().center();
        // One wheel notch, 120 units up.
        QWheelEvent wheel(centre, w->dtExpireDate->mapToGlobal(centre), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->dtExpireDate, &wheel);
        // A click near the right edge, where the pop-up button sits.
        const QPoint arrow(w->dtExpireDate->width() - 5, w->dtExpireDate->height() / 2);
        QTest::mouseClick(w->dtExpireDate, Qt::LeftButton, Qt::NoModifier, arrow);
        const QCalendarWidget* calendar = w->dtExpireDate->calendarWidget();
        // popup must stay false: no calendar appears.
        popup = calendar && calendar->isVisible();
        // Taken before F9, so they show what the boxes hold after all the attempts.
        shown = { w->dtStartDate->dateText(), w->dtEndDate->dateText(), w->dtExpireDate->dateText() };
        QTest::keyClick(w->dtExpireDate, Qt::Key_F9);
    });
    QVERIFY(EditCurrentMember(nullptr));
    QVERIFY(!popup);
    // The boxes still show what was loaded: a blank start, the same end and the same expiry.
    QCOMPARE(shown, (QStringList { QString(), u"2024-12-31"_s, u"2025-06-30"_s }));
    const QSqlRecord r = member(u"0001"_s);
    QCOMPARE(r.value(u"StartDate"_s).toString(), u" "_s);
    QCOMPARE(r.value(u"EndDate"_s).toString(), u"2024-12-31"_s);
    QCOMPARE(r.value(u"ExpireDate"_s).toString(), u"2025-06-30"_s);
}

void TestGoInput::lunarBirthDay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs"); // 1 "양", 2 "음"
    QTest::addColumn<QString>("stored"); // empty: refused at "적용"

    // A lunar 30th is accepted even where no such solar date exists, also in a year with a leap
    // month. A lunar 31st is refused, and so is a solar 30 February.
    QTest::newRow("lunar 30th, no solar date") << u"19750230"_s << 2 << u"1975-02-30"_s;
    QTest::newRow("lunar 30th in a year with a leap second month") << u"20230230"_s << 2 << u"2023-02-30"_s;
    // Dashes may be typed or left out.
    QTest::newRow("lunar ordinary date") << u"1975-08-15"_s << 2 << u"1975-08-15"_s;
    QTest::newRow("lunar 31st does not exist") << u"19750231"_s << 2 << QString();
    QTest::newRow("solar 30 February does not exist") << u"19750230"_s << 1 << QString();
    QTest::newRow("solar date") << u"19800315"_s << 1 << u"1980-03-15"_s;
}

// A lunar birth date is typed as the lunar calendar has it and converted by "음".
void TestGoInput::lunarBirthDay()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, stored);
    addMember(u"0001"_s, u"음력"_s);
    {
        auto w = openWindow(u"0001"_s);
        QVERIFY(w);
        w->dtBirthDay->setFocus();
        QTest::keyClicks(w->dtBirthDay, typed);
        // The box shows yyyy-mm-dd either way: 19750230 becomes 1975-02-30, and 1975-08-15 stays
        // as it is.
        QCOMPARE(w->dtBirthDay->text(), QString(typed).remove(u'-').insert(4, u'-').insert(7, u'-'));
        // Enter leaves the date box for the calendar flag.
        QTest::keyClick(w->dtBirthDay, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cbBEm);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(w->cbBEm, Qt::Key_Down);
        const QString flag = downs == 1 ? u"양"_s : u"음"_s;
        QCOMPARE(w->cbBEm->currentText(), flag);
        const QDate now = QDate::currentDate();
        if (!stored.isEmpty()) {
            // For an accepted date the flag pick fills this year's birthday from CalcYBirthDay and
            // recalculates the age.
            const YBirthDayResult expected = CalcYBirthDay(stored, flag, now);
            QCOMPARE(w->edtYBirthDay->text(), expected.yBirthDay);
            QVERIFY(w->edtYBirthDay->text().startsWith(QString::number(now.year())));
            QCOMPARE(w->edtNai->text(), QString::number(now.year() - stored.left(4).toInt() + 1));
        } else {
            // An impossible date leaves this year's birthday empty.
            QCOMPARE(w->edtYBirthDay->text(), QString());
        }
        QTest::keyClick(w->cbBEm, Qt::Key_F9);
        // F9 is then refused: the window stays, one message is shown, and the focus returns to the
        // birth date. The reject leaves BirthDay empty in the table.
        if (stored.isEmpty()) {
            QVERIFY(w->isVisible());
            QCOMPARE(m_prompter->shown().size(), 1);
            QVERIFY(m_prompter->shown().at(0).text.contains(u"생년월일을 바르게 입력하세요."_s));
            QCOMPARE(QApplication::focusWidget(), w->dtBirthDay);
            w->reject();
        } else {
            QVERIFY(!w->isVisible());
            QVERIFY(m_prompter->shown().isEmpty());
        }
    }
    const QSqlRecord r = member(u"0001"_s);
    QCOMPARE(r.value(u"BirthDay"_s).toString(), stored);
    // The stored yearly birthday matches CalcYBirthDay for the chosen flag.
    if (!stored.isEmpty())
        QCOMPARE(r.value(u"yBirthDay"_s).toString(),
            CalcYBirthDay(stored, downs == 1 ? u"양"_s : u"음"_s, QDate::currentDate()).yBirthDay);
}

// Enter in the last box of a tab goes on to the first box of the next tab,
// never to the "변경" button (a second Enter would open the number change).
void TestGoInput::enterFromEmailMovesOn()
{
    addMember(u"0001"_s, u"키"_s);
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    w->edtEmail->setFocus();
    // Enter in edtEmail, the last box on the first tab, switches to the second tab and focuses
    // edtJikup.
    QTest::keyClick(w->edtEmail, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->edtJikup);
    QCOMPARE(w->pgMain->currentIndex(), 1);
    QTest::keyClick(w->edtJikup, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->edtCompany);
    // Up goes from edtCompany to edtJikup, and Up again crosses back to the first tab at edtEmail.
    QTest::keyClick(w->edtCompany, Qt::Key_Up);
    QTest::keyClick(w->edtJikup, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), w->edtEmail);
    QCOMPARE(w->pgMain->currentIndex(), 0);
    // Down crosses the tab boundary forward as well.
    QTest::keyClick(w->edtEmail, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->edtJikup);
    QVERIFY(w->isVisible());
    QVERIFY(m_prompter->shown().isEmpty());
    w->reject();
    // The number change was never opened, so the member keeps 0001.
    QCOMPARE(member(u"0001"_s).value(u"Gono"_s).toString(), u"0001"_s);
}

// A number read or typed at the desk that is no safe file name registers nothing.
void TestGoInput::newMemberByUnsafeNumber()
{
    bool opened = false;
    bool looked = false;
    // Only 10 tries, about 100 ms, since no window is expected. act then sees null.
    onDialog<TFrmGoInput>(
        [&](TFrmGoInput* w) {
            opened = w != nullptr;
            looked = true;
            if (w)
                w->reject();
        },
        10);
    // "../x" is refused before any window opens, with one warning.
    QVERIFY(!NewMemberByNumber(nullptr, u"../x"_s));
    QTRY_VERIFY(looked); // its look-outs must not meet the next test's window
    QVERIFY(!opened);
    QCOMPARE(memberCount(), 0);
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Warning);
    QVERIFY(m_prompter->shown().at(0).text.startsWith(u"회원번호에 쓸 수 없는 문자가 있습니다."_s));
}

// --- Two desks ------------------------------------------------------------------

void TestGoInput::otherDeskChangedMember_data()
{
    QTest::addColumn<QString>("otherDesk"); // what the other desk stores meanwhile
    QTest::addColumn<QString>("gono"); // the member's number afterwards
    QTest::addColumn<QString>("name"); // the member's name afterwards

    // The other desk changes either the name and phone, or the number itself (0001 → 0009).
    // Afterwards the window must show the member under its current number.
    QTest::newRow("name and phone")
        << u"UPDATE GoMast SET Name = '다른자리', Tel1 = '010-9' WHERE Gono = '0001'"_s << u"0001"_s
        << u"다른자리"_s;
    QTest::newRow("number") << u"UPDATE GoMast SET Gono = '0009' WHERE Gono = '0001'"_s << u"0009"_s
                            << u"원래"_s;
}

// The window is open on a member while another desk stores a change of it:
// OK is refused with the message, the window shows the member as stored now,
// and the next OK stores this desk's change over it without undoing the other's.
void TestGoInput::otherDeskChangedMember()
{
    QFETCH(QString, otherDesk);
    QFETCH(QString, gono);
    QFETCH(QString, name);
    addMember(u"0001"_s, u"원래"_s, { { u"Tel1"_s, u"010-0"_s } });
    auto w = openWindow(u"0001"_s);
    QVERIFY(w);
    {
        // The other desk's connection lives only in this block, after its change has been stored.
        Database other(u"desk-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        other.open(m_program->db.spec());
        other.exec(otherDesk);
    }
    w->edtName->setText(u"이쪽자리"_s);
    m_prompter->expect(Answer::Ok);
    // The first OK is refused: the window stays open and one error message is shown.
    w->btnOk->click();
    QVERIFY(w->isVisible());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Error);
    QCOMPARE(m_prompter->shown().at(0).text,
        u"다른 자리에서 이 자료를 먼저 고쳤습니다.\r\r바뀐 자료를 다시 읽었습니다. 확인한 뒤 다시 고쳐 주세요."_s);
    // The window has reloaded the member as stored now, under its current number, with the other
    // desk's name and phone.
    const QSqlRecord stored = member(gono);
    QCOMPARE(stored.value(u"Name"_s).toString(), name);
    QCOMPARE(w->edtName->text(), name);
    QCOMPARE(w->edtGono->text(), gono);
    QCOMPARE(w->edtTel1->text(), stored.value(u"Tel1"_s).toString());

    // The reload replaced the first attempt's edit, so the name is typed again.
    w->edtName->setText(u"이쪽자리"_s);
    w->btnOk->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    const QSqlRecord after = member(gono);
    QCOMPARE(after.value(u"Name"_s).toString(), u"이쪽자리"_s);
    // The second OK stores this desk's name, and the other desk's phone stays.
    QCOMPARE(after.value(u"Tel1"_s).toString(), stored.value(u"Tel1"_s).toString());
    // Still one member: the other desk's number change did not add a row.
    QCOMPARE(memberCount(), 1);
}

// Unlike the service tests, these slots create windows, so a full application object is set up.
QTEST_MAIN(TestGoInput)
#include "tst_goinput.moc"
