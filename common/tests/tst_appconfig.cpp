/*
 * Tests the configuration accessors against a settings file in a fresh temporary program folder,
 * with a ScriptedPrompter answering every dialog. init points the program folder at a new
 * directory and installs the prompter before each test, and cleanup uninstalls it, so a prompt a
 * test did not script is counted as unexpected and answered with Cancel/No. Stored values are
 * checked through raw, which reads the file directly, so both the section and key names and the
 * stored forms of the values are pinned down.
 */
#include "common/appconfig.h"
#include "common/inifile.h"
#include "common/prompt.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class AppConfigTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsWithoutFile();
    void accessorsUseTheirKeys();
    void visitGridWidth_data();
    void visitGridWidth();
    void recordLastRun_data();
    void recordLastRun();
    void readAutoUpdateAsksOnce_data();
    void readAutoUpdateAsksOnce();
    void readAutoUpdateDoesNotAskWhenSet();
    void autoUpdateWanted_data();
    void autoUpdateWanted();
    void salesInfo();
    void emptyMasterPasswordFallsBack_data();
    void emptyMasterPasswordFallsBack();
    void failedSaveIsReported();
    void programDir();

private:
    // The "<missing>" default tells an absent key apart from one stored empty.
    QString raw(const QString& section, const QString& key) const
    {
        return IniFile::readString(IniPath(), section, key, u"<missing>"_s);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
};

void AppConfigTest::init()
{
    // Replacing the pointer destroys the previous test's directory, so each test starts without a
    // settings file.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SetProgramDir(m_dir->path());
    m_prompter.clear();
    setPrompter(&m_prompter);
}

void AppConfigTest::cleanup()
{
    // Uninstalling returns prompts() to the fallback, so the member prompter does not stay
    // installed after the test.
    setPrompter(nullptr);
}

void AppConfigTest::defaultsWithoutFile()
{
    QCOMPARE(IniPath(), m_dir->filePath(u"Vigorant.ini"_s));
    // Without a file the schema version is whatever default the caller passes, here 310 or 2.
    QCOMPARE(ReadSchemaVersion(310), 310);
    QCOMPARE(ReadSchemaVersion(2), 2);
    // ReadAutoUpdateSetting reports -1 for an unset value without asking, unlike ReadAutoUpdate.
    QCOMPARE(ReadAutoUpdateSetting(), -1);
    QCOMPARE(ReadVoiceOff(), false);
    QCOMPARE(ReadVisitCloseSeconds(), 2);
    QCOMPARE(ReadLastSearchCriterion(), 0);
    QCOMPARE(ReadCaptureDriver(), -1);
    QCOMPARE(ReadCountCheck(), true);
    QCOMPARE(ReadVisitGridWidth(), 300);
    QCOMPARE(ReadSmtpSettings().server, QString());
    QCOMPARE(ReadSuremSettings().left, 100);
    QCOMPARE(ReadSuremSettings().top, 150);
    QCOMPARE(ReadMsgGateUserId(), QString());
    QCOMPARE(ReadLastExecDate(), QString());
    QCOMPARE(ReadTimeServer(), u"time.bora.net"_s);
    QCOMPARE(ReadUpdateBaseUrl(), u"http://update.vigorant.co.kr/"_s);
    QCOMPARE(ReadDownloadBaseUrl(), u"http://update.vigorant.co.kr/"_s);
    QCOMPARE(ReadMasterInitialPassword(), u"1111"_s);
    // Reading alone does not create the file and shows no prompt.
    QVERIFY(!QFile::exists(IniPath()));
    QCOMPARE(m_prompter.shown().size(), 0);
}

