/*
 * Finds the program folder and keeps it in one variable shared by every function here; every ini
 * path is built from it, and ProgramDir resolves it on first use when nothing set it. Each setting
 * is read or written one key at a time through IniFile, with fixed section and key names and a
 * default per key. Failed writes are shown to the user through ShowError with the path and
 * IniFile's last error. The auto-update answer is looked up in the folder's own ini first and then
 * in a per-user file, which takes the answer when the folder cannot be written.
 */
#include "common/appconfig.h"

#include "common/folderlock.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "common/system.h"
#include "common/textutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Empty until InitProgramDir or SetProgramDir fills it; ProgramDir resolves it lazily while it is
// empty.
QString g_programDir;

QString readIni(const QString& section, const QString& key, const QString& def = QString())
{
    return IniFile::readString(IniPath(), section, key, def);
}

// A setting that cannot be saved (full disk, read-only folder) is reported;
// the file keeps its previous content.
void reportWriteFailure(bool ok, const QString& path)
{
    if (!ok)
        ShowError(QStringLiteral("설정을 저장할 수 없습니다.\r%1\r%2")
                      .arg(QDir::toNativeSeparators(path), IniFile::lastError()));
}

void writeIni(const QString& section, const QString& key, const QString& value)
{
    reportWriteFailure(IniFile::writeString(IniPath(), section, key, value), IniPath());
}

void writeIniInteger(const QString& path, const QString& section, const QString& key, int value)
{
    reportWriteFailure(IniFile::writeInteger(path, section, key, value), path);
}

void writeIniBool(const QString& section, const QString& key, bool value)
{
    reportWriteFailure(IniFile::writeBool(IniPath(), section, key, value), IniPath());
}

QString usableDir(const QString& dir)
{
    // A missing folder is created with its parents; the result is absolute and cleaned, so a
    // relative "club/../data" becomes "<working folder>/data".
    QDir d(dir);
    if (!d.exists())
        d.mkpath(QStringLiteral("."));
    return QDir::cleanPath(d.absolutePath());
}

} // namespace

QString InitProgramDir(const QStringList& args)
{
    QString dir;
    // The first --home form found wins, since the loop stops once dir is set; "--home=/srv/club"
    // gives "/srv/club" (mid(7) drops "--home="), and a "--home" with no following argument is
    // passed over.
    for (qsizetype i = 0; i < args.size() && dir.isEmpty(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size())
            dir = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--home=")))
            dir = args[i].mid(7);
    }
    if (dir.isEmpty())
        dir = qEnvironmentVariable("VIGORANT_HOME");
    // The executable's folder can only be asked for with a running application object, and is used
    // only when it can be written to.
    if (dir.isEmpty() && QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir).isWritable())
            dir = exeDir;
    }
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Even the last fallback goes through usableDir, so the application data folder is created
    // here when missing.
    g_programDir = usableDir(dir);
    return g_programDir;
}

QString ProgramDir()
{
    // Without an application object an empty argument list is passed, so resolution goes on from
    // the environment variable.
    if (g_programDir.isEmpty())
        InitProgramDir(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList());
    return g_programDir;
}

void SetProgramDir(const QString& dir)
{
    // Unlike InitProgramDir, the folder is neither created nor made absolute; only "." and ".."
    // parts and extra separators are cleaned.
    g_programDir = QDir::cleanPath(dir);
}

QString DefaultBackupSetting()
{
    return QStringLiteral("Backup");
}

QString ResolveBackupSetting(const QString& stored)
{
    // With the program folder /p: "" gives /p/Backup, "old" gives /p/old, "/q/Backup" gives
    // /p/Backup when /q holds Vigorant.ini or Aliases.ini and stays /q/Backup otherwise, and
    // "/q/Other" stays.
    const QString defaultFolder = QDir(ProgramDir()).filePath(DefaultBackupSetting());
    const QString text = QDir::fromNativeSeparators(stored.trimmed());
    if (text.isEmpty())
        return defaultFolder;
    if (QDir::isRelativePath(text))
        return QDir::cleanPath(QDir(ProgramDir()).filePath(text));
    const QString path = QDir::cleanPath(text);
    const QFileInfo info(path);
    // Only a last part named exactly "Backup" is tested, and the comparison is case-sensitive.
    if (info.fileName() == DefaultBackupSetting()) {
        const QDir parent = info.dir();
        if (parent.exists(QStringLiteral("Vigorant.ini")) || parent.exists(QStringLiteral("Aliases.ini")))
            return defaultFolder;
    }
    return path;
}

