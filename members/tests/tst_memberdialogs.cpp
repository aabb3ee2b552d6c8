/*
 * Drives the member search, number-change and postcode dialogs through real key presses and mouse
 * clicks against a fresh test program, then checks what each dialog shows, where focus lands, how
 * it closes, and what it leaves behind. That includes the GoMast dataset, the member tables, the
 * photo folder and the remembered search criterion. init builds a new TestProgram, a
 * ScriptedPrompter installed through a PrompterGuard, and an Images folder that App::ImagePath
 * points at; cleanup tears all of these down in the reverse order. Tests insert members with
 * member() and call openDm() before opening a dialog, then read the outcome back through current()
 * and count(). Messages the dialogs raise are recorded by the prompter, so tests check them with
 * shown() and allUsed().
 */
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/datasetmodel.h"
#include "data/dm.h"
#include "data/schema.h"
#include "members/memberservice.h"
#include "members/uGoFind.h"
#include "members/uGonoEdit.h"
#include "members/uPostFind.h"
#include "widgets/dbgrid.h"
#include "widgets/tests/testsupport.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// QtTest runs each private slot as one test, calling init before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name without that suffix, which then
// runs once per row.
class Tst_memberdialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void findCriterionRemembered();
    void findKeysAndSelect();
    void findButtonsAndDoubleClick();
    void findNothing();
    void findByNumber_data();
    void findByNumber();
    void findEscFromGrid();

    void gonoEditChanges();
    void gonoEditExistingNumber();
    void gonoEditRefusals_data();
    void gonoEditRefusals();
    void gonoEditCancel();
    void gonoEditUnsafeNumber_data();
    void gonoEditUnsafeNumber();

    void postFindPick();

private:
    // Inserts one GoMast row directly through SQL. Only the number, name, mobile phone and photo
    // name are set; every other column is left out of the insert. Call it before openDm so the
    // data module opens on the row.
    void member(const QString& gono, const QString& name, const QString& hand = QString(),
        const QString& img = QString())
    {
        m_program->db.exec(u"INSERT INTO GoMast (Gono, Name, HandPhone, imgpath) VALUES (?, ?, ?, ?)"_s,
            { gono, name, hand, img });
    }
    // Builds the data module over the test database and orders GoMast by the IName index. Starting
    // on IName lets findKeysAndSelect see the search dialog switch GoMast to IGono after a pick.
    void openDm()
    {
        m_dm = std::make_unique<TDm>(m_program->db);
        m_dm->DbGomast->setIndexName(u"IName"_s);
    }
    // Member number of the row GoMast currently stands on, used to see which member a dialog left
    // selected.
    QString current() const { return m_dm->DbGomast->asString(u"Gono"_s); }
    // Counts the rows of one member number in a table. The table name is pasted into the SQL text
    // while the number is bound, so only the fixed table names written in these tests belong in
    // the first argument.
    int count(const QString& table, const QString& gono) const
    {
        return m_program->db.scalar(u"SELECT COUNT(*) FROM %1 WHERE Gono = ?"_s.arg(table), { gono }).toInt();
    }

    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<TDm> m_dm;
    // The guard holds this prompter through a raw pointer taken in init, so the guard must be
    // reset before the prompter is.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterGuard> m_guard;
};

// A new program folder per test keeps the rows and photo files of one test out of the next.
void Tst_memberdialogs::init()
{
    m_program = std::make_unique<TestProgram>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_guard = std::make_unique<PrompterGuard>(m_prompter.get());
    // ImagePath ends with a slash because the tests build photo paths by appending a bare file
    // name to it, as in ImagePath + "0001.jpg".
    App::ImagePath = m_program->dir.filePath(u"Images"_s) + u'/';
    QDir().mkpath(App::ImagePath);
}

// The order matters. The data module was built on m_program->db and the guard refers to the
// prompter, so each goes before what it uses. App::Reset then clears the application-wide state
// that init set.
void Tst_memberdialogs::cleanup()
{
    m_dm.reset();
    m_guard.reset();
    m_prompter.reset();
    m_program.reset();
    App::Reset();
}

