/*
 * Tests the IniFile helpers on a settings file in a fresh temporary folder: defaults for missing
 * files and keys, edits that leave every other line as it was, case-insensitive names, value
 * forms, line endings, a legacy encoding and file modes. Several tests check that a failed write,
 * through a missing folder, a full file system or a file-size limit, returns false, sets lastError
 * and leaves the old file and no temporary file behind. The POSIX headers serve those failure
 * tests and the mode check.
 */
#include "common/inifile.h"

#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingFileGivesDefaults();
    void firstWriteCreatesFile();
    void writeKeepsOtherLines();
    void caseInsensitiveNames();
    void valueForms_data();
    void valueForms();
    void sectionsAndKeys();
    void crlfFileStaysCrlf();
    void lineBreakInValue();
    void unwritableFolder();
    void fullDiskKeepsOldFile();
    void failedWriteKeepsOldFile();
    void cp949FileRoundTrip();
    void newFileOwnerOnly();

private:
    QString writeFile(const QByteArray& content);
    QByteArray fileContent() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void IniFileTest::init()
{
    // Each test gets a new folder; the settings file itself is not created here.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Vigorant.ini"_s);
}

QString IniFileTest::writeFile(const QByteArray& content)
{
    QFile file(m_path);
    // Returns an empty path on failure; callers ignore it and the following comparisons fail
    // instead.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return m_path;
}

QByteArray IniFileTest::fileContent() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void IniFileTest::missingFileGivesDefaults()
{
    QCOMPARE(IniFile::readString(m_path, u"SMTP"_s, u"0"_s, u"x"_s), u"x"_s);
    QCOMPARE(IniFile::readInteger(m_path, u"VerInfo"_s, u"Ver"_s, 310), 310);
    QCOMPARE(IniFile::readBool(m_path, u"Cnt"_s, u"0"_s, true), true);
    QVERIFY(!IniFile::sectionExists(m_path, u"SMTP"_s));
    QVERIFY(IniFile::keys(m_path, u"SMTP"_s).isEmpty());
    // None of the reads creates the file.
    QVERIFY(!QFile::exists(m_path));
}

void IniFileTest::firstWriteCreatesFile()
{
    QVERIFY(IniFile::writeInteger(m_path, u"VerInfo"_s, u"Ver"_s, 340));
    // A new file gets LF line endings and no blank line before its first section.
    QCOMPARE(fileContent(), QByteArray("[VerInfo]\nVer=340\n"));
    QCOMPARE(IniFile::readInteger(m_path, u"VerInfo"_s, u"Ver"_s, 2), 340);
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { u"Vigorant.ini"_s });
}

void IniFileTest::writeKeepsOtherLines()
{
    writeFile("; club settings\n[SMTP]\n0=mail.club.kr\n1=desk\n\n[SUREM]\nUSERID=club\n\n[Other]\nfree text "
              "line\n");
    QVERIFY(IniFile::writeString(m_path, u"SMTP"_s, u"1"_s, u"front"_s));
    QVERIFY(IniFile::writeString(m_path, u"SMTP"_s, u"2"_s, u"비고런트 휘트니스"_s));
    QVERIFY(IniFile::writeString(m_path, u"New"_s, u"k"_s, u"v"_s));
    // Comment, blank and free-text lines are kept; the new key 2 goes straight after the last key
    // of SMTP, before its blank line, and the new section is appended at the end after one blank
    // line.
    QCOMPARE(fileContent(),
        QByteArray("; club settings\n[SMTP]\n0=mail.club.kr\n1=front\n2=") + u"비고런트 휘트니스"_s.toUtf8()
            + QByteArray("\n\n[SUREM]\nUSERID=club\n\n[Other]\nfree text line\n\n[New]\nk=v\n"));
}

void IniFileTest::caseInsensitiveNames()
{
    // Blanks around key and value are ignored when reading.
    writeFile("[Update]\nauto = 1 \n");
    QCOMPARE(IniFile::readInteger(m_path, u"UPDATE"_s, u"AUTO"_s, -1), 1);
    QVERIFY(IniFile::writeInteger(m_path, u"UPDATE"_s, u"AUTO"_s, 0));
    // The existing spelling is kept and no second key appears.
    QCOMPARE(fileContent(), QByteArray("[Update]\nauto=0\n"));
    // keys reports the spelling found in the file, not the one asked for.
    QCOMPARE(IniFile::keys(m_path, u"update"_s), QStringList { u"auto"_s });
}

