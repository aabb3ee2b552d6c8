/*
 * Qt Test cases for the entry dialog (field binding, key navigation, row states), DateEdit,
 * byte-limited boxes, CatalogWindow hooks and keys, NextCode, DbGrid syncing, and DeskRefresh.
 * Each test runs with a ScriptedPrompter installed by init() and removed by cleanup(), so any
 * prompt is answered from the test's script instead of a window. Tables come from a fresh
 * TestProgram database; WeekTable fills the Week table with given codes. Modal dialogs are driven
 * through onModal from testsupport.h, armed before the blocking call.
 */
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dataset.h"
#include "widgets/catalogwindow.h"
#include "widgets/dateedit.h"
#include "widgets/dbgrid.h"
#include "widgets/deskrefresh.h"
#include "widgets/entrydialog.h"
#include "widgets/fieldlimit.h"
#include "widgets/tests/testsupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The week table serves as a small catalog: code "WeekCode", name "Week".
struct WeekTable {
    // program must be declared before ds: members are built in order and ds is constructed from
    // program.db.
    TestProgram program;
    Dataset ds { program.db, u"Week"_s };

    explicit WeekTable(const QStringList& codes = {})
    {
        // The dataset must be open before rows are appended.
        ds.open();
        for (const QString& code : codes) {
            ds.append();
            ds.setValue(u"WeekCode"_s, code);
            // Each name is "요일" plus its code, so "0001" gives "요일0001", which entryRowStates
            // checks against.
            ds.setValue(u"Week"_s, u"요일"_s + code);
            ds.post();
        }
        // Leaves the dataset on the first row, the row tests edit or delete by default.
        ds.first();
    }
    QStringList codes()
    {
        QStringList out;
        // Reads straight from the database in the table's No order, so it shows only posted rows,
        // whatever the dataset's cursor or state.
        QSqlQuery q = program.db.exec(u"SELECT WeekCode FROM Week ORDER BY No"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// An entry dialog for one week row, as a catalog opens it.
class WeekEntry : public EntryDialog {
    Q_OBJECT
public:
    explicit WeekEntry(Dataset* ds, QWidget* parent = nullptr)
        : EntryDialog(parent)
    {
        edCode = new QLineEdit(this);
        edCode->setObjectName(u"edCode"_s);
        edWeek = new QLineEdit(this);
        edWeek->setObjectName(u"edWeek"_s);
        btnOk = new QPushButton(u"확인"_s, this);
        // With auto-default off, Enter in a box is not taken as pressing OK.
        btnOk->setAutoDefault(false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edCode);
        layout->addWidget(edWeek);
        layout->addWidget(btnOk);
        bindField(edCode, u"WeekCode"_s);
        bindField(edWeek, u"Week"_s);
        // OK posts the bound boxes and accepts; entryPostAndAccept and the catalog tests rely on
        // this path.
        QObject::connect(btnOk, &QPushButton::clicked, this, [this] { postAndAccept(); });
        // The tests expect a browsing row to be in Edit state once the dialog is constructed, and
        // an appended row to stay in Insert.
        setDataset(ds);
    }
    QLineEdit* edCode;
    QLineEdit* edWeek;
    QPushButton* btnOk;
};

// Records which hook ran; the default hooks are reachable through the base.
class RecordingCatalog : public CatalogWindow {
public:
    using CatalogWindow::CatalogWindow;
    // Hook names in call order; catalogKeys compares it to the expected list.
    QStringList calls;
    // When true each hook also runs the CatalogWindow default; when false only the name is
    // recorded.
    bool useDefaults = false;
    std::function<void(WeekEntry*)> onEntry;

protected:
    void addRow() override
    {
        calls << u"add"_s;
        if (useDefaults)
            CatalogWindow::addRow();
    }
    void editRow() override
    {
        calls << u"edit"_s;
        if (useDefaults)
            CatalogWindow::editRow();
    }
    void deleteRow() override
    {
        calls << u"delete"_s;
        if (useDefaults)
            CatalogWindow::deleteRow();
    }
    // The new row's code is NextCode of the table, so after "0003" the dialog shows "0004".
    void prepareNewRow() override { dataset()->setValue(u"WeekCode"_s, NextCode(*dataset(), u"WeekCode"_s)); }
    // The flag is ignored: adding and editing both get a WeekEntry on the catalog's dataset,
    // parented to the catalog.
    QDialog* createEntryDialog(bool) override { return new WeekEntry(dataset(), this); }
};

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init() runs before each test function and each data row, so every row starts with a fresh,
    // empty script.
    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        setPrompter(m_prompter.get());
    }
    void cleanup()
    {
        // The prompter is uninstalled before it is destroyed so the global pointer never outlives
        // it.
        setPrompter(nullptr);
        m_prompter.reset();
    }

    void entryNavigation_data();
    void entryNavigation();
    void entryEnterOnButtonPresses();
    void entryRowStates();
    void entryPostAndAccept();
    void dateEditEmpty();
    void catalogKeys_data();
    void catalogKeys();
    void catalogDefaultAddAndEdit();
    void catalogDefaultDelete_data();
    void catalogDefaultDelete();
    void nextCode_data();
    void nextCode();
    void gridFollowsDataset();
    void fieldLimit_data();
    void fieldLimit();
    void entryFieldLimits();
    void otherDesksReachWindow();

private:
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// A dialog with one box of every kind, in tab order.
struct NavDialog {
    // dlg is declared first because every box below is created as its child and freed with it.
    EntryDialog dlg;
    QLineEdit* edA = new QLineEdit(&dlg);
    QComboBox* cbB = new QComboBox(&dlg);
    QComboBox* cbC = new QComboBox(&dlg);
    DateEdit* deD = new DateEdit(&dlg);
    QSpinBox* spE = new QSpinBox(&dlg);
    QCheckBox* chkF = new QCheckBox(&dlg);
    QPushButton* btnOk = new QPushButton(u"확인"_s, &dlg);

    NavDialog()
    {
        cbB->addItems({ u"하나"_s, u"둘"_s, u"셋"_s });
        // Index 1 and the other starting values are checked after each key to prove navigation
        // changed nothing.
        cbB->setCurrentIndex(1);
        cbC->setEditable(true);
        cbC->addItems({ u"가"_s, u"나"_s });
        deD->setDateText(u"2024-05-10"_s);
        spE->setValue(5);
        auto* layout = new QVBoxLayout(&dlg);
        for (QWidget* w : std::initializer_list<QWidget*> { edA, cbB, cbC, deD, spE, chkF, btnOk })
            layout->addWidget(w);
    }
    QWidget* byName(const QString& name)
    {
        if (name == u"edA")
            return edA;
        if (name == u"cbB")
            return cbB;
        if (name == u"cbC")
            return cbC;
        if (name == u"deD")
            return deD;
        if (name == u"spE")
            return spE;
        if (name == u"chkF")
            return chkF;
        // Any unknown name falls back to the OK button.
        return btnOk;
    }
};

void TestWidgets::entryNavigation_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    QTest::newRow("enter in line edit") << u"edA"_s << int(Qt::Key_Return) << u"cbB"_s;
    QTest::newRow("keypad enter") << u"edA"_s << int(Qt::Key_Enter) << u"cbB"_s;
    QTest::newRow("down in line edit") << u"edA"_s << int(Qt::Key_Down) << u"cbB"_s;
    // In a combo, Up and Down move focus instead of changing the item.
    QTest::newRow("down in combo") << u"cbB"_s << int(Qt::Key_Down) << u"cbC"_s;
    QTest::newRow("up in combo") << u"cbB"_s << int(Qt::Key_Up) << u"edA"_s;
    QTest::newRow("enter in editable combo") << u"cbC"_s << int(Qt::Key_Return) << u"deD"_s;
    QTest::newRow("up in editable combo") << u"cbC"_s << int(Qt::Key_Up) << u"cbB"_s;
    QTest::newRow("up in date") << u"deD"_s << int(Qt::Key_Up) << u"cbC"_s;
    QTest::newRow("down in date") << u"deD"_s << int(Qt::Key_Down) << u"spE"_s;
    QTest::newRow("up in spin box") << u"spE"_s << int(Qt::Key_Up) << u"deD"_s;
    // Enter on a check box moves on to the button without pressing it.
    QTest::newRow("enter in check box") << u"chkF"_s << int(Qt::Key_Return) << u"btnOk"_s;
}

void TestWidgets::entryNavigation()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);

    NavDialog nav;
    bool pressed = false;
    connect(nav.btnOk, &QPushButton::clicked, &nav.dlg, [&pressed] { pressed = true; });
    nav.dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&nav.dlg));
    QWidget* start = nav.byName(from);
    start->setFocus();
    // Focus arrives asynchronously; an editable combo or date box may give focus to an inner
    // child, so a descendant counts too.
    QTRY_VERIFY(QApplication::focusWidget()
        && (QApplication::focusWidget() == start || start->isAncestorOf(QApplication::focusWidget())));

    // The key goes to whichever widget actually holds focus, inner line edit included.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY2(focused == nav.byName(to) || nav.byName(to)->isAncestorOf(focused),
        qPrintable(u"focus on "_s + QString::fromLatin1(focused->metaObject()->className())));

    // The keys moved focus only: no item, date or number changed, no button pressed.
    QCOMPARE(nav.cbB->currentIndex(), 1);
    QCOMPARE(nav.cbC->currentText(), u"가"_s);
    QCOMPARE(nav.deD->dateText(), u"2024-05-10"_s);
    QCOMPARE(nav.spE->value(), 5);
    QVERIFY(!pressed);
    QVERIFY(nav.dlg.isVisible());
}