// The search criterion outlives the dialog. The dialog opens on the stored index, with radio
// button rbFindN checked for criterion N, and writes the current criterion back when it closes by
// Esc or by btnCloseClick.
void Tst_memberdialogs::findCriterionRemembered()
{
    openDm();
    // Written before the dialog is constructed, so the new dialog opens on criterion 3.
    WriteLastSearchCriterion(3);
    {
        TFrmGoFind dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), u"고객찾기"_s);
        QCOMPARE(dlg.rgFind->title(), u"찾는 조건"_s);
        QCOMPARE(dlg.criterion(), 3);
        QVERIFY(dlg.findChild<QRadioButton*>(u"rbFind3"_s)->isChecked());

        // Clicking a criterion puts the focus into the text box.
        dlg.FindGrid->setFocus();
        QTest::mouseClick(dlg.findChild<QRadioButton*>(u"rbFind1"_s), Qt::LeftButton);
        QCOMPARE(dlg.criterion(), 1);
        QCOMPARE(QApplication::focusWidget(), dlg.edtFind);

        // Esc in the text box closes and stores the criterion.
        QTest::keyClick(dlg.edtFind, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    // The inner block has destroyed the first dialog by now. The stored value is 1, the criterion
    // clicked last, not the 3 the dialog opened with.
    QCOMPARE(ReadLastSearchCriterion(), 1);

    // A stored value out of range starts with the first criterion.
    WriteLastSearchCriterion(9);
    TFrmGoFind dlg;
    // A stored 9 falls back to criterion 0. Valid criteria therefore include 0 through 4, the
    // range these tests use.
    QCOMPARE(dlg.criterion(), 0);
    dlg.setCriterion(4);
    dlg.btnCloseClick();
    QCOMPARE(ReadLastSearchCriterion(), 4);
    QVERIFY(m_prompter->allUsed());
}

// Criterion 1 searches the mobile phone column. The typed " 010 " is trimmed, and it matches 0001
// and 0003 (both 010-...) but not 0002 (011-...). After the search the grid holds those two rows
// in that order, with focus on the first.
void Tst_memberdialogs::findKeysAndSelect()
{
    member(u"0001"_s, u"가"_s, u"010-1111-1111"_s);
    member(u"0002"_s, u"나"_s, u"011-222-2222"_s);
    member(u"0003"_s, u"다"_s, u"010-3333-3333"_s);
    openDm();
    WriteLastSearchCriterion(1);
    TFrmGoFind dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.edtFind);

    // Enter searches, empties the box and moves to the first result.
    QTest::keyClicks(dlg.edtFind, u" 010 "_s);
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.edtFind->text(), QString());
    // Two rows: 0001 and 0003.
    QCOMPARE(dlg.FindModel->rowCount(), 2);
    QCOMPARE(QApplication::focusWidget(), dlg.FindGrid);
    QCOMPARE(dlg.FindGrid->currentIndex().row(), 0);
    // The grid shows the five member-search columns with the same captions that tst_memberservice
    // checks on MemberSearchColumns.
    const QStringList headers { u"회원번호"_s, u"성명"_s, u"자택전화"_s, u"이동전화"_s, u"영문이름"_s };
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(dlg.FindModel->headerData(c, Qt::Horizontal).toString(), headers.at(c));
    QVERIFY(dlg.FindGrid->editTriggers() == QAbstractItemView::NoEditTriggers);

    // Enter in the grid picks the current row.
    QTest::keyClick(dlg.FindGrid, Qt::Key_Down);
    QTest::keyClick(dlg.FindGrid, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(current(), u"0003"_s);
    // Picking a row switches GoMast from the IName order set in openDm to the IGono index.
    QCOMPARE(m_dm->DbGomast->indexName(), u"IGono"_s);
    QCOMPARE(ReadLastSearchCriterion(), 1);
    QVERIFY(m_prompter->allUsed());
}

