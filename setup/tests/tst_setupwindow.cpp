// "기초설정" driven as the desk uses it: typing into the boxes, "적용", and
// the setup row and Vigorant.ini read back.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "setup/uSetup.h"
#include "widgets/tests/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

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
        App::DataPath = GetAliasPath(MainAlias);
    }
    ~Env()
    {
        dm.reset();
        Dm = nullptr;
        App::Reset();
    }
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

// Runs act once the setup window is up; true when it came up.
bool withSetup(const std::function<void(TFrmSetup*)>& act)
{
    bool seen = false;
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
        env.prompts.expect(Answer::Yes); // the update question
        const bool seen = withSetup([&](TFrmSetup* w) {
            QVERIFY(w->chkAutoUpdate->isChecked());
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
            QTest::mouseClick(w->chkAutoUpdate, Qt::LeftButton);
            w->close();
        });
        QVERIFY(seen);
        QCOMPARE(env.row(), before);
        QCOMPARE(ReadAutoUpdateSetting(), 1);
    }

    // A missing backup folder is made when the desk says so; a member number
    // width change with members present is asked about.
    void backupFolderAndWidth()
    {
        Env env;
        WriteAutoUpdate(IniPath(), 0);
        env.db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES ('00001', '가')"));
        const QString folder = env.dir.filePath(QStringLiteral("new/backup"));
        env.prompts.expect(Answer::Yes); // make the folder
        env.prompts.expect(Answer::No); // keep the width
        bool firstStayed = false;
        const bool seen = withSetup([&](TFrmSetup* w) {
            retype(w->edBackupPath, folder);
            retype(w->edReadEnd, QStringLiteral("6"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
            firstStayed = w->isVisible();
            retype(w->edReadEnd, QStringLiteral("5"));
            QTest::mouseClick(w->btnApply, Qt::LeftButton);
        });
        QVERIFY(seen);
        QVERIFY(firstStayed);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(env.prompts.allUsed());
        QVERIFY(env.row().endsWith(QStringLiteral("|5|0|0|NONE|NONE|1|0|0|") + folder));
    }
};

QTEST_MAIN(TestSetupWindow)
#include "tst_setupwindow.moc"