QString BackupSettingFor(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed()));
    // The program folder is stored cleaned, so a chosen "/p/Backup/" (cleaned to "/p/Backup")
    // matches and is stored as "Backup".
    if (path == QDir(ProgramDir()).filePath(DefaultBackupSetting()))
        return DefaultBackupSetting();
    return path;
}

bool MakeOwnerOnlyFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Walks upward collecting each missing folder, nearest the root first, and stops at the first
    // existing one or at the root, where path() returns the path itself; with /a existing, /a/b/c
    // gives /a/b then /a/b/c.
    for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (QFileInfo(p).path() == p)
            break;
    }
    for (const QString& p : missing) {
        // Folders are created top-down with owner-only permissions; a mkdir that fails is still
        // accepted when the folder exists afterwards as a directory.
        if (!QDir().mkdir(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(p).isDir())
            return false;
    }
    // An already existing path is checked too, so a file in its place gives false.
    return QFileInfo(clean).isDir();
}

QString IniPath()
{
    return QDir(ProgramDir()).filePath(QStringLiteral("Vigorant.ini"));
}

QString SaleInfoPath()
{
    return QDir(ProgramDir()).filePath(QStringLiteral("SaleInfo.ini"));
}

int ReadSchemaVersion(int def)
{
    return IniFile::readInteger(IniPath(), QStringLiteral("VerInfo"), QStringLiteral("Ver"), def);
}

void WriteSchemaVersion(int version)
{
    // Written only when it changes: a program folder on a read-only medium
    // starts without a settings error once it is up to date.
    if (ReadSchemaVersion(-1) == version)
        return;
    writeIniInteger(IniPath(), QStringLiteral("VerInfo"), QStringLiteral("Ver"), version);
}

QString FolderSettingsPath(const QString& iniPath)
{
    const QString folder = QFileInfo(iniPath).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Without a configuration location the per-user file goes under the home folder's
    // ".config/Vigorant".
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config/Vigorant");
    // The file name comes from FolderLock::folderKey of the ini file's folder, so each program
    // folder has its own per-user file.
    return QDir(base).filePath(QStringLiteral("folders/%1.ini").arg(FolderLock::folderKey(folder)));
}

namespace {

int readAutoUpdateFrom(const QString& iniPath)
{
    // -1 is the "never answered" mark in both files; a value in the folder's own ini, even 0, is
    // used without looking further.
    const int value = IniFile::readInteger(iniPath, QStringLiteral("UPDATE"), QStringLiteral("AUTO"), -1);
    if (value != -1)
        return value;
    return IniFile::readInteger(
        FolderSettingsPath(iniPath), QStringLiteral("UPDATE"), QStringLiteral("AUTO"), -1);
}

} // namespace

int ReadAutoUpdateSetting()
{
    return readAutoUpdateFrom(IniPath());
}

int ReadAutoUpdate(const QString& iniPath)
{
    int value = readAutoUpdateFrom(iniPath);
    // Only an unanswered setting asks; the answer is stored at once through WriteAutoUpdate, so
    // the question comes once per folder, or once per user when the folder is read-only.
    if (value == -1) {
        value = AskYesNo(QStringLiteral("프로그램 실행시 새로운 버전을\r\n확인하시겠습니까?")) ? 1 : 0;
        WriteAutoUpdate(iniPath, value);
    }
    return value;
}