// Criterion 2 searches the name column. Clicking btnFind strips spaces and apostrophes, so " O'Bri
// " becomes "OBri". That matches OBrien and OBrian but not Kim, and, unlike Enter, the cleaned
// text stays in the box.
void Tst_memberdialogs::findButtonsAndDoubleClick()
{
    member(u"0001"_s, u"OBrien"_s);
    member(u"0002"_s, u"OBrian"_s);
    member(u"0003"_s, u"Kim"_s);
    openDm();
    WriteLastSearchCriterion(2);
    TFrmGoFind dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // The button searches the cleaned text and leaves it in the box.
    dlg.edtFind->setText(u" O'Bri "_s);
    QTest::mouseClick(dlg.btnFind, Qt::LeftButton);
    QCOMPARE(dlg.edtFind->text(), u"OBri"_s);
    QCOMPARE(dlg.FindModel->rowCount(), 2);

    // Row 1 of the result is OBrian, member 0002. A single click first makes that row current, and
    // the double click on the same spot accepts the dialog with it.
    const QRect second = dlg.FindGrid->visualRect(dlg.FindModel->index(1, 1));
    QTest::mouseClick(dlg.FindGrid->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(dlg.FindGrid->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(current(), u"0002"_s);
    QVERIFY(m_prompter->allUsed());
}

// Checks the quiet paths: a search that cleans down to nothing, a search with no match, and a
// select with no rows. None of them raises a message or moves GoMast off 0001. The test then
// checks that over-long pasted text is cut to the size of the searched field.
void Tst_memberdialogs::findNothing()
{
    member(u"0001"_s, u"가"_s, u"010-1111-1111"_s);
    member(u"0002"_s, u"나"_s);
    openDm();
    m_dm->DbGomast->first();
    WriteLastSearchCriterion(2);
    TFrmGoFind dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Only spaces and apostrophes: nothing happens.
    QTest::keyClicks(dlg.edtFind, u" ' "_s);
    // Space on the focused button presses it, the same as a mouse click.
    QTest::keyClick(dlg.btnFind, Qt::Key_Space);
    // The text " ' " cleans to an empty string. The box shows that, no search runs, and the grid
    // stays empty.
    QCOMPARE(dlg.edtFind->text(), QString());
    QCOMPARE(dlg.FindModel->rowCount(), 0);

    // No match: an empty grid, no message, the focus stays.
    dlg.edtFind->setText(u"없음"_s);
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(dlg.FindModel->rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), dlg.edtFind);
    QVERIFY(dlg.isVisible());
    // Selecting without rows does nothing.
    dlg.btnSelectClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(current(), u"0001"_s);
    QVERIFY(m_prompter->shown().isEmpty());

    // A pasted text far past the name's size stops at the field's bytes:
    // the search runs (finding nothing) instead of failing in the engine.
    const int nameBytes = Schema::table(u"GoMast"_s)->field(u"Name"_s)->size;
    dlg.edtFind->clear();
    QApplication::clipboard()->setText(QString(100000, u'가'));
    dlg.edtFind->paste();
    QCOMPARE(dlg.edtFind->text(), QString(nameBytes / 2, u'가'));
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(dlg.FindModel->rowCount(), 0);
    QVERIFY(m_prompter->shown().isEmpty());
    // The phone criterion takes its own field's size.
    dlg.FindGroup->button(1)->click();
    dlg.edtFind->clear();
    QApplication::clipboard()->setText(QString(500, u'1'));
    dlg.edtFind->paste();
    QCOMPARE(dlg.edtFind->text().size(), Schema::table(u"GoMast"_s)->field(u"HandPhone"_s)->size);
}

// Criterion 4 looks a member up by number. Each row pairs the typed text with the single message
// expected. An empty message means the number should be found and the dialog should accept.
void Tst_memberdialogs::findByNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // With ReadEnd 6, "123" is padded to "000123", which is on file.
    QTest::newRow("padded to the reader width") << u"123"_s << QString();
    QTest::newRow("not on file") << u"999"_s << u"해당 회원번호가 없습니다."_s;
    QTest::newRow("not a number") << u"12a"_s << u"고객번호를 잘못 입력하였습니다."_s;
    // The expected text is whatever MemberNumberError gives for this path-like input, so the row
    // follows that function's wording.
    QTest::newRow("a path") << u"../1"_s << MemberNumberError(u"../1"_s);
}