void TestWidgets::entryEnterOnButtonPresses()
{
    NavDialog nav;
    bool pressed = false;
    connect(nav.btnOk, &QPushButton::clicked, &nav.dlg, [&pressed] { pressed = true; });
    // The entry windows keep their buttons from being default buttons (Enter
    // moves between boxes); Enter on the focused button must press it anyway.
    nav.btnOk->setAutoDefault(false);
    nav.dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&nav.dlg));
    nav.btnOk->setFocus();
    QTest::keyClick(nav.btnOk, Qt::Key_Return);
    // QTRY_VERIFY keeps processing events until the click is delivered or the wait times out.
    QTRY_VERIFY(pressed);
}

void TestWidgets::entryRowStates()
{
    WeekTable t({ u"0001"_s });

    // A browsing row goes into edit state; closing without OK cancels the change.
    {
        WeekEntry dlg(&t.ds);
        QCOMPARE(t.ds.state(), Dataset::State::Edit);
        dlg.show();
        QCOMPARE(dlg.edWeek->text(), u"요일0001"_s);
        dlg.edWeek->setText(u"바뀜"_s);
        // writeFields copies the box into the dataset, yet closing without OK must still cancel
        // it.
        dlg.writeFields();
        dlg.close();
        QCOMPARE(t.ds.state(), Dataset::State::Browse);
        QCOMPARE(t.ds.asString(u"Week"_s), u"요일0001"_s);
    }
    // A row the opener appended stays in insert state; Esc cancels the insert.
    {
        t.ds.append();
        WeekEntry dlg(&t.ds);
        QCOMPARE(t.ds.state(), Dataset::State::Insert);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edCode->setText(u"0002"_s);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(t.ds.state(), Dataset::State::Browse);
        // The insert is cancelled, so the count stays at the one row.
        QCOMPARE(t.ds.recordCount(), 1);
    }
    // Destroyed without ever being run: nothing stays pending.
    {
        auto dlg = std::make_unique<WeekEntry>(&t.ds);
        QCOMPARE(t.ds.state(), Dataset::State::Edit);
        // Destroying the dialog must end its edit, leaving the dataset browsing.
        dlg.reset();
        QCOMPARE(t.ds.state(), Dataset::State::Browse);
    }
    // None of the three cases wrote a row to the database.
    QCOMPARE(t.codes(), QStringList { u"0001"_s });
}