void AppConfigTest::accessorsUseTheirKeys()
{
    WriteSchemaVersion(340);
    WriteVoiceOff(true);
    WriteVisitCloseSeconds(7);
    WriteLastSearchCriterion(3);
    WriteCaptureDriver(1);
    WriteCountCheck(false);
    WriteVisitGridWidth(420);
    WriteSmtpSettings({ u"mail.club.kr"_s, u"desk"_s, u"비고런트"_s, u"desk@club.kr"_s });
    WriteSuremBulkUserId(u"bulk"_s);
    WriteSuremSettings({ u"one"_s, u"상호"_s, u"010"_s, u"1234"_s, u"5678"_s, 12, 34 });
    WriteMsgGateUserId(u"gate"_s);
    WriteSmsCallback(u"021234567"_s);
    WriteVoiceCallback(u"027654321"_s);
    WriteTimeServer(u"time.example"_s);

    // Each tuple is section, key and the text expected in the file; booleans are stored as "1" and
    // "0", and several settings live under key "0" of a section of their own.
    const QList<std::tuple<QString, QString, QString>> expected = {
        { u"VerInfo"_s, u"Ver"_s, u"340"_s },
        { u"SOUND"_s, u"0"_s, u"1"_s },
        { u"VISIT"_s, u"0"_s, u"7"_s },
        { u"GoFind"_s, u"0"_s, u"3"_s },
        { u"CAMDRV"_s, u"0"_s, u"1"_s },
        { u"Cnt"_s, u"0"_s, u"0"_s },
        { u"VWidth"_s, u"0"_s, u"420"_s },
        { u"SMTP"_s, u"0"_s, u"mail.club.kr"_s },
        { u"SMTP"_s, u"1"_s, u"desk"_s },
        { u"SMTP"_s, u"2"_s, u"비고런트"_s },
        { u"SMTP"_s, u"3"_s, u"desk@club.kr"_s },
        { u"SUREMID"_s, u"USERID"_s, u"bulk"_s },
        { u"SUREM"_s, u"USERID"_s, u"one"_s },
        { u"SUREM"_s, u"SANGHO"_s, u"상호"_s },
        { u"SUREM"_s, u"PHONE1"_s, u"010"_s },
        { u"SUREM"_s, u"PHONE2"_s, u"1234"_s },
        { u"SUREM"_s, u"PHONE3"_s, u"5678"_s },
        { u"SUREM"_s, u"LEFT"_s, u"12"_s },
        { u"SUREM"_s, u"TOP"_s, u"34"_s },
        { u"id"_s, u"0"_s, u"gate"_s },
        { u"stel"_s, u"0"_s, u"021234567"_s },
        { u"ttel"_s, u"0"_s, u"027654321"_s },
        { u"Settings"_s, u"TimeServer"_s, u"time.example"_s },
    };
    for (const auto& [section, key, value] : expected)
        QVERIFY2(raw(section, key) == value, qPrintable(section + u'/' + key + u" = "_s + raw(section, key)));

    QCOMPARE(ReadSchemaVersion(2), 340);
    QCOMPARE(ReadVoiceOff(), true);
    QCOMPARE(ReadCountCheck(), false);
    QCOMPARE(ReadSuremSettings().sangho, u"상호"_s);
    QCOMPARE(ReadSmtpSettings().senderAddress, u"desk@club.kr"_s);
}

void AppConfigTest::visitGridWidth_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    // Widths up to 5, including zero and negatives, are read back as the default 300; from 6 on
    // the stored width is kept.
    QTest::newRow("5 is too narrow") << 5 << 300;
    QTest::newRow("0") << 0 << 300;
    QTest::newRow("negative") << -20 << 300;
    QTest::newRow("6 is kept") << 6 << 6;
    QTest::newRow("wide") << 640 << 640;
}

void AppConfigTest::visitGridWidth()
{
    QFETCH(int, stored);
    WriteVisitGridWidth(stored);
    QTEST(ReadVisitGridWidth(), "read");
}

void AppConfigTest::recordLastRun_data()
{
    QTest::addColumn<QByteArray>("before"); // file content, empty: no file
    QTest::addColumn<QString>("marker"); // "LastExec"/"1" afterwards

    // LastExec/0 always receives the run date; LastExec/1 survives only when the previous date
    // lies in the same year as the run, and otherwise becomes the text "False", also when there
    // was no file or no earlier record.
    QTest::newRow("no file") << QByteArray() << u"False"_s;
    QTest::newRow("same year keeps marker") << QByteArray("[LastExec]\n0=2024-01-10\n1=1\n") << u"1"_s;
    QTest::newRow("new year") << QByteArray("[LastExec]\n0=2023-12-31\n1=1\n") << u"False"_s;
    QTest::newRow("never recorded") << QByteArray("[VerInfo]\nVer=340\n") << u"False"_s;
}