void Tst_memberdialogs::findByNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // ReadEnd in Setup is the width that typed numbers are padded to before the lookup.
    m_program->db.exec(u"INSERT INTO Setup (ReadEnd) VALUES (6)"_s);
    member(u"000100"_s, u"가"_s);
    member(u"000123"_s, u"나"_s);
    openDm();
    // Under the IName order GoMast starts on 000100; a refused number must leave it there.
    m_dm->DbGomast->first();
    WriteLastSearchCriterion(4);
    TFrmGoFind dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(dlg.edtFind, typed);
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    if (message.isEmpty()) {
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(current(), u"000123"_s);
        QVERIFY(m_prompter->shown().isEmpty());
    } else {
        QVERIFY(dlg.isVisible());
        // Exactly one message per refusal, recorded by the scripted prompter instead of shown.
        QCOMPARE(m_prompter->shown().size(), 1);
        QCOMPARE(m_prompter->shown().at(0).text, message);
        QCOMPARE(current(), u"000100"_s);
    }
}

// Esc in the result grid rejects the dialog just as it does in the text box. Once the dialog is
// closed, the FindSet result dataset is no longer active.
void Tst_memberdialogs::findEscFromGrid()
{
    member(u"0001"_s, u"가"_s);
    openDm();
    WriteLastSearchCriterion(2);
    TFrmGoFind dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.edtFind->setText(u"가"_s);
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.FindGrid);
    QTest::keyClick(dlg.FindGrid, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.FindSet->isActive());
}

// A full number change through the dialog. Enter in the new-number box only moves focus to OK.
// Enter on OK renumbers member 0001 to 0100 in GoMast and Visit and renames the photo 0001.jpg to
// 0100.jpg.
void Tst_memberdialogs::gonoEditChanges()
{
    member(u"0001"_s, u"홍길동"_s, QString(), u"0001.jpg"_s);
    member(u"0002"_s, u"이웃"_s);
    // A Visit row under 0001 shows that rows in other tables move with the number.
    m_program->db.exec(u"INSERT INTO Visit (Gono, Name, InDate) VALUES ('0001', '홍길동', '2024-01-01')"_s);
    // An empty file is enough, because only the file's presence and name are checked afterwards.
    QFile photo(App::ImagePath + u"0001.jpg"_s);
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.close();
    openDm();
    QVERIFY(m_dm->DbGomast->locate(u"Gono"_s, { u"0001"_s }));
    // GoMast is put into Edit before the dialog opens, and it must still be editing, on the new
    // number, when the dialog closes.
    m_dm->DbGomast->edit();

    TFrmGonoEdit dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), u"고객번호변경"_s);
    // The old-number box is filled from the member GoMast stands on.
    QCOMPARE(dlg.edtOldGono->text(), u"0001"_s);
    QCOMPARE(QApplication::focusWidget(), dlg.edtNewGono);

    QTest::keyClicks(dlg.edtNewGono, u"0100"_s);
    QTest::keyClick(dlg.edtNewGono, Qt::Key_Return);
    // Still visible after the first Enter, because that key only moved focus on to btnOk.
    QVERIFY(dlg.isVisible());
    QCOMPARE(QApplication::focusWidget(), dlg.btnOk);
    QTest::keyClick(dlg.btnOk, Qt::Key_Return);

    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(count(u"GoMast"_s, u"0100"_s), 1);
    QCOMPARE(count(u"Visit"_s, u"0100"_s), 1);
    QVERIFY(QFile::exists(App::ImagePath + u"0100.jpg"_s));
    // The entry window goes on editing the renumbered member.
    QCOMPARE(m_dm->DbGomast->state(), Dataset::State::Edit);
    QCOMPARE(current(), u"0100"_s);
    // DbVisit now follows the renumbered member and sees its one visit.
    QCOMPARE(m_dm->DbVisit->recordCount(), 1);
    QVERIFY(m_prompter->shown().isEmpty());
}

