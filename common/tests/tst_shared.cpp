// Process state, birthday rule, machine probes and the scripted prompter.
#include "common/appstate.h"
#include "common/birthday.h"
#include "common/prompt.h"
#include "common/system.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Each X_data slot fills a table, and QtTest runs the matching X slot once per row; QTEST compares
// a result with the named column of the current row.
class SharedTest : public QObject {
    Q_OBJECT
private slots:
    void imagePathFor_data();
    void imagePathFor();
    void photoPath_data();
    void photoPath();
    void birthdayDue_data();
    void birthdayDue();
    void birthdayLines();
    void versionText_data();
    void versionText();
    void isNotNT();
    void recycleFile();
    void saveExeBackup();
    void scriptedPrompter();
    void promptConvenience();
    void appStateReset();
};

void SharedTest::imagePathFor_data()
{
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QString>("imagePath");

    // A last path component equal to data in any letter case is replaced by Images, and the result
    // always ends in a slash; any other path is kept as it is, with a slash appended.
    QTest::newRow("Data folder") << u"/srv/club/Data"_s << u"/srv/club/Images/"_s;
    QTest::newRow("upper case") << u"/srv/club/DATA"_s << u"/srv/club/Images/"_s;
    QTest::newRow("lower case") << u"/srv/club/data"_s << u"/srv/club/Images/"_s;
    QTest::newRow("trailing slash") << u"/srv/club/Data/"_s << u"/srv/club/Images/"_s;
    QTest::newRow("data folder at the root of the disk") << u"/data/club/Data"_s << u"/data/club/Images/"_s;
    // Only the last component is looked at, so a data folder higher up or in the middle leaves the
    // path unchanged apart from the added slash.
    QTest::newRow("data only higher up") << u"/data/club"_s << u"/data/club/"_s;
    QTest::newRow("in the middle") << u"/srv/Data/club"_s << u"/srv/Data/club/"_s;
    // A component that merely starts with or contains the letters of data does not count, so
    // database and MyData stay as they are.
    QTest::newRow("only whole components") << u"/srv/database/Data"_s << u"/srv/database/Images/"_s;
    QTest::newRow("no data component") << u"/srv/club/files"_s << u"/srv/club/files/"_s;
    QTest::newRow("case kept without data") << u"/Srv/MyData"_s << u"/Srv/MyData/"_s;
    QTest::newRow("relative Data") << u"Data"_s << u"Images/"_s;
    // Empty input stays empty rather than becoming a bare slash, and the root stays a single
    // slash.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("root") << u"/"_s << u"/"_s;
}

void SharedTest::imagePathFor()
{
    QFETCH(QString, dataPath);
    QTEST(ImagePathFor(dataPath), "imagePath");
}

void SharedTest::photoPath_data()
{
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("path");

    QTest::newRow("usual") << u"/srv/club/Images/"_s << u"0001.jpg"_s << u"/srv/club/Images/0001.jpg"_s;
    // A folder given without a trailing slash gets one before the file name is added.
    QTest::newRow("folder without slash")
        << u"/srv/club/Images"_s << u"7.jpg"_s << u"/srv/club/Images/7.jpg"_s;
    QTest::newRow("space in the name") << u"/p/"_s << u"photo 17.jpg"_s << u"/p/photo 17.jpg"_s;
    // Any name that could leave the folder, such as a parent reference, a slash or backslash, or
    // an absolute path, gives an empty result instead of a path.
    QTest::newRow("parent folder") << u"/srv/club/Images/"_s << u"../x.jpg"_s << QString();
    QTest::newRow("slash") << u"/srv/club/Images/"_s << u"a/b.jpg"_s << QString();
    QTest::newRow("backslash") << u"/srv/club/Images/"_s << u"a\\b.jpg"_s << QString();
    QTest::newRow("absolute") << u"/srv/club/Images/"_s << u"/etc/passwd"_s << QString();
    QTest::newRow("two dots") << u"/srv/club/Images/"_s << u".."_s << QString();
    // A control character, an empty name or an empty folder also gives an empty result.
    QTest::newRow("control character") << u"/srv/club/Images/"_s << u"a\nb.jpg"_s << QString();
    QTest::newRow("empty name") << u"/srv/club/Images/"_s << QString() << QString();
    QTest::newRow("no folder") << QString() << u"0001.jpg"_s << QString();
}

void SharedTest::photoPath()
{
    QFETCH(QString, imagePath);
    QFETCH(QString, fileName);
    QTEST(PhotoPath(imagePath, fileName), "path");
}