void AppConfigTest::recordLastRun()
{
    QFETCH(QByteArray, before);
    // An empty row writes no file, so RecordLastRun has to create it.
    if (!before.isEmpty()) {
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    RecordLastRun(QDate(2024, 6, 1));
    QCOMPARE(raw(u"LastExec"_s, u"0"_s), u"2024-06-01"_s);
    QTEST(raw(u"LastExec"_s, u"1"_s), "marker");
}

void AppConfigTest::readAutoUpdateAsksOnce_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("value");
    QTest::newRow("yes") << Answer::Yes << 1;
    QTest::newRow("no") << Answer::No << 0;
}

void AppConfigTest::readAutoUpdateAsksOnce()
{
    QFETCH(Answer, answer);
    QFETCH(int, value);
    // A single answer is queued; a second question would find the queue empty and count as
    // unexpected.
    m_prompter.expect(answer);
    QCOMPARE(ReadAutoUpdate(IniPath()), value);
    QCOMPARE(ReadAutoUpdate(IniPath()), value); // stored: not asked again
    QVERIFY(m_prompter.allUsed());
    // Only one box was shown across both calls, a Yes/No confirmation whose text uses "\r\n" for
    // its break.
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown().first().kind, MsgKind::Confirmation);
    QCOMPARE(m_prompter.shown().first().buttons, Buttons::YesNo);
    QCOMPARE(m_prompter.shown().first().text, u"프로그램 실행시 새로운 버전을\r\n확인하시겠습니까?"_s);
    // The answer is stored as 1 for Yes and 0 for No.
    QCOMPARE(raw(u"UPDATE"_s, u"AUTO"_s), QString::number(value));
}

void AppConfigTest::readAutoUpdateDoesNotAskWhenSet()
{
    // Once UPDATE/AUTO holds 0 or 1, ReadAutoUpdate returns it without a prompt.
    WriteAutoUpdate(IniPath(), 0);
    QCOMPARE(ReadAutoUpdate(IniPath()), 0);
    WriteAutoUpdate(IniPath(), 1);
    QCOMPARE(ReadAutoUpdate(IniPath()), 1);
    QCOMPARE(m_prompter.shown().size(), 0);
}

void AppConfigTest::autoUpdateWanted_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("networkAsked");
    QTest::newRow("wanted and online") << 1 << true << true << true;
    QTest::newRow("wanted, offline") << 1 << false << false << true;
    QTest::newRow("not wanted") << 0 << true << false << false;
}

void AppConfigTest::autoUpdateWanted()
{
    QFETCH(int, setting);
    QFETCH(bool, network);
    WriteAutoUpdate(IniPath(), setting);
    bool asked = false;
    // The network probe is a callable so the test can record whether it runs: it is consulted only
    // when the setting is 1, and its result then decides.
    const bool wanted = AutoUpdateWanted(IniPath(), [&] {
        asked = true;
        return network;
    });
    QTEST(wanted, "wanted");
    QTEST(asked, "networkAsked");
    QCOMPARE(m_prompter.shown().size(), 0);
}