void WriteAutoUpdate(const QString& iniPath, int value)
{
    if (IniFile::writeInteger(iniPath, QStringLiteral("UPDATE"), QStringLiteral("AUTO"), value)) {
        // The folder's own answer wins from now on.
        IniFile::deleteKey(FolderSettingsPath(iniPath), QStringLiteral("UPDATE"), QStringLiteral("AUTO"));
        return;
    }
    // A read-only program folder keeps its answer in the user's settings;
    // only when that fails too is the failure reported.
    const QString fallback = FolderSettingsPath(iniPath);
    // The per-user configuration folder may not exist yet, so it is created before the write.
    QDir().mkpath(QFileInfo(fallback).absolutePath());
    writeIniInteger(fallback, QStringLiteral("UPDATE"), QStringLiteral("AUTO"), value);
}

bool AutoUpdateWanted(const QString& iniPath, const std::function<bool()>& networkCheck)
{
    if (ReadAutoUpdate(iniPath) != 1)
        return false;
    // An empty networkCheck falls back to NetworkAvailable; the network is not tried unless the
    // setting is 1.
    return networkCheck ? networkCheck() : NetworkAvailable();
}

bool ReadVoiceOff()
{
    return IniFile::readBool(IniPath(), QStringLiteral("SOUND"), QStringLiteral("0"), false);
}

void WriteVoiceOff(bool off)
{
    writeIniBool(QStringLiteral("SOUND"), QStringLiteral("0"), off);
}

int ReadVisitCloseSeconds()
{
    return IniFile::readInteger(IniPath(), QStringLiteral("VISIT"), QStringLiteral("0"), 2);
}

void WriteVisitCloseSeconds(int seconds)
{
    writeIniInteger(IniPath(), QStringLiteral("VISIT"), QStringLiteral("0"), seconds);
}

int ReadLastSearchCriterion()
{
    return IniFile::readInteger(IniPath(), QStringLiteral("GoFind"), QStringLiteral("0"), 0);
}

void WriteLastSearchCriterion(int index)
{
    writeIniInteger(IniPath(), QStringLiteral("GoFind"), QStringLiteral("0"), index);
}

int ReadCaptureDriver()
{
    return IniFile::readInteger(IniPath(), QStringLiteral("CAMDRV"), QStringLiteral("0"), -1);
}

void WriteCaptureDriver(int index)
{
    writeIniInteger(IniPath(), QStringLiteral("CAMDRV"), QStringLiteral("0"), index);
}

bool ReadCountCheck()
{
    return IniFile::readBool(IniPath(), QStringLiteral("Cnt"), QStringLiteral("0"), true);
}

void WriteCountCheck(bool checked)
{
    writeIniBool(QStringLiteral("Cnt"), QStringLiteral("0"), checked);
}

int ReadVisitGridWidth()
{
    const int width = IniFile::readInteger(IniPath(), QStringLiteral("VWidth"), QStringLiteral("0"), 300);
    return width <= 5 ? 300 : width;
}

void WriteVisitGridWidth(int width)
{
    writeIniInteger(IniPath(), QStringLiteral("VWidth"), QStringLiteral("0"), width);
}

SmtpSettings ReadSmtpSettings()
{
    return SmtpSettings { readIni(QStringLiteral("SMTP"), QStringLiteral("0")),
        readIni(QStringLiteral("SMTP"), QStringLiteral("1")),
        readIni(QStringLiteral("SMTP"), QStringLiteral("2")),
        readIni(QStringLiteral("SMTP"), QStringLiteral("3")) };
}

void WriteSmtpSettings(const SmtpSettings& settings)
{
    writeIni(QStringLiteral("SMTP"), QStringLiteral("0"), settings.server);
    writeIni(QStringLiteral("SMTP"), QStringLiteral("1"), settings.user);
    writeIni(QStringLiteral("SMTP"), QStringLiteral("2"), settings.senderName);
    writeIni(QStringLiteral("SMTP"), QStringLiteral("3"), settings.senderAddress);
}

QString ReadSuremBulkUserId()
{
    return readIni(QStringLiteral("SUREMID"), QStringLiteral("USERID"));
}