// A new number that already belongs to another member is refused with one Confirmation message
// that carries only a Yes button. The dialog stays open with focus back in the new-number box, and
// both member rows are unchanged.
void Tst_memberdialogs::gonoEditExistingNumber()
{
    member(u"0001"_s, u"홍길동"_s);
    member(u"0002"_s, u"이웃"_s);
    openDm();
    QVERIFY(m_dm->DbGomast->locate(u"Gono"_s, { u"0001"_s }));
    TFrmGonoEdit dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(dlg.edtNewGono, u"0002"_s);
    // The answer is queued before the click because the message is raised while the click is
    // handled.
    m_prompter->expect(Answer::Yes);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);

    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompter->shown().size(), 1);
    const auto shown = m_prompter->shown().at(0);
    // Two carriage returns, not newlines, separate the message's two sentences.
    QCOMPARE(shown.text, u"이미 있는 번호입니다.\r\r다른 번호를 입력하세요"_s);
    QCOMPARE(shown.kind, MsgKind::Confirmation);
    QCOMPARE(shown.buttons, Buttons::Yes);
    QCOMPARE(QApplication::focusWidget(), dlg.edtNewGono);
    QCOMPARE(current(), u"0001"_s);
    QCOMPARE(count(u"GoMast"_s, u"0001"_s), 1);
    QCOMPARE(count(u"GoMast"_s, u"0002"_s), 1);
    QVERIFY(m_prompter->allUsed());
}

// An empty oldNo leaves the box holding 0001, the number filled in from GoMast. A blank new
// number, or an old number with no member, is refused with a single Warning.
void Tst_memberdialogs::gonoEditRefusals_data()
{
    QTest::addColumn<QString>("oldNo");
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << u"  "_s << u"새번호를 입력하세요."_s;
    QTest::newRow("unknown old number")
        << u"5555"_s << u"0100"_s << u"기존번호에 해당하는 회원이 없습니다."_s;
}

void Tst_memberdialogs::gonoEditRefusals()
{
    QFETCH(QString, oldNo);
    QFETCH(QString, newNo);
    QFETCH(QString, message);
    member(u"0001"_s, u"홍길동"_s);
    openDm();
    m_dm->DbGomast->first();
    TFrmGonoEdit dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    if (!oldNo.isEmpty())
        dlg.edtOldGono->setText(oldNo);
    dlg.edtNewGono->setText(newNo);
    // Calls the OK handler directly, so only the dialog's own checks run, without key or mouse
    // handling.
    dlg.btnOkClick();
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Warning);
    QCOMPARE(m_prompter->shown().at(0).text, message);
    QCOMPARE(count(u"GoMast"_s, u"0001"_s), 1);
    // One GoMast row overall, so nothing was inserted or renumbered.
    QCOMPARE(m_program->db.rowCount(u"GoMast"_s), 1);
}

// Cancel closes with Rejected even after a new number was typed, and no row takes the new number.
void Tst_memberdialogs::gonoEditCancel()
{
    member(u"0001"_s, u"홍길동"_s);
    openDm();
    m_dm->DbGomast->first();
    TFrmGonoEdit dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(dlg.edtNewGono, u"0100"_s);
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(count(u"GoMast"_s, u"0001"_s), 1);
    QCOMPARE(count(u"GoMast"_s, u"0100"_s), 0);
}

// TFrmPostFind is built from a list of rows rather than from the database. Three dialogs over the
// same two rows check picking by Enter, picking by double click, and leaving by Esc.
void Tst_memberdialogs::postFindPick()
{
    QList<PostcodeRow> rows;
    rows.append(
        { u"135-081"_s, u"서울"_s, u"강남구"_s, u"역삼1동"_s, QString(), QString(), u"1~10"_s, QString() });
    rows.append(
        { u"135-082"_s, u"서울"_s, u"강남구"_s, u"역삼2동"_s, QString(), QString(), QString(), u"빌딩"_s });
    {
        TFrmPostFind dlg(rows);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), u"우편번호 찾기(선택 후 엔터를 누르세요)"_s);
        const QStringList headers { u"우편번호"_s, u"시도"_s, u"시군구"_s, u"읍면동"_s, u"리"_s, u"도서"_s,
            u"번지"_s, u"대량발송처"_s };
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(dlg.PostGrid->horizontalHeaderItem(c)->text(), headers.at(c));
        // The first row is current from the start, so one Down reaches the second.
        QCOMPARE(dlg.PostGrid->currentRow(), 0);
        // Column 6 holds each row's seventh value, here the 1~10 range.
        QCOMPARE(dlg.PostGrid->item(0, 6)->text(), u"1~10"_s);
        QCOMPARE(dlg.btnOk->text(), u"선택"_s);
        QCOMPARE(dlg.btnCancel->text(), u"취소"_s);

        QTest::keyClick(dlg.PostGrid, Qt::Key_Down);
        QTest::keyClick(dlg.PostGrid, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // selectedRow gives back the whole picked row, including its last field.
        QCOMPARE(dlg.selectedRow().zipcode, u"135-082"_s);
        QCOMPARE(dlg.selectedRow().abulk, u"빌딩"_s);
    }
    {
        TFrmPostFind dlg(rows);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const QRect first = dlg.PostGrid->visualRect(dlg.PostGrid->model()->index(0, 0));
        QTest::mouseClick(dlg.PostGrid->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(dlg.PostGrid->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.selectedRow().zipcode, u"135-081"_s);
    }
    {
        TFrmPostFind dlg(rows);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Esc rejects the dialog, and selectedRow then has an empty zipcode.
        QTest::keyClick(dlg.PostGrid, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.selectedRow().zipcode, QString());
    }
}