void TestWidgets::entryPostAndAccept()
{
    WeekTable t({ u"0001"_s });
    t.ds.append();
    WeekEntry dlg(&t.ds);
    bool done = false;
    // The callback runs inside dlg.exec() below.
    onModal([&](QWidget* w) {
        auto* e = qobject_cast<WeekEntry*>(w);
        if (e) {
            e->edCode->setText(u"0002"_s);
            e->edWeek->setText(u"화"_s);
            // A disabled box is shown but never written.
            e->edWeek->setEnabled(false);
            e->btnOk->click();
        }
        // Set even when the window is not a WeekEntry, so the test can tell the callback ran at
        // all.
        done = true;
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(done);
    QCOMPARE(t.ds.state(), Dataset::State::Browse);
    QCOMPARE(t.codes(), (QStringList { u"0001"_s, u"0002"_s }));
    QVERIFY(t.ds.locate(u"WeekCode"_s, { u"0002"_s }));
    // Week is empty because the disabled box was not written, though its text was set.
    QCOMPARE(t.ds.asString(u"Week"_s), QString());
    QVERIFY(m_prompter->allUsed());
}

void TestWidgets::dateEditEmpty()
{
    DateEdit d;
    QCOMPARE(d.displayFormat(), u"yyyy-MM-dd"_s);
    QVERIFY(d.calendarPopup());
    // 2024 is a leap year, so February 29 is a real date.
    d.setDateText(u"2024-02-29"_s);
    QCOMPARE(d.dateText(), u"2024-02-29"_s);
    QVERIFY(!d.isEmpty());
    d.setDateText(QString());
    QVERIFY(d.isEmpty());
    QCOMPARE(d.dateText(), QString());
    // February 30 is no date, so the box is expected to stay empty.
    d.setDateText(u"2024-02-30"_s);
    QVERIFY(d.isEmpty());
    d.setDateText(u"2023-12-31"_s);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.setFocus();
    // Ctrl+A then Delete clears the box, leaving it empty, not on some default date.
    QTest::keyClick(&d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&d, Qt::Key_Delete);
    QVERIFY(d.isEmpty());
    QCOMPARE(d.text().trimmed(), QString());

    // The desk types dates: digits typed into the empty box make a date.
    QTest::keyClicks(&d, u"2024-01-31"_s);
    QCOMPARE(d.dateText(), u"2024-01-31"_s);
    d.clear();
    // Digits alone also work: "20240229" becomes "2024-02-29".
    QTest::keyClicks(&d, u"20240229"_s);
    QCOMPARE(d.dateText(), u"2024-02-29"_s);
}

void TestWidgets::fieldLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor"); // -1: the whole text selected
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret");

    const QString hangul200 = QString(200, QChar(0xAC00)); // "가" x 200
    QTest::newRow("typed ASCII stops at the size")
        << QString() << 0 << false << u"abcdefghij"_s << 6 << false << u"abcdef"_s << 6;
    // Each Hangul syllable counts 2 bytes: 10 bytes fit five syllables, and the caret ends after
    // the fifth.
    QTest::newRow("typed Hangul counts 2 bytes")
        << QString() << 0 << false << u"가나다라마바"_s << 10 << false << u"가나다라마"_s << 5;
    // "abc" uses 3 of 4 bytes; "가" needs 2, so it is refused whole rather than cut.
    QTest::newRow("Hangul never split") << u"abc"_s << 3 << false << u"가"_s << 4 << false << u"abc"_s << 3;
    QTest::newRow("pasted Hangul cut at the size")
        << QString() << 0 << true << hangul200 << 40 << false << QString(20, QChar(0xAC00)) << 20;
    // "A" and "B" use 2 of 6 bytes, leaving 4 for two syllables: "A가나B" with the caret after "나",
    // at 3.
    QTest::newRow("paste in the middle keeps both ends")
        << u"AB"_s << 1 << true << u"가나다"_s << 6 << false << u"A가나B"_s << 3;
    // The selection is replaced, so all 10 bytes are free: five syllables.
    QTest::newRow("paste over the whole text")
        << u"헬스클럽"_s << -1 << true << hangul200 << 10 << false << QString(5, QChar(0xAC00)) << 5;
    QTest::newRow("paste into a full box refused")
        << u"abcd"_s << 2 << true << u"x"_s << 4 << false << u"abcd"_s << 2;
    // Only digits and the dash survive: ")", spaces and the Hangul are dropped, giving 10
    // characters.
    QTest::newRow("phone keeps digits and dash")
        << QString() << 0 << true << u"02) 123-4567 내선"_s << 14 << true << u"02123-4567"_s << 10;
    QTest::newRow("phone refuses a letter")
        << u"010"_s << 3 << false << u"a"_s << 14 << true << u"010"_s << 3;
    // 13 bytes keep "010-1234-5678" and drop "-9".
    QTest::newRow("phone size") << QString() << 0 << false << u"010-1234-5678-9"_s << 13 << true
                                << u"010-1234-5678"_s << 13;
    // A size of 0 sets no limit, so all 200 syllables stay.
    QTest::newRow("no size limit") << QString() << 0 << true << hangul200 << 0 << false << hangul200 << 200;
}

void TestWidgets::fieldLimit()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(int, maxBytes);
    QFETCH(bool, phone);
    QFETCH(QString, shown);
    QFETCH(int, caret);

    QLineEdit edit;
    LimitBoxToBytes(&edit, maxBytes, phone ? BoxChars::Phone : BoxChars::Any);
    // SetBoxText puts the starting text in before the test's input.
    SetBoxText(&edit, before);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    // A cursor of -1 selects the whole text, so pasting replaces it.
    if (cursor < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(cursor);
    if (paste) {
        // Pasting goes through the system clipboard and Ctrl+V, as a user would.
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        // typeText sends ASCII as key presses and other characters as input-method commits.
        typeText(&edit, input);
    }
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.cursorPosition(), caret);
    if (maxBytes > 0)
        QVERIFY(Cp949Length(edit.text()) <= maxBytes);
    // Deleting always works.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.text(), QString());
}