void WriteSuremBulkUserId(const QString& id)
{
    writeIni(QStringLiteral("SUREMID"), QStringLiteral("USERID"), id);
}

SuremSettings ReadSuremSettings()
{
    SuremSettings s;
    s.userId = readIni(QStringLiteral("SUREM"), QStringLiteral("USERID"));
    s.sangho = readIni(QStringLiteral("SUREM"), QStringLiteral("SANGHO"));
    s.phone1 = readIni(QStringLiteral("SUREM"), QStringLiteral("PHONE1"));
    s.phone2 = readIni(QStringLiteral("SUREM"), QStringLiteral("PHONE2"));
    s.phone3 = readIni(QStringLiteral("SUREM"), QStringLiteral("PHONE3"));
    // The position defaults 100 and 150 match the struct's own defaults, so a missing key puts the
    // window where a fresh SuremSettings would.
    s.left = IniFile::readInteger(IniPath(), QStringLiteral("SUREM"), QStringLiteral("LEFT"), 100);
    s.top = IniFile::readInteger(IniPath(), QStringLiteral("SUREM"), QStringLiteral("TOP"), 150);
    return s;
}

void WriteSuremSettings(const SuremSettings& s)
{
    writeIni(QStringLiteral("SUREM"), QStringLiteral("USERID"), s.userId);
    writeIni(QStringLiteral("SUREM"), QStringLiteral("SANGHO"), s.sangho);
    writeIni(QStringLiteral("SUREM"), QStringLiteral("PHONE1"), s.phone1);
    writeIni(QStringLiteral("SUREM"), QStringLiteral("PHONE2"), s.phone2);
    writeIni(QStringLiteral("SUREM"), QStringLiteral("PHONE3"), s.phone3);
    writeIniInteger(IniPath(), QStringLiteral("SUREM"), QStringLiteral("LEFT"), s.left);
    writeIniInteger(IniPath(), QStringLiteral("SUREM"), QStringLiteral("TOP"), s.top);
}

QString ReadMsgGateUserId()
{
    return readIni(QStringLiteral("id"), QStringLiteral("0"));
}

void WriteMsgGateUserId(const QString& id)
{
    writeIni(QStringLiteral("id"), QStringLiteral("0"), id);
}

QString ReadSmsCallback()
{
    return readIni(QStringLiteral("stel"), QStringLiteral("0"));
}

void WriteSmsCallback(const QString& number)
{
    writeIni(QStringLiteral("stel"), QStringLiteral("0"), number);
}

QString ReadVoiceCallback()
{
    return readIni(QStringLiteral("ttel"), QStringLiteral("0"));
}

void WriteVoiceCallback(const QString& number)
{
    writeIni(QStringLiteral("ttel"), QStringLiteral("0"), number);
}

QString ReadLastExecDate()
{
    return readIni(QStringLiteral("LastExec"), QStringLiteral("0"));
}

void RecordLastRun(const QDate& today)
{
    const QString todayText = DateText(today);
    if (QFileInfo::exists(IniPath())) {
        // The previous date is read before today's is written; swapping the two would always
        // compare today with itself.
        const QString previous = ReadLastExecDate();
        writeIni(QStringLiteral("LastExec"), QStringLiteral("0"), todayText);
        // Only the first four characters of the two date texts are compared; "LastExec"/"1" is
        // reset when they differ, including when no previous date was stored.
        if (todayText.left(4) != previous.left(4))
            writeIni(QStringLiteral("LastExec"), QStringLiteral("1"), QStringLiteral("False"));
    } else {
        // Without the file both keys are written, which also creates Vigorant.ini.
        writeIni(QStringLiteral("LastExec"), QStringLiteral("0"), todayText);
        writeIni(QStringLiteral("LastExec"), QStringLiteral("1"), QStringLiteral("False"));
    }
}

QString ReadTimeServer()
{
    return readIni(QStringLiteral("Settings"), QStringLiteral("TimeServer"), QStringLiteral("time.bora.net"));
}