void SharedTest::birthdayDue_data()
{
    QTest::addColumn<QString>("yBirthDay");
    QTest::addColumn<int>("birthChk");
    QTest::addColumn<bool>("due");

    // today is 2024-06-15
    QTest::newRow("0: the day itself") << u"2024-06-15"_s << 0 << true;
    // With a limit of 0 only the exact day counts, one day either side is already too far.
    QTest::newRow("0: a day before") << u"2024-06-14"_s << 0 << false;
    QTest::newRow("0: a day after") << u"2024-06-16"_s << 0 << false;
    // The limit is a number of days on either side of today, inclusive: with 3, June 12 and June
    // 18 are due but June 11 and June 19 are not.
    QTest::newRow("3: three days before") << u"2024-06-12"_s << 3 << true;
    QTest::newRow("3: three days after") << u"2024-06-18"_s << 3 << true;
    QTest::newRow("3: four days before") << u"2024-06-11"_s << 3 << false;
    QTest::newRow("3: four days after") << u"2024-06-19"_s << 3 << false;
    QTest::newRow("3: across the year") << u"2025-01-01"_s << 3 << false;
    // Text that does not parse as a date, including a single space, is never due.
    QTest::newRow("not a date") << u"생일"_s << 3 << false;
    QTest::newRow("unset") << u" "_s << 3 << false;
    QTest::newRow("empty") << QString() << 365 << false;
    // An impossible calendar date is not due even with a 30-day window around it.
    QTest::newRow("impossible date") << u"2024-06-31"_s << 30 << false;
    // A negative limit turns the greeting off, even on the day itself.
    QTest::newRow("negative limit") << u"2024-06-15"_s << -1 << false;
}

void SharedTest::birthdayDue()
{
    QFETCH(QString, yBirthDay);
    QFETCH(int, birthChk);
    // The fixed date stands in for today, so the rows give the same result whatever the clock
    // says.
    QTEST(BirthdayGreetingDue(yBirthDay, birthChk, QDate(2024, 6, 15)), "due");
}

void SharedTest::birthdayLines()
{
    QCOMPARE(BirthdayGreetingFirstLine(u"홍길동"_s), u"홍길동님의"_s);
    // The second line puts the birthday text in square brackets, unchanged.
    QCOMPARE(BirthdayGreetingSecondLine(u"2024-06-15"_s), u"생일[2024-06-15] 을 축하드립니다."_s);
}

void SharedTest::versionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A version needs exactly four dot-separated numbers; leading zeros are dropped from each.
    QTest::newRow("four numbers") << u"1.0.0.9"_s << u"1.0.0.9"_s;
    QTest::newRow("leading zeros") << u"01.2.03.4"_s << u"1.2.3.4"_s;
    // Three numbers, a letter, a number above 65535 or empty text all give the same fallback text.
    QTest::newRow("three numbers") << u"1.0.9"_s << u"알수없음"_s;
    QTest::newRow("letters") << u"1.0.0.x"_s << u"알수없음"_s;
    QTest::newRow("too big for a half word") << u"1.0.0.65536"_s << u"알수없음"_s;
    QTest::newRow("empty") << QString() << u"알수없음"_s;
}

void SharedTest::versionText()
{
    QFETCH(QString, text);
    QTEST(VersionTextOf(text), "expected");
    // These two checks do not depend on the row; they tie the test to the program being built as
    // version 1.0.0.9.
    QCOMPARE(FileVersionText(), u"1.0.0.9"_s);
    QCOMPARE(ProgramVersionNumber(), 9);
}

void SharedTest::isNotNT()
{
    // The OS variable is saved first so that the test can put it back afterwards.
    const QByteArray saved = qgetenv("OS");
    // Only the value Windows_NT counts as NT; any other value, or no variable at all, counts as
    // not NT.
    qputenv("OS", "Windows_NT");
    QVERIFY(!IsNotNT());
    qputenv("OS", "Linux");
    QVERIFY(IsNotNT());
    qunsetenv("OS");
    QVERIFY(IsNotNT());
    // The old value is written back only if the variable was set; otherwise the qunsetenv above
    // already leaves it as it was.
    if (!saved.isNull())
        qputenv("OS", saved);
}

void SharedTest::recycleFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Keep the trash inside the test folder.
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(u"share"_s).toUtf8());
    QDir().mkpath(dir.filePath(u"share"_s));

    // A path that does not exist and an empty path both report failure.
    QVERIFY(!RecycleFile(dir.filePath(u"missing.txt"_s)));
    QVERIFY(!RecycleFile(QString()));

    const QString path = dir.filePath(u"old.zip"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("zip");
    }
    // Success means the file is gone from its old place.
    QVERIFY(RecycleFile(path));
    QVERIFY(!QFile::exists(path));

    // The saved variable is restored in the same way as OS in isNotNT.
    if (savedHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedHome);
}