// Every bound box stops at its field's size: what the box shows is stored.
void TestWidgets::entryFieldLimits()
{
    TestProgram program;
    Dataset ds { program.db, u"User"_s };
    ds.open();
    ds.append();
    // This stored value holds ")", which the phone filter would not let a user type.
    ds.setValue(u"Tel"_s, u"02)123-4567"_s); // written by an older program
    ds.post();

    EntryDialog dlg;
    auto* edSangho = new QLineEdit(&dlg);
    auto* edName = new QComboBox(&dlg);
    edName->setEditable(true);
    auto* edTel = new QLineEdit(&dlg);
    auto* edFax = new QLineEdit(&dlg);
    auto* layout = new QVBoxLayout(&dlg);
    for (QWidget* w : std::initializer_list<QWidget*> { edSangho, edName, edTel, edFax })
        layout->addWidget(w);
    dlg.bindField(edSangho, u"Sangho"_s);
    dlg.setDataset(&ds); // before or after binding alike
    dlg.bindField(edName, u"Name"_s);
    dlg.bindField(edTel, u"Tel"_s);
    dlg.bindField(edFax, u"Fax"_s);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Binding shows the stored text as it is, filter characters included.
    QCOMPARE(edTel->text(), u"02)123-4567"_s); // shown as stored

    edSangho->setFocus();
    QGuiApplication::clipboard()->setText(QString(200, QChar(0xD5EC))); // "헬" x 200
    QTest::keyClick(edSangho, Qt::Key_V, Qt::ControlModifier);
    // The test expects the Sangho field's size to admit 20 of these syllables.
    QCOMPARE(edSangho->text(), QString(20, QChar(0xD5EC)));
    edName->setFocus();
    typeText(edName->lineEdit(), u"홍길동전우치박문수"_s);
    // Name keeps five syllables, the byte limit applying to an editable combo's line edit too.
    QCOMPARE(edName->currentText(), u"홍길동전우"_s);
    edFax->setFocus();
    typeText(edFax, u"031.555.1234x"_s);
    // The Fax box takes phone characters only: the dots and "x" are dropped.
    QCOMPARE(edFax->text(), u"0315551234"_s);

    // postAndAccept returns true once the row is posted.
    QVERIFY(dlg.postAndAccept());
    QSqlQuery q = program.db.exec(u"SELECT Sangho, Name, Tel, Fax FROM User"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), edSangho->text());
    QCOMPARE(q.value(1).toString(), u"홍길동전우"_s);
    // The untouched Tel value is stored back unchanged.
    QCOMPARE(q.value(2).toString(), u"02)123-4567"_s);
    QCOMPARE(q.value(3).toString(), u"0315551234"_s);
}