void WriteTimeServer(const QString& host)
{
    writeIni(QStringLiteral("Settings"), QStringLiteral("TimeServer"), host);
}

QString ReadUpdateBaseUrl()
{
    return readIni(QStringLiteral("Settings"), QStringLiteral("UpdateBaseUrl"),
        QStringLiteral("http://update.vigorant.co.kr/"));
}

void WriteUpdateBaseUrl(const QString& url)
{
    writeIni(QStringLiteral("Settings"), QStringLiteral("UpdateBaseUrl"), url);
}

QString ReadDownloadBaseUrl()
{
    return readIni(QStringLiteral("Settings"), QStringLiteral("DownloadBaseUrl"),
        QStringLiteral("http://update.vigorant.co.kr/"));
}

void WriteDownloadBaseUrl(const QString& url)
{
    writeIni(QStringLiteral("Settings"), QStringLiteral("DownloadBaseUrl"), url);
}

QString ReadMasterInitialPassword()
{
    // An empty setting must never give a master without a password.
    const QString builtIn = QStringLiteral("1111");
    const QString value
        = readIni(QStringLiteral("Settings"), QStringLiteral("MasterInitialPassword"), builtIn);
    // A blank or whitespace-only stored value also falls back to the built-in one, while any other
    // value is returned untrimmed.
    return value.trimmed().isEmpty() ? builtIn : value;
}

void WriteMasterInitialPassword(const QString& password)
{
    writeIni(QStringLiteral("Settings"), QStringLiteral("MasterInitialPassword"), password);
}

int ReadMaxClockStepMinutes()
{
    const int minutes = IniFile::readInteger(
        IniPath(), QStringLiteral("Settings"), QStringLiteral("MaxClockStepMinutes"), 10);
    // Zero is kept; only negative values read as 10.
    return minutes < 0 ? 10 : minutes;
}

void WriteMaxClockStepMinutes(int minutes)
{
    IniFile::writeInteger(
        IniPath(), QStringLiteral("Settings"), QStringLiteral("MaxClockStepMinutes"), minutes);
}

SalesInfo DefaultSalesInfo()
{
    return SalesInfo { QStringLiteral("http://www.vigorant.co.kr"), QStringLiteral("help@vigorant.co.kr"),
        QStringLiteral("비고런트"), QStringLiteral("02-000-0000") };
}

SalesInfo LoadSalesInfo()
{
    const SalesInfo def = DefaultSalesInfo();
    const QString path = SaleInfoPath();
    // A missing file gives the defaults without reading; an existing file fills each missing key
    // with that key's default.
    if (!QFileInfo::exists(path))
        return def;
    return SalesInfo {
        IniFile::readString(path, QStringLiteral("SalesInfo"), QStringLiteral("Home"), def.home),
        IniFile::readString(path, QStringLiteral("SalesInfo"), QStringLiteral("Email"), def.email),
        IniFile::readString(path, QStringLiteral("SalesInfo"), QStringLiteral("Name"), def.name),
        IniFile::readString(path, QStringLiteral("SalesInfo"), QStringLiteral("Tel"), def.tel),
    };
}

void WriteDefaultSalesInfo()
{
    const QString path = SaleInfoPath();
    // An existing file is left as it is, even when some of its keys are missing.
    if (QFileInfo::exists(path))
        return;
    const SalesInfo def = DefaultSalesInfo();
    // The && chain stops at the first failed write, and the failure is reported once for the whole
    // file.
    const bool ok = IniFile::writeString(path, QStringLiteral("SalesInfo"), QStringLiteral("Home"), def.home)
        && IniFile::writeString(path, QStringLiteral("SalesInfo"), QStringLiteral("Email"), def.email)
        && IniFile::writeString(path, QStringLiteral("SalesInfo"), QStringLiteral("Name"), def.name)
        && IniFile::writeString(path, QStringLiteral("SalesInfo"), QStringLiteral("Tel"), def.tel);
    reportWriteFailure(ok, path);
}