void IniFileTest::valueForms_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");

    QTest::newRow("1") << QByteArray("1") << 1 << true;
    QTest::newRow("0") << QByteArray("0") << 0 << false;
    // Only numerals count as integers, so "True" and "False" give the default -7; as booleans "1",
    // "True" and "true" are true, "0" and "False" false, another integer such as -3 true, and text
    // that is neither gives the default.
    QTest::newRow("True") << QByteArray("True") << -7 << true;
    QTest::newRow("true") << QByteArray("true") << -7 << true;
    QTest::newRow("False") << QByteArray("False") << -7 << false;
    QTest::newRow("other integer") << QByteArray("-3") << -3 << true;
    QTest::newRow("garbage gives default") << QByteArray("abc") << -7 << true;
    QTest::newRow("empty gives default") << QByteArray("") << -7 << true;
}

void IniFileTest::valueForms()
{
    QFETCH(QByteArray, value);
    writeFile("[S]\nk=" + value + "\n");
    QTEST(IniFile::readInteger(m_path, u"S"_s, u"k"_s, -7), "integer");
    QTEST(IniFile::readBool(m_path, u"S"_s, u"k"_s, true), "boolean");
}

void IniFileTest::sectionsAndKeys()
{
    writeFile("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // Keys are listed in file order.
    QCOMPARE(IniFile::keys(m_path, u"A"_s), (QStringList { u"x"_s, u"y"_s }));
    QVERIFY(IniFile::keyExists(m_path, u"b"_s, u"Z"_s));
    QVERIFY(!IniFile::keyExists(m_path, u"A"_s, u"z"_s));
    // Erasing a section removes its header and all its keys; the name matches case-insensitively.
    QVERIFY(IniFile::eraseSection(m_path, u"a"_s));
    QVERIFY(!IniFile::sectionExists(m_path, u"A"_s));
    QCOMPARE(fileContent(), QByteArray("[B]\nz=3\n"));
    QVERIFY(IniFile::writeBool(m_path, u"B"_s, u"w"_s, true));
    QVERIFY(IniFile::deleteKey(m_path, u"B"_s, u"z"_s));
    // writeBool stores "1", and deleteKey removes just that key's line.
    QCOMPARE(fileContent(), QByteArray("[B]\nw=1\n"));
}

void IniFileTest::crlfFileStaysCrlf()
{
    writeFile("\xEF\xBB\xBF[A]\r\nx=1\r\n");
    QCOMPARE(IniFile::readString(m_path, u"A"_s, u"x"_s), u"1"_s);
    QVERIFY(IniFile::writeString(m_path, u"A"_s, u"y"_s, u"2"_s));
    // The added line takes the file's CRLF ending, and the leading bytes stay in place.
    QCOMPARE(fileContent(), QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\n"));
}

void IniFileTest::lineBreakInValue()
{
    // A value must never add lines of its own to the file.
    QVERIFY(IniFile::writeString(m_path, u"A"_s, u"x"_s, u"one\r\n[B]\ny=2"_s));
    QVERIFY(!IniFile::sectionExists(m_path, u"B"_s));
    // The breaks in the value do not split it into lines, so no section B and no key besides x
    // appear.
    QCOMPARE(IniFile::keys(m_path, u"A"_s), QStringList { u"x"_s });
}

void IniFileTest::unwritableFolder()
{
    const QString path = m_dir->filePath(u"missing/folder/Vigorant.ini"_s);
    // The missing folders are not created, so the write fails and the read falls back to its
    // default.
    QVERIFY(!IniFile::writeString(path, u"A"_s, u"x"_s, u"1"_s));
    QCOMPARE(IniFile::readString(path, u"A"_s, u"x"_s, u"d"_s), u"d"_s);
}

namespace {

// A settings file of some size with Korean values, as a club's would look.
QByteArray clubSettings()
{
    QByteArray text = "[SMTP]\n0=mail.club.kr\n2=" + u"비고런트 휘트니스"_s.toUtf8() + "\n";
    for (int i = 0; i < 40; ++i)
        text += "[A" + QByteArray::number(i) + "]\n0=" + QByteArray(60, 'x') + "\n";
    return text;
}

// Fills the file system holding `dir` until nothing more fits.
void fillToTheBrim(const QString& dir)
{
    QFile filler(dir + u"/filler"_s);
    // Unbuffered, so each write reports at once whether the bytes went to the file system.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) { }
    // After the last whole block, single bytes use up the remainder so that not one more byte
    // fits.
    while (filler.write("f", 1) == 1) { }
}

} // namespace

void IniFileTest::fullDiskKeepsOldFile()
{
    if (geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root; failedWriteKeepsOldFile covers the same path");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray target = mountPoint.path().toLocal8Bit();
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("cannot mount a tmpfs here (no mount rights in this container)");
    // The destructor unmounts the tmpfs however the test ends, a failing QVERIFY included.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount { target };

    const QString path = mountPoint.path() + u"/Vigorant.ini"_s;
    const QByteArray before = clubSettings();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    fillToTheBrim(mountPoint.path());

    // With no space left, the rewrite has to fail and report why.
    QVERIFY(!IniFile::writeString(path, u"SMTP"_s, u"1"_s, u"desk"_s));
    QVERIFY(!IniFile::lastError().isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // No temporary file is left behind to hold the space.
    QStringList left = QDir(mountPoint.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList { u"Vigorant.ini"_s, u"filler"_s }));
}

void IniFileTest::failedWriteKeepsOldFile()
{
    // The file-size limit makes the write of the new file fail part way, as a
    // full disk does, without needing one.
    const QByteArray before = clubSettings();
    writeFile(before);
    struct rlimit old { };
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 1024 bytes is below the size of the existing file, so any rewrite of the whole file fails
    // part way.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = IniFile::writeString(m_path, u"SMTP"_s, u"1"_s, u"desk"_s);
    // Limit and signal handling are restored before any check, so a failing check cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    QVERIFY(!ok);
    QVERIFY(!IniFile::lastError().isEmpty());
    QCOMPARE(fileContent(), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { u"Vigorant.ini"_s });
    // The next write that fits goes through.
    QVERIFY(IniFile::writeString(m_path, u"SMTP"_s, u"1"_s, u"desk"_s));
    QCOMPARE(IniFile::readString(m_path, u"SMTP"_s, u"1"_s), u"desk"_s);
}

void IniFileTest::cp949FileRoundTrip()
{
    // Written by an older installation in the Korean Windows code page.
    // "[SMTP]\r\n0=mail.club.kr\r\n1=데스크\r\n2=비고런트 휘트니스\r\n[SUREM]\r\nSANGHO=한국체육관\r\n"
    const QByteArray cp949 = QByteArray("[SMTP]\r\n0=mail.club.kr\r\n1=")
        + QByteArray("\xB5\xA5\xBD\xBA\xC5\xA9")
        + "\r\n2=" + QByteArray("\xBA\xF1\xB0\xED\xB7\xB1\xC6\xAE \xC8\xD6\xC6\xAE\xB4\xCF\xBD\xBA")
        + "\r\n[SUREM]\r\nSANGHO=" + QByteArray("\xC7\xD1\xB1\xB9\xC3\xBC\xC0\xB0\xB0\xFC") + "\r\n";
    writeFile(cp949);
    // The legacy-coded values are read as the texts given in the comment above.
    QCOMPARE(IniFile::readString(m_path, u"SMTP"_s, u"1"_s), u"데스크"_s);
    QCOMPARE(IniFile::readString(m_path, u"SMTP"_s, u"2"_s), u"비고런트 휘트니스"_s);
    QCOMPARE(IniFile::readString(m_path, u"SUREM"_s, u"SANGHO"_s), u"한국체육관"_s);

    // Changing one key rewrites every line, keeping the CRLF endings.
    QVERIFY(IniFile::writeString(m_path, u"SMTP"_s, u"0"_s, u"smtp.club.kr"_s));
    // Written back in UTF-8 from then on, every other value intact.
    QCOMPARE(fileContent(),
        QByteArray("[SMTP]\r\n0=smtp.club.kr\r\n1=") + u"데스크"_s.toUtf8() + "\r\n2="
            + u"비고런트 휘트니스"_s.toUtf8() + "\r\n[SUREM]\r\nSANGHO=" + u"한국체육관"_s.toUtf8() + "\r\n");
    // Reading the rewritten file gives the same texts as before.
    QCOMPARE(IniFile::readString(m_path, u"SUREM"_s, u"SANGHO"_s), u"한국체육관"_s);
    QCOMPARE(IniFile::readString(m_path, u"SMTP"_s, u"2"_s), u"비고런트 휘트니스"_s);
}

void IniFileTest::newFileOwnerOnly()
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st { };
    QVERIFY(IniFile::writeString(m_path, u"A"_s, u"x"_s, u"1"_s));
    QCOMPARE(::stat(name.constData(), &st), 0);
    // Masking with 0777 drops the file-type bits; a newly created file is readable and writable by
    // its owner alone.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    // A file the club made readable for others on purpose keeps its mode.
    QVERIFY(::chmod(name.constData(), 0644) == 0);
    QVERIFY(IniFile::writeString(m_path, u"A"_s, u"x"_s, u"2"_s));
    QCOMPARE(::stat(name.constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
