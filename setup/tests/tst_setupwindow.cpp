// "기초설정" driven as the desk uses it: typing into the boxes, "적용", and
// the setup row and Vigorant.ini read back.

#include "attendance/ticketprintsettings.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "setup/tests/socatpair.h"
#include "setup/uSetup.h"
#include "widgets/tests/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Gives one test its own program folder, scripted prompt answers and a fresh database with its
// tables created and upgraded. It also publishes the data module through the global Dm. The
// destructor clears Dm and calls App::Reset(), so the next test does not inherit global state.
struct Env {
    QTemporaryDir dir { testTempBase() + QStringLiteral("/setupwin-XXXXXX") };
    ScriptedPrompter prompts;
    PrompterGuard guard { &prompts };
    Database db;
    std::unique_ptr<TDm> dm;

    Env()
    {
        App::Reset();
        SetProgramDir(dir.path());
        QVERIFY(CreateTables(db));
        UpgradeTables(db);
        dm = std::make_unique<TDm>(db);
        Dm = dm.get();
        // Data checks in the setup window compare against App::DataPath, so it is set to the main
        // alias's folder.
        App::DataPath = GetAliasPath(MainAlias);
    }
    ~Env()
    {
        // The TDm is destroyed before the global pointer to it is cleared. Nothing is left
        // pointing at a dead object.
        dm.reset();
        Dm = nullptr;
        App::Reset();
    }
    // Returns the twelve Setup columns in the select's order, joined by '|', for example
    // "KT2220|COM2|3|8|2.5|...". It returns an empty string when there is no row. The loop count
    // of 12 must match the column list.
    QString row() const
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT Reader, Port, ReadStart, ReadEnd, CashRate, CreditRate, "
                                             "Printer, Port2, BirthChk, BackupChk, "
                                             "PrinterUse, BackupPath FROM Setup"));
        QStringList values;
        if (Database::next(q)) {
            for (int c = 0; c < 12; ++c)
                values << q.value(c).toString();
        }
        return values.join(QLatin1Char('|'));
    }
};

// Replaces a box's text as a user would. It focuses the box and selects all of it (for an editable
// combo, its line edit). One Backspace deletes the selection, then the new text is typed.
void retype(QWidget* box, const QString& text)
{
    box->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(box))
        combo->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
}

// Picks an item of a fixed list with the keyboard, as the desk does.
void choose(QComboBox* box, const QString& text)
{
    // The test fails at once if the item is not in the list, because the loop below could never
    // reach it.
    const int wanted = box->findText(text);
    QVERIFY2(wanted >= 0, qPrintable(text));
    box->setFocus();
    while (box->currentIndex() != wanted) {
        const int before = box->currentIndex();
        // Each key press moves one item toward the wanted one, Down when below it and Up when
        // above it.
        QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        // If a key press leaves the index unchanged, the while loop would spin forever, so the
        // test stops here instead.
        QVERIFY(box->currentIndex() != before);
    }
}

// The [TicketPrinter] section as "key=value" lines; empty when there is none.
QString ticketSection(const QString& ini)
{
    QFile file(ini);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The section runs from its header to just before the next "\n[" header, or to the end of the
    // file. A missing file and a missing section both give an empty string.
    const qsizetype at = text.indexOf(QStringLiteral("[TicketPrinter]"));
    if (at < 0)
        return {};
    QString section = text.mid(at);
    const qsizetype next = section.indexOf(QStringLiteral("\n["));
    return next < 0 ? section : section.left(next);
}

// Runs act once the setup window is up; true when it came up.
bool withSetup(const std::function<void(TFrmSetup*)>& act)
{
    bool seen = false;
    // The callback runs for modal widgets and ignores any that are not the setup window. It waits
    // up to 10 seconds for the window to be activated before acting. If the window is still open
    // afterwards, it is rejected so OpenSetup can return. A failed QVERIFY inside only leaves the
    // lambda, so callers check the returned flag.
    onModal([&](QWidget* w) {
        auto* setup = qobject_cast<TFrmSetup*>(w);
        if (!setup)
            return;
        seen = true;
        QVERIFY(QTest::qWaitFor([setup] { return setup->activated(); }, 10000));
        act(setup);
        if (setup->isVisible())
            setup->reject();
    });
    OpenSetup(nullptr);
    return seen;
}

} // namespace

class TestSetupWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every box typed into and "적용": the row holds what was typed; the
    // update question of a new installation is asked once and remembered.
    void typeAndApply()
    {
        Env env;
        const QString backup = env.dir.filePath(QStringLiteral("usb"));
        QDir().mkpath(backup);
        // One Yes is scripted for the update question. allUsed() shows it was asked on the first
        // opening, and the second opening shows it is not asked again.
        env.prompts.expect(Answer::Yes); // the update question
        const bool seen = withSetup([&](TFrmSetup* w) {
            QVERIFY(w->chkAutoUpdate->isChecked());
            // The default backup folder is the program folder's Backup, shown with native
            // separators.
            QCOMPARE(w->edBackupPath->text(),
                QDir::toNativeSeparators(env.dir.filePath(QStringLiteral("Backup"))));
            retype(w->cbReader, QStringLiteral("KT2220"));
            retype(w->cbPort, QStringLiteral("COM2"));
            retype(w->edReadStart, QStringLiteral("3"));
            retype(w->edReadEnd, QStringLiteral("8"));
            retype(w->edCashRate, QStringLiteral("2.5"));
            retype(w->edCreditRate, QStringLiteral("1.25"));
            retype(w->cbPrinter, QStringLiteral("SEEID"));
            retype(w->cbPort2, QStringLiteral("COM4"));
            retype(w->edBirthChk, QStringLiteral("3"));
            retype(w->edBackupChk, QStringLiteral("7"));
            // Clicking turns PrinterUse on, which is the "1" before the backup path in the
            // expected row.
            QTest::mouseClick(w->chkPrinterUse, Qt::LeftButton);
            retype(w->edBackupPath, backup);
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            QVERIFY(!w->isVisible());
        });
        QVERIFY(seen);
        QVERIFY(env.prompts.allUsed());
        QCOMPARE(env.row(), QStringLiteral("KT2220|COM2|3|8|2.5|1.25|SEEID|COM4|3|7|1|") + backup);
        QCOMPARE(ReadAutoUpdateSetting(), 1);

        // Opened again: no question, the stored values in the boxes.
        const bool again = withSetup([&](TFrmSetup* w) {
            QCOMPARE(w->edCashRate->text(), QStringLiteral("2.5"));
            QCOMPARE(w->cbPort->currentText(), QStringLiteral("COM2"));
            QVERIFY(w->chkAutoUpdate->isChecked());
        });
        QVERIFY(again);
        QVERIFY(env.prompts.allUsed());
    }

    // COM3 for both devices: the message, the window stays, nothing stored.
    void portClashStays()
    {
        Env env;
        // The auto-update setting is stored first, so no update question is asked. The only
        // scripted answer goes to the clash message.
        WriteAutoUpdate(IniPath(), 0);
        const QString before = env.row();
        env.prompts.expect(Answer::Ok);
        bool stayed = false;
        const bool seen = withSetup([&](TFrmSetup* w) {
            retype(w->cbPort, QStringLiteral("COM3"));
            retype(w->cbPort2, QStringLiteral("COM3"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            stayed = w->isVisible();
        });
        QVERIFY(seen);
        QVERIFY(stayed);
        // "\r\r" separates the lines of the prompt text.
        QCOMPARE(env.prompts.shown().last().text,
            QStringLiteral("포트가 중복설정되었습니다.\r\r포트설정을 다시 하세요"));
        QCOMPARE(env.row(), before);
    }

    // Closed without "적용" after changing the rates: the rates stay, the
    // update check box is written all the same.
    void closeKeepsRow()
    {
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        const QString before = env.row();
        const bool seen = withSetup([&](TFrmSetup* w) {
            retype(w->edCashRate, QStringLiteral("9"));
            // Clicking flips the stored 0 to 1. Closing without applying still writes this check
            // box, while the typed rate is dropped.
            QTest::mouseClick(w->chkAutoUpdate, Qt::LeftButton);
            w->close();
        });
        QVERIFY(seen);
        QCOMPARE(env.row(), before);
        QCOMPARE(ReadAutoUpdateSetting(), 1);
    }

    // The day-ticket printer group: chosen and typed, written to this desk's
    // Vigorant.ini on "적용" only, shown again when the window opens.
    void ticketPrinterApply()
    {
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        QVERIFY(QDir().mkpath(env.dir.filePath(QStringLiteral("Backup"))));
        SocatPair pty;
        // The device part only runs when socat is available. Everything else runs either way, and
        // the QSKIP at the end reports the part that was skipped.
        const bool device = pty.start(env.dir.path());
        QString font;
        const bool seen = withSetup([&](TFrmSetup* w) {
            // Output index 0 leaves the device box disabled. Index 1, chosen below, enables it,
            // disables the queue box, and is stored as EscPos.
            QCOMPARE(w->cbTicketOutput->currentIndex(), 0);
            QVERIFY(!w->cbTicketDevice->isEnabled());
            QCOMPARE(w->edTicketWidth->text(), QStringLiteral("80"));
            retype(w->edTicketWidth, QStringLiteral("58"));
            retype(w->edTicketHeight, QStringLiteral("40"));
            retype(w->edTicketTimeout, QStringLiteral("3000"));
            // The fixed-pitch fonts of this computer, and the stored one.
            QVERIFY(w->cbTicketFont->findText(QStringLiteral("NanumGothicCoding")) >= 0);
            // The first listed font is chosen by keyboard. choose() presses nothing if that font
            // is already current.
            font = w->cbTicketFont->itemText(0);
            choose(w->cbTicketFont, font);
            if (device) {
                choose(w->cbTicketOutput, w->cbTicketOutput->itemText(1));
                QVERIFY(w->cbTicketDevice->isEnabled());
                QVERIFY(!w->cbTicketQueue->isEnabled());
                retype(w->cbTicketDevice, pty.a);
                choose(w->cbTicketBaud, QStringLiteral("19200"));
            }
            // Nothing written before "적용".
            QVERIFY(ticketSection(IniPath()).isEmpty());
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            QVERIFY(!w->isVisible());
        });
        QVERIFY(seen);
        // Reads the section back from this desk's ini, proving that "적용" wrote it.
        const TicketPrinterSettings t = TicketPrinterSettings::Load(IniPath());
        QCOMPARE(t.paperWidthMm, 58);
        QCOMPARE(t.paperHeightMm, 40);
        QCOMPARE(t.timeoutMs, 3000);
        QCOMPARE(t.fontFamily, font);
        if (device) {
            QCOMPARE(t.output, TicketPrinterSettings::Output::EscPos);
            QCOMPARE(t.device, pty.a);
            QCOMPARE(t.baud, 19200);
        }
        const bool again = withSetup([&](TFrmSetup* w) {
            QCOMPARE(w->edTicketWidth->text(), QStringLiteral("58"));
            QCOMPARE(w->cbTicketFont->currentText(), font);
            QCOMPARE(w->cbTicketOutput->currentIndex(), device ? 1 : 0);
        });
        QVERIFY(again);
        // Skipped only after all checks ran, so the parts that did run still count.
        if (!device)
            QSKIP("socat is not installed (scripts/setup.sh installs it): the device part was not run");
    }

    // Each row gives a box's object name, the text to type, and the full message expected. The
    // device message puts the path on its own line.
    void ticketPrinterRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("width too small")
            << "edTicketWidth"
            << "10"
            << "입장권 용지 너비는 20에서 1000 사이의 mm 단위 정수로 입력하세요.";
        QTest::newRow("height not a number")
            << "edTicketHeight"
            << "5cm"
            << "입장권 용지 높이는 20에서 1000 사이의 mm 단위 정수로 입력하세요.";
        QTest::newRow("timeout too short") << "edTicketTimeout"
                                           << "50"
                                           << "입장권 프린터 응답 대기 시간은 100에서 600000 사이의 밀리초로 "
                                              "입력하세요.";
        QTest::newRow("missing device")
            << "cbTicketDevice"
            << "/dev/ttyNOPE9"
            << "입장권 프린터 장치를 열 수 없습니다.\r/dev/ttyNOPE9\r장치가 없습니다.";
    }

    // A bad value of the group: its message, the box focused, the window
    // stays, and neither the row nor Vigorant.ini is written.
    void ticketPrinterRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        const QString row = env.row();
        env.prompts.expect(Answer::Ok);
        bool stayed = false;
        bool focused = false;
        const bool seen = withSetup([&](TFrmSetup* w) {
            // The cash rate is changed too, so the unchanged row proves nothing from the setup row
            // was stored on refusal.
            retype(w->edCashRate, QStringLiteral("7"));
            auto* target = w->findChild<QWidget*>(box);
            QVERIFY(target);
            // The device box is only enabled after choosing output 1.
            if (target == w->cbTicketDevice)
                choose(w->cbTicketOutput, w->cbTicketOutput->itemText(1));
            retype(target, text);
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            stayed = w->isVisible();
            // For the editable device combo, focus lands on its line edit rather than on the combo
            // itself.
            focused = QApplication::focusWidget() == target
                || (target == w->cbTicketDevice
                    && QApplication::focusWidget() == w->cbTicketDevice->lineEdit());
        });
        QVERIFY(seen);
        QVERIFY(stayed);
        QVERIFY(focused);
        QVERIFY(env.prompts.allUsed());
        QCOMPARE(env.prompts.shown().last().text, message);
        QCOMPARE(env.row(), row);
        QCOMPARE(ticketSection(IniPath()), QString());
    }

    // Two desks over one database: the setup row is shared, the ticket
    // printer is each desk's own (its Vigorant.ini).
    void perDeskSettings()
    {
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        QVERIFY(QDir().mkpath(env.dir.filePath(QStringLiteral("Backup"))));
        const QString deskA = IniPath();
        const bool first = withSetup([&](TFrmSetup* w) {
            retype(w->edCashRate, QStringLiteral("3"));
            retype(w->edTicketWidth, QStringLiteral("58"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
        });
        QVERIFY(first);

        // Desk B: its own program folder, its alias on desk A's data.
        QTemporaryDir deskB(testTempBase() + QStringLiteral("/deskb-XXXXXX"));
        SetProgramDir(deskB.path());
        // Desk B's alias points at desk A's data folder, so both desks use one database but
        // separate ini files.
        QVERIFY(IniFile::writeString(AliasesPath(), MainAlias, QStringLiteral("PATH"), App::DataPath));
        QCOMPARE(GetAliasPath(MainAlias), App::DataPath);
        WriteAutoUpdate(IniPath(), 0);
        QVERIFY(IniPath() != deskA);
        // The default backup folder is each desk's own.
        QVERIFY(QDir().mkpath(deskB.filePath(QStringLiteral("Backup"))));
        const bool second = withSetup([&](TFrmSetup* w) {
            QCOMPARE(w->edCashRate->text(), QStringLiteral("3"));
            // The cash rate comes from the shared row, while the ticket width is desk B's default,
            // 80.
            QCOMPARE(w->edTicketWidth->text(), QStringLiteral("80"));
            retype(w->edTicketWidth, QStringLiteral("76"));
            retype(w->edCashRate, QStringLiteral("4"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
        });
        QVERIFY(second);
        QCOMPARE(TicketPrinterSettings::Load(IniPath()).paperWidthMm, 76);
        QCOMPARE(TicketPrinterSettings::Load(deskA).paperWidthMm, 58);
        // "|4|0|" is the cash rate of 4 written by desk B, followed by a credit rate of 0.
        QVERIFY(env.row().contains(QStringLiteral("|4|0|")));
    }

    // A missing backup folder is made when the desk says so; a member number
    // width change with members present is asked about.
    void backupFolderAndWidth()
    {
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        // Having a member present is what makes changing the read range ask the width question.
        env.db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES ('00001', '가')"));
        const QString folder = env.dir.filePath(QStringLiteral("new/backup"));
        // The answers are used in order. Yes makes the missing folder; No keeps the old width and
        // leaves the window open.
        env.prompts.expect(Answer::Yes); // make the folder
        env.prompts.expect(Answer::No); // keep the width
        bool firstStayed = false;
        const bool seen = withSetup([&](TFrmSetup* w) {
            retype(w->edBackupPath, folder);
            retype(w->edReadEnd, QStringLiteral("6"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            firstStayed = w->isVisible();
            // Going back to 5 asks nothing more, since the folder now exists and the width is
            // unchanged.
            retype(w->edReadEnd, QStringLiteral("5"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
        });
        QVERIFY(seen);
        QVERIFY(firstStayed);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(env.prompts.allUsed());
        // The tail of the row reads: ReadEnd 5, both rates 0, printer and Port2 NONE, BirthChk 1,
        // BackupChk 0, PrinterUse 0, then the new folder.
        QVERIFY(env.row().endsWith(QStringLiteral("|5|0|0|NONE|NONE|1|0|0|") + folder));
    }
};

// The window tests need a full GUI application, unlike the check tests.
QTEST_MAIN(TestSetupWindow)
#include "tst_setupwindow.moc"