void TestWidgets::catalogKeys_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("calls");

    const QStringList some { u"0001"_s, u"0002"_s };
    QTest::newRow("insert adds") << some << int(Qt::Key_Insert) << QStringList { u"add"_s };
    QTest::newRow("enter edits") << some << int(Qt::Key_Return) << QStringList { u"edit"_s };
    QTest::newRow("delete deletes") << some << int(Qt::Key_Delete) << QStringList { u"delete"_s };
    QTest::newRow("insert on empty table")
        << QStringList() << int(Qt::Key_Insert) << QStringList { u"add"_s };
    // On an empty table Enter and Delete call no hook at all.
    QTest::newRow("no edit on empty table") << QStringList() << int(Qt::Key_Return) << QStringList();
    QTest::newRow("no delete on empty table") << QStringList() << int(Qt::Key_Delete) << QStringList();
}

void TestWidgets::catalogKeys()
{
    QFETCH(QStringList, codes);
    QFETCH(int, key);
    QFETCH(QStringList, calls);

    WeekTable t(codes);
    // The list names the columns the catalog's grid shows.
    RecordingCatalog w(&t.ds, { u"WeekCode"_s, u"Week"_s });
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.btnAdd->text(), u"추가"_s);
    QCOMPARE(w.btnEdit->text(), u"수정"_s);
    QCOMPARE(w.btnDelete->text(), u"삭제"_s);
    QCOMPARE(w.btnClose->text(), u"닫기"_s);

    // Keys go to the grid, where the catalog handles them.
    QTest::keyClick(w.grid(), Qt::Key(key));
    QCOMPARE(w.calls, calls);
    QVERIFY(w.isVisible());

    // The buttons do what the keys do.
    w.calls.clear();
    // Return maps to the edit button; the clicks must give the same hook list, empty on an empty
    // table.
    QTest::mouseClick(key == Qt::Key_Insert ? w.btnAdd
            : key == Qt::Key_Delete         ? w.btnDelete
                                            : w.btnEdit,
        Qt::LeftButton);
    QCOMPARE(w.calls, calls);

    // Esc on the grid closes the catalog window.
    QTest::keyClick(w.grid(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestWidgets::catalogDefaultAddAndEdit()
{
    WeekTable t({ u"0003"_s });
    RecordingCatalog w(&t.ds, { u"WeekCode"_s, u"Week"_s });
    // setAddCaption renames the add button.
    w.setAddCaption(u"신규"_s);
    QCOMPARE(w.btnAdd->text(), u"신규"_s);
    w.useDefaults = true;
    w.show();

    // Add: the new row gets the next code; the dialog names it.
    QString shownCode;
    onModal([&](QWidget* m) {
        if (auto* e = qobject_cast<WeekEntry*>(m)) {
            shownCode = e->edCode->text();
            e->edWeek->setText(u"수"_s);
            e->btnOk->click();
        }
    });
    // The default add prepares the new row, then runs the entry dialog modally; the callback above
    // drives it.
    w.btnAddClick();
    QCOMPARE(shownCode, u"0004"_s);
    QCOMPARE(t.codes(), (QStringList { u"0003"_s, u"0004"_s }));
    QCOMPARE(t.ds.asString(u"WeekCode"_s), u"0004"_s);
    // After posting, the grid's current row follows the dataset to the new row.
    QCOMPARE(w.grid()->currentIndex().row(), t.ds.recNo());

    // Add cancelled: nothing stays behind.
    onModal([](QWidget* m) {
        if (m)
            m->close();
    });
    w.btnAddClick();
    QCOMPARE(t.codes(), (QStringList { u"0003"_s, u"0004"_s }));
    QCOMPARE(t.ds.state(), Dataset::State::Browse);

    // Edit the first row.
    t.ds.first();
    onModal([](QWidget* m) {
        if (auto* e = qobject_cast<WeekEntry*>(m)) {
            e->edWeek->setText(u"월"_s);
            e->btnOk->click();
        }
    });
    // Return on the grid runs the default edit on the first row.
    QTest::keyClick(w.grid(), Qt::Key_Return);
    QVERIFY(t.ds.locate(u"WeekCode"_s, { u"0003"_s }));
    QCOMPARE(t.ds.asString(u"Week"_s), u"월"_s);
    QCOMPARE(t.ds.state(), Dataset::State::Browse);
}

void TestWidgets::catalogDefaultDelete_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("yes deletes") << u"삭제할까요?"_s << int(Answer::Yes) << QStringList { u"0002"_s };
    QTest::newRow("no keeps") << u"삭제할까요?"_s << int(Answer::No) << QStringList { u"0001"_s, u"0002"_s };
}

// The scripted prompter answers the delete question, so no window appears.
void TestWidgets::catalogDefaultDelete()
{
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(QStringList, remaining);

    WeekTable t({ u"0001"_s, u"0002"_s });
    RecordingCatalog w(&t.ds, { u"WeekCode"_s, u"Week"_s });
    w.useDefaults = true;
    w.setDeleteQuestion(question);
    w.show();
    // The first row, "0001", is the one deleted on Yes.
    t.ds.first();
    m_prompter->expect(Answer(answer));
    QTest::keyClick(w.grid(), Qt::Key_Delete);
    QVERIFY(m_prompter->allUsed());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().first().text, question);
    // The question offers Yes and No with No as the default.
    QCOMPARE(m_prompter->shown().first().buttons, Buttons::YesNoDefaultNo);
    QCOMPARE(t.codes(), remaining);
}