void AppConfigTest::salesInfo()
{
    // The built-in sales defaults are returned without writing SaleInfo.ini.
    const SalesInfo def = LoadSalesInfo();
    QCOMPARE(def.home, u"http://www.vigorant.co.kr"_s);
    QCOMPARE(def.email, u"help@vigorant.co.kr"_s);
    QCOMPARE(def.name, u"비고런트"_s);
    QCOMPARE(def.tel, u"02-000-0000"_s);
    QVERIFY(!QFile::exists(SaleInfoPath()));

    WriteDefaultSalesInfo();
    QCOMPARE(IniFile::readString(SaleInfoPath(), u"SalesInfo"_s, u"Name"_s), u"비고런트"_s);

    // An installation's own data is read and never overwritten by the defaults.
    IniFile::writeString(SaleInfoPath(), u"SalesInfo"_s, u"Tel"_s, u"031-111-2222"_s);
    // A second default write leaves the installation's Tel as it is, while keys never written
    // still read their built-in defaults.
    WriteDefaultSalesInfo();
    QCOMPARE(LoadSalesInfo().tel, u"031-111-2222"_s);
    QCOMPARE(LoadSalesInfo().home, def.home);
}

void AppConfigTest::emptyMasterPasswordFallsBack_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("initial");
    // An empty or blank-only value is treated as unset and gives the built-in initial password;
    // any other value is returned as stored.
    QTest::newRow("empty") << QString() << u"1111"_s;
    QTest::newRow("blanks") << u"   "_s << u"1111"_s;
    QTest::newRow("own") << u"4321"_s << u"4321"_s;
}

void AppConfigTest::emptyMasterPasswordFallsBack()
{
    QFETCH(QString, setting);
    // "MasterInitialPassword=" as an installer might leave it.
    QVERIFY(IniFile::writeString(IniPath(), u"Settings"_s, u"MasterInitialPassword"_s, setting));
    // The key is present, so the fallback comes from the empty value and not from a missing key.
    QVERIFY(IniFile::keyExists(IniPath(), u"Settings"_s, u"MasterInitialPassword"_s));
    QTEST(ReadMasterInitialPassword(), "initial");
}

void AppConfigTest::failedSaveIsReported()
{
    // A program folder that cannot take the file: the user is told.
    SetProgramDir(m_dir->filePath(u"gone/away"_s));
    // The error box has only Ok, so Ok is the one queued answer.
    m_prompter.expect(Answer::Ok);
    WriteVisitCloseSeconds(9);
    QCOMPARE(m_prompter.shown().size(), 1);
    QCOMPARE(m_prompter.shown().at(0).kind, MsgKind::Error);
    QVERIFY2(m_prompter.shown().at(0).text.startsWith(u"설정을 저장할 수 없습니다."_s),
        qPrintable(m_prompter.shown().at(0).text));
    QVERIFY(m_prompter.allUsed());
    // Nothing was stored, so the read gives the default of 2 seconds.
    QCOMPARE(ReadVisitCloseSeconds(), 2);
}

void AppConfigTest::programDir()
{
    const QString fromArgs = m_dir->filePath(u"args home"_s);
    const QString fromEnv = m_dir->filePath(u"env"_s);
    // The variable is set for the whole process and removed again further down.
    qputenv("VIGORANT_HOME", fromEnv.toUtf8());

    // A --home option, separate or joined with "=", wins over VIGORANT_HOME; the folder is created
    // when missing, and a path with a space is taken whole.
    QCOMPARE(InitProgramDir({ u"vigorant"_s, u"--home"_s, fromArgs }), fromArgs);
    QVERIFY(QFileInfo(fromArgs).isDir());
    QCOMPARE(ProgramDir(), fromArgs);
    QCOMPARE(InitProgramDir({ u"vigorant"_s, u"--home="_s + fromArgs }), fromArgs);
    // Without the option the environment variable decides.
    QCOMPARE(InitProgramDir({ u"vigorant"_s }), fromEnv);

    qunsetenv("VIGORANT_HOME");
    // Without option and variable: the program's folder (the build folder is writable).
    QCOMPARE(InitProgramDir({ u"vigorant"_s }), QCoreApplication::applicationDirPath());
    // SaleInfo.ini follows the program folder.
    QCOMPARE(SaleInfoPath(), QDir(QCoreApplication::applicationDirPath()).filePath(u"SaleInfo.ini"_s));
}

// No GUI is started; every dialog goes through the scripted prompter.
QTEST_GUILESS_MAIN(AppConfigTest)
#include "tst_appconfig.moc"