// Each new number carries a character or shape that the number check refuses: a parent-folder
// step, a slash, a backslash, two dots, a colon or a leading dot.
void Tst_memberdialogs::gonoEditUnsafeNumber_data()
{
    QTest::addColumn<QString>("newNo");
    QTest::newRow("parent folder") << u"../x"_s;
    QTest::newRow("slash") << u"a/b"_s;
    QTest::newRow("backslash") << u"a\\b"_s;
    QTest::newRow("two dots") << u"1..2"_s;
    QTest::newRow("colon") << u"a:b"_s;
    QTest::newRow("leading dot") << u".hidden"_s;
}

// A new number names the photo file: one that would lead out of the photo
// folder is refused with a message, and nothing is renamed or renumbered.
void Tst_memberdialogs::gonoEditUnsafeNumber()
{
    QFETCH(QString, newNo);
    member(u"0001"_s, u"홍길동"_s, QString(), u"0001.jpg"_s);
    m_program->db.exec(u"INSERT INTO Visit (Gono, Name, InDate) VALUES ('0001', '홍길동', '2024-01-01')"_s);
    QFile photo(App::ImagePath + u"0001.jpg"_s);
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.close();
    // Lists every file under the program folder, hidden ones and subfolders included, sorted so
    // two snapshots compare equal whatever order the walk takes. Comparing the snapshots before
    // and after shows that no file was created, renamed or removed anywhere, not only in Images.
    const auto files = [this] {
        QStringList out;
        QDirIterator it(m_program->dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    };
    const QStringList before = files();
    openDm();
    QVERIFY(m_dm->DbGomast->locate(u"Gono"_s, { u"0001"_s }));
    m_dm->DbGomast->edit();

    TFrmGonoEdit dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(dlg.edtNewGono, newNo);
    // The box takes the typed text as it is, so the refusal comes from the OK step and not from an
    // input limit.
    QCOMPARE(dlg.edtNewGono->text(), newNo);
    // Enter moves focus to OK, and Enter on OK runs the change, as in gonoEditChanges.
    QTest::keyClick(dlg.edtNewGono, Qt::Key_Return);
    QTest::keyClick(dlg.btnOk, Qt::Key_Return);

    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(m_prompter->shown().at(0).kind, MsgKind::Warning);
    // Only the first sentence of the warning is fixed; anything after it is not compared.
    QVERIFY(m_prompter->shown().at(0).text.startsWith(u"새번호에 쓸 수 없는 문자가 있습니다."_s));
    QCOMPARE(QApplication::focusWidget(), dlg.edtNewGono);
    QCOMPARE(files(), before);
    QCOMPARE(count(u"GoMast"_s, u"0001"_s), 1);
    QCOMPARE(count(u"Visit"_s, u"0001"_s), 1);
    // imgpath still names the old photo.
    QCOMPARE(m_program->db.scalar(u"SELECT imgpath FROM GoMast"_s).toString(), u"0001.jpg"_s);
}

QTEST_MAIN(Tst_memberdialogs)
#include "tst_memberdialogs.moc"