void TestWidgets::nextCode_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty table") << QStringList() << u"0001"_s;
    QTest::newRow("after highest") << QStringList { u"0001"_s, u"0002"_s } << u"0003"_s;
    QTest::newRow("highest not last") << QStringList { u"0009"_s, u"0003"_s } << u"0010"_s;
    // Codes compare as numbers: 100 beats 99, and 101 is padded back to "0101".
    QTest::newRow("numeric not text order") << QStringList { u"0100"_s, u"99"_s } << u"0101"_s;
    // Past four digits the code just grows: 9999 gives "10000".
    QTest::newRow("past four digits") << QStringList { u"9999"_s } << u"10000"_s;
    QTest::newRow("non-numeric codes ignored") << QStringList { u"ABCD"_s, u"0004"_s } << u"0005"_s;
}

void TestWidgets::nextCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    WeekTable t(codes);
    QCOMPARE(NextCode(t.ds, u"WeekCode"_s), next);
}

void TestWidgets::gridFollowsDataset()
{
    WeekTable t({ u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s });
    DbGrid grid;
    // Columns appear in the order given here, not the table's order.
    grid.setDataset(&t.ds, { u"Week"_s, u"WeekCode"_s });
    // The model tester checks the model's invariants for the rest of the test.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QCOMPARE(grid.model()->columnCount(), 2);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), u"요 일"_s);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), u"코드"_s);
    QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    // The first column is sized wider than its header text.
    QVERIFY(grid.columnWidth(0) > grid.fontMetrics().horizontalAdvance(u"요 일"_s));

    // The dataset moves the grid.
    QCOMPARE(grid.currentIndex().row(), 0);
    // Record numbers are zero-based and match grid rows: recNo 2 is row 2.
    t.ds.setRecNo(2);
    QCOMPARE(grid.currentIndex().row(), 2);
    QVERIFY(grid.selectionModel()->isRowSelected(2, {}));
    t.ds.last();
    QCOMPARE(grid.currentIndex().row(), 3);

    // The grid moves the dataset: keys and clicks.
    grid.setFocus();
    // From the last row (3), Up moves the dataset to recNo 2, whose code is "0003".
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(t.ds.recNo(), 2);
    QCOMPARE(t.ds.asString(u"WeekCode"_s), u"0003"_s);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t.ds.recNo(), 0);
    const QRect r = grid.visualRect(grid.model()->index(1, 0));
    // Clicking the centre of row 1 moves the dataset to "0002".
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(t.ds.asString(u"WeekCode"_s), u"0002"_s);

    // Rows added elsewhere show up, and the grid stays on the current row.
    t.ds.append();
    t.ds.setValue(u"WeekCode"_s, u"0005"_s);
    t.ds.post();
    QCOMPARE(grid.model()->rowCount(), 5);
    QCOMPARE(grid.currentIndex().row(), t.ds.recNo());
    // remove drops the current row; the grid loses a row and keeps its current row on the
    // dataset's record.
    t.ds.remove();
    QCOMPARE(grid.model()->rowCount(), 4);
    QCOMPARE(grid.currentIndex().row(), t.ds.recNo());
}