void SharedTest::saveExeBackup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString exe = dir.filePath(u"vigorant"_s);
    // Truncate makes each write replace the whole file, so the backup can be compared with the
    // latest content alone.
    auto writeExe = [&](const QByteArray& content) {
        QFile file(exe);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    auto backupContent = [&] {
        // The backup is expected in a backup subfolder of the given folder, under the executable's
        // own file name.
        QFile file(dir.filePath(u"backup/vigorant"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    writeExe("version 8");
    QVERIFY(SaveExeBackup(dir.path(), exe));
    QCOMPARE(backupContent(), QByteArray("version 8"));

    writeExe("version 9");
    // A second backup overwrites the first one instead of failing because a copy is already there.
    QVERIFY(SaveExeBackup(dir.path(), u"vigorant"_s)); // relative to the folder; replaces the old copy
    QCOMPARE(backupContent(), QByteArray("version 9"));

    // A missing executable reports failure.
    QVERIFY(!SaveExeBackup(dir.path(), u"missing"_s));
}

void SharedTest::scriptedPrompter()
{
    ScriptedPrompter p;
    // While the guard lives, AskYesNo, InputBox and prompts() are answered from p's queue, in the
    // order the answers were added.
    PrompterGuard guard(&p);

    p.expect(Answer::Yes);
    p.expectInput(u"0042"_s);
    QVERIFY(AskYesNo(u"삭제하시겠습니까?"_s));
    bool ok = false;
    QCOMPARE(InputBox(u"회원번호"_s, u"번호"_s, u"1"_s, &ok), u"0042"_s);
    QVERIFY(ok);
    // allUsed confirms that both queued answers were taken.
    QVERIFY(p.allUsed());

    // Nothing queued: counted, answered negatively.
    QVERIFY(!AskYesNo(u"q"_s, MsgKind::Warning));
    QCOMPARE(InputBox(u"t"_s, u"p"_s, u"def"_s, &ok), u"def"_s);
    QVERIFY(!ok);
    QCOMPARE(prompts().message(MsgKind::Information, u"i"_s, Buttons::OkCancel), Answer::Cancel);
    QCOMPARE(p.unexpected(), 3);

    // An answer that is not one of the buttons, or of the wrong sort, is unexpected too.
    p.clear();
    p.expect(Answer::Yes);
    // Yes is not one of the Ok and Cancel buttons, so it counts as unexpected and the message
    // gives Cancel.
    QCOMPARE(prompts().message(MsgKind::Information, u"i"_s, Buttons::OkCancel), Answer::Cancel);
    p.expectInput(u"x"_s);
    // A text answer given to a yes/no question counts as unexpected; pending stays at 1, so that
    // text answer stays in the queue.
    QVERIFY(!AskYesNo(u"q"_s));
    QCOMPARE(p.unexpected(), 2);
    QCOMPARE(p.pending(), 1);
    p.expectInput(u"ignored"_s, false);
    // Only the two prompts shown since clear are recorded, and AskYesNo without a kind shows a
    // confirmation.
    QCOMPARE(p.shown().size(), 2);
    QCOMPARE(p.shown().at(1).kind, MsgKind::Confirmation);
    QCOMPARE(p.shown().at(1).text, u"q"_s);
}

void SharedTest::promptConvenience()
{
    ScriptedPrompter p;
    PrompterGuard guard(&p);
    p.expect(Answer::Ok);
    p.expect(Answer::Ok);
    p.expect(Answer::Ok);
    // Each helper shows one message of its own kind with only an Ok button, so each takes one Ok
    // answer.
    ShowInfo(u"저장되었습니다."_s);
    ShowWarning(u"w"_s);
    ShowError(u"e\rf"_s);
    QVERIFY(p.allUsed());
    QCOMPARE(p.shown().at(0).kind, MsgKind::Information);
    QCOMPARE(p.shown().at(1).kind, MsgKind::Warning);
    QCOMPARE(p.shown().at(2).kind, MsgKind::Error);
    // The text reaches the prompter unchanged, carriage return included.
    QCOMPARE(p.shown().at(2).text, u"e\rf"_s);
    QCOMPARE(p.shown().at(2).buttons, Buttons::Ok);
}

void SharedTest::appStateReset()
{
    App::DataPath = u"/srv/club/Data"_s;
    App::ImagePath = ImagePathFor(App::DataPath);
    App::CurrentUser = u"관리자"_s;
    App::CurrentLevel = u"제한없음"_s;
    App::LoggedIn = true;
    // Reset must empty every path and user field and clear the login flag, whatever they held
    // before.
    App::Reset();
    QVERIFY(App::DataPath.isEmpty() && App::ImagePath.isEmpty() && App::CurrentUser.isEmpty());
    QVERIFY(App::CurrentLevel.isEmpty());
    QVERIFY(!App::LoggedIn);
}

QTEST_GUILESS_MAIN(SharedTest)
#include "tst_shared.moc"
