/*
 * Qt Test cases for the birthday greeting window, the message and input boxes of WidgetPrompter,
 * and ActiveFormIsNot. Most tests first arm onModal, then call a function that blocks in a modal
 * loop. The timer callback fires inside that loop, records what the window shows and presses a key
 * or button to end it. The test checks the recorded values only after the blocking call returns,
 * so onModal must always be armed before the call, never after it.
 */
#include "widgets/activeform.h"
#include "widgets/uBirthday.h"
#include "widgets/widgetprompter.h"

#include <QtTest>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs check on the modal window once it is up; the result is read after exec() returns.
void onModal(std::function<void(QWidget*)> act)
{
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop started
    // right after onModal returns.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            act(modal);
            return;
        }
        // One retry 20 ms later; if still no modal window is up, act gets null, so every callback
        // must handle a null widget.
        QTimer::singleShot(20, [act] { act(QApplication::activeModalWidget()); });
    });
}

// Matches the exact caption and returns the first match, or null when none has it, in which case
// callers reject the window so exec() still returns.
QPushButton* buttonWithText(QWidget* window, const QString& text)
{
    const auto buttons = window->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// QTEST_MAIN runs these slots in declaration order; each *_data slot feeds rows to the slot of the
// same name.
class CommonUiTest : public QObject {
    Q_OBJECT
private slots:
    void birthdayWindowLinesAndEscape();
    void birthdayWindowClosesOnPictureAndButton_data();
    void birthdayWindowClosesOnPictureAndButton();
    void noBirthdayWindowWhenNotDue();
    void messageBox_data();
    void messageBox();
    void messageBoxEnter_data();
    void messageBoxEnter();
    void inputBox();
    void activeFormIsNot();
};

void CommonUiTest::birthdayWindowLinesAndEscape()
{
    QString first, second;
    bool frameless = false;
    bool seen = false;
    onModal([&](QWidget* w) {
        auto* frm = qobject_cast<TFrmBirthday*>(w);
        if (!frm)
            return;
        // The test expects the global FrmBirthday to point at the shown window while it is open,
        // and to be null again after it closes.
        seen = FrmBirthday == frm;
        first = frm->firstLine();
        second = frm->secondLine();
        frameless = frm->windowFlags().testFlag(Qt::FramelessWindowHint);
        QTest::keyClick(frm, Qt::Key_Escape);
    });
    // The birthday falls two days after the given date with 3 passed, and the test expects the
    // window to show; noBirthdayWindowWhenNotDue passes 3 with the birthday five days out and
    // expects none.
    BirthdayGreeting(nullptr, u"홍길동"_s, u"2024-06-17"_s, 3, QDate(2024, 6, 15));
    QVERIFY(seen);
    QVERIFY(frameless);
    QCOMPARE(first, u"홍길동님의"_s);
    QCOMPARE(second, u"생일[2024-06-17] 을 축하드립니다."_s);
    QCOMPARE(FrmBirthday, nullptr);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void CommonUiTest::birthdayWindowClosesOnPictureAndButton_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("picture") << u"imgPicture"_s;
    QTest::newRow("button") << u"btnClose"_s;
}

void CommonUiTest::birthdayWindowClosesOnPictureAndButton()
{
    QFETCH(QString, target);
    bool clicked = false;
    onModal([&](QWidget* w) {
        // w may be null when no window came up; the child is looked up by the object name from the
        // data row.
        if (auto* child = w ? w->findChild<QWidget*>(target) : nullptr) {
            if (auto* b = qobject_cast<QPushButton*>(child))
                QVERIFY2(b->text() == u"닫기"_s, "close button caption");
            QTest::mouseClick(child, Qt::LeftButton);
            clicked = true;
        }
    });
    // The birthday equals the given date and 0 is passed, so the window is expected to show.
    BirthdayGreeting(nullptr, u"김"_s, u"2024-06-15"_s, 0, QDate(2024, 6, 15));
    QVERIFY(clicked);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void CommonUiTest::noBirthdayWindowWhenNotDue()
{
    bool shown = false;
    onModal([&](QWidget* w) {
        if (w) {
            shown = true;
            w->close();
        }
    });
    BirthdayGreeting(nullptr, u"김"_s, u"2024-06-20"_s, 3, QDate(2024, 6, 15));
    // The wait lets the zero-delay timer and its 20 ms retry run; with no modal window the
    // callback gets null and shown stays false.
    QTest::qWait(50);
    QVERIFY(!shown);
}

void CommonUiTest::messageBox_data()
{
    QTest::addColumn<MsgKind>("kind");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<Answer>("answer");
    // The icon is stored as an int so QTEST can compare it with int(box->icon()).
    QTest::addColumn<int>("icon");

    QTest::newRow("question yes") << MsgKind::Confirmation << Buttons::YesNo << u"예"_s << Answer::Yes
                                  << int(QMessageBox::Question);
    QTest::newRow("question no") << MsgKind::Confirmation << Buttons::YesNo << u"아니오"_s << Answer::No
                                 << int(QMessageBox::Question);
    // A confirmation with a single Yes button still shows the question icon.
    QTest::newRow("notice with yes only")
        << MsgKind::Confirmation << Buttons::Yes << u"예"_s << Answer::Yes << int(QMessageBox::Question);
    QTest::newRow("warning ok/cancel")
        << MsgKind::Warning << Buttons::OkCancel << u"취소"_s << Answer::Cancel << int(QMessageBox::Warning);
    QTest::newRow("error ok") << MsgKind::Error << Buttons::Ok << u"확인"_s << Answer::Ok
                              << int(QMessageBox::Critical);
    QTest::newRow("information ok") << MsgKind::Information << Buttons::Ok << u"확인"_s << Answer::Ok
                                    << int(QMessageBox::Information);
}

// Enter presses the default button: "아니오" for questions that delete or overwrite.
void CommonUiTest::messageBoxEnter_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");

    QTest::newRow("question, Enter") << Buttons::YesNo << int(Qt::Key_Return) << Answer::Yes;
    QTest::newRow("destructive question, Enter")
        << Buttons::YesNoDefaultNo << int(Qt::Key_Return) << Answer::No;
    QTest::newRow("destructive question, keypad Enter")
        << Buttons::YesNoDefaultNo << int(Qt::Key_Enter) << Answer::No;
    // Esc gives No as well, the same answer as Enter on this button set.
    QTest::newRow("destructive question, Esc")
        << Buttons::YesNoDefaultNo << int(Qt::Key_Escape) << Answer::No;
}

void CommonUiTest::messageBoxEnter()
{
    QFETCH(Buttons, buttons);
    QFETCH(int, key);
    bool seen = false;
    onModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        seen = true;
        // The key is carried through the data table as an int and cast back to Qt::Key here.
        QTest::keyClick(box, Qt::Key(key));
    });
    WidgetPrompter prompter;
    QTEST(prompter.message(MsgKind::Warning, u"삭제할까요?"_s, buttons), "answer");
    QVERIFY(seen);
}