// Rows another desk stores reach an idle window's table, on activation and on
// the timer's check, the current row staying current; never while a row is
// being edited, and an unchanged database is not read again.
void TestWidgets::otherDesksReachWindow()
{
    WeekTable t({ u"01"_s, u"02"_s });
    // With this index the rows sort by WeekCode, so the row "00" added later sorts first.
    t.ds.setIndexName(u"IWeekCode"_s);
    QVERIFY(t.ds.findKey({ u"02"_s }));
    QWidget window;
    // The tests call check() themselves; it returns true only when it read the table again.
    DeskRefresh refresh(&window, { &t.ds }, 3600000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // rowsChanged counts reads, so an unchanged database must give none.
    QSignalSpy reads(&t.ds, &Dataset::rowsChanged);
    QVERIFY(!refresh.check());
    QCOMPARE(reads.count(), 0);

    // A second connection with its own name on the same database stands for another desk.
    Database other(u"desk-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    other.open(t.program.db.spec());
    other.exec(u"INSERT INTO Week (WeekCode, Week) VALUES ('00', '다른자리')"_s);
    t.ds.edit();
    // While the row is being edited the check must not read.
    QVERIFY(!refresh.check());
    t.ds.cancel();
    QVERIFY(refresh.check());
    QCOMPARE(t.ds.recordCount(), 3);
    QCOMPARE(t.ds.asString(u"WeekCode"_s), u"02"_s);
    // "02" stays current but moves from recNo 1 to 2, because "00" now sorts before it.
    QCOMPARE(t.ds.recNo(), 2);
    // Nothing changed since the last read, so no second read.
    QVERIFY(!refresh.check());

    QWidget elsewhere;
    elsewhere.show();
    // The window loses activation so that activating it again can trigger a check.
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    other.exec(u"UPDATE Week SET Week = '고침' WHERE WeekCode = '02'"_s);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // QTRY_COMPARE waits because the check on activation runs from the event loop.
    QTRY_COMPARE(t.ds.asString(u"Week"_s), u"고침"_s);
}

// QTEST_MAIN creates the QApplication the widget tests need.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