void CommonUiTest::messageBox()
{
    QFETCH(MsgKind, kind);
    QFETCH(Buttons, buttons);
    QFETCH(QString, press);

    QString title, text;
    int icon = -1;
    bool pressed = false;
    onModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = int(box->icon());
        // Pressing by caption checks the Korean button text; if it is missing the box is rejected
        // so exec() returns and pressed stays false, failing the test.
        if (QPushButton* b = buttonWithText(box, press)) {
            b->click();
            pressed = true;
        } else {
            box->reject();
        }
    });
    WidgetPrompter prompter;
    // The text mixes a lone CR and a CRLF; the test expects both to reach the box as a single LF
    // each, and the title to be "Vigorant".
    const Answer answer = prompter.message(kind, u"첫 줄\r둘째 줄\r\n셋째 줄"_s, buttons);
    QVERIFY(pressed);
    QTEST(answer, "answer");
    QTEST(icon, "icon");
    QCOMPARE(title, u"Vigorant"_s);
    QCOMPARE(text, u"첫 줄\n둘째 줄\n셋째 줄"_s);
}

void CommonUiTest::inputBox()
{
    WidgetPrompter prompter;
    for (const bool accept : { true, false }) {
        QString shownDefault;
        // onModal fires only once, so each loop pass arms it again before inputBox blocks.
        onModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog)
                return;
            shownDefault = dialog->textValue();
            // The new value is set before either button is pressed, so the cancel pass shows that
            // cancelling leaves value at its default.
            dialog->setTextValue(u"0042"_s);
            if (QPushButton* b = buttonWithText(dialog, accept ? u"확인"_s : u"취소"_s))
                b->click();
            else
                dialog->reject();
        });
        QString value = u"0001"_s;
        // value is both the default shown in the dialog and, on OK only, the result.
        QCOMPARE(prompter.inputBox(u"회원번호 변경"_s, u"새 번호"_s, value), accept);
        QCOMPARE(shownDefault, u"0001"_s);
        QCOMPARE(value, accept ? u"0042"_s : u"0001"_s);
    }
}

void CommonUiTest::activeFormIsNot()
{
    QVERIFY(ActiveFormIsNot(u"FrmCustomer"_s)); // nothing active
    QWidget window;
    window.setObjectName(u"FrmCustomer"_s);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The name is compared without regard to case: "frmcustomer" matches the window named
    // "FrmCustomer".
    QVERIFY(!ActiveFormIsNot(u"frmcustomer"_s));
    QVERIFY(ActiveFormIsNot(u"FrmMain"_s));
}

// QTEST_MAIN creates the QApplication the widget tests need.
QTEST_MAIN(CommonUiTest)
#include "tst_commonui.moc"
