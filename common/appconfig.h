#pragma once
// The program folder and its configuration files: Vigorant.ini (per
// installation settings, read and written one key at a time) and
// SaleInfo.ini (the seller's contact data).

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// Resolves the program folder once, in this order: the command-line option
// "--home DIR" (or "--home=DIR"), the environment variable VIGORANT_HOME, the
// executable's folder when it is writable, else the application data folder
// (created). Returns the folder.
QString InitProgramDir(const QStringList& args);
// The folder holding Vigorant.ini, SaleInfo.ini, Data, Backup, sound and pic.
// Resolved from the application's arguments on first use when
// InitProgramDir was not called.
QString ProgramDir();
// Sets the folder directly (tests).
void SetProgramDir(const QString& dir);

// Creates the folder and any missing parents; the folders made here are
// readable by their owner only (the data and backup folders hold resident
// registration numbers). An existing folder keeps its mode. False on failure.
bool MakeOwnerOnlyFolder(const QString& path);

// The backup folder as the setup row keeps it. The default is stored relative
// to the program folder ("Backup"), so a copied program folder backs up into
// its own folder, as its data alias names its own data folder.
QString DefaultBackupSetting(); // "Backup"
// The folder a stored setting names: empty, relative, or the default an older
// version stored as an absolute path for another program folder (a copy's
// original: "<folder>/Backup" where <folder> holds Vigorant.ini or
// Aliases.ini) all resolve to <program folder>/Backup; any other absolute
// path is the club's own choice and stays.
QString ResolveBackupSetting(const QString& stored);
// What to store for a folder the user chose: the default as "Backup", any
// other folder as its absolute path.
QString BackupSettingFor(const QString& folder);

QString IniPath(); // ProgramDir()/Vigorant.ini
QString SaleInfoPath(); // ProgramDir()/SaleInfo.ini

// --- Vigorant.ini, one accessor pair per key ---------------------------------

// "VerInfo"/"Ver": the database structure level; the default differs between
// the two start-up routines, so the caller gives it.
int ReadSchemaVersion(int def);
void WriteSchemaVersion(int version);

// "UPDATE"/"AUTO": 1 check for a newer version at login, 0 do not, -1 not yet
// asked (a read-only program folder: see WriteAutoUpdate). Read without
// asking (the setup window).
int ReadAutoUpdateSetting();
// Reads "UPDATE"/"AUTO"; when it was never answered, asks the user once
// (through the prompt service), stores 1 for Yes or 0 for No and returns it.
int ReadAutoUpdate(const QString& iniPath);
// Writes to the ini file; when the program folder is read-only the answer is
// kept in FolderSettingsPath instead, so it is asked once, not at every start.
void WriteAutoUpdate(const QString& iniPath, int value);
// Per-user settings of a program folder that cannot hold its own (read-only):
// <user's config folder>/folders/<key of the folder of iniPath>.ini.
QString FolderSettingsPath(const QString& iniPath);
// ReadAutoUpdate (which may ask), then the network check; true when the
// setting is 1 and the network is available.
bool AutoUpdateWanted(const QString& iniPath, const std::function<bool()>& networkCheck = {});

// "SOUND"/"0": voice prompts of the check-in windows turned off (default false).
bool ReadVoiceOff();
void WriteVoiceOff(bool off);
// "VISIT"/"0": seconds after which a check-in window closes (default 2).
int ReadVisitCloseSeconds();
void WriteVisitCloseSeconds(int seconds);
// "GoFind"/"0": last member search criterion (default 0).
int ReadLastSearchCriterion();
void WriteLastSearchCriterion(int index);
// "CAMDRV"/"0": capture driver to connect to (default -1, none).
int ReadCaptureDriver();
void WriteCaptureDriver(int index);
// "Cnt"/"0": the member window's count check box (default true).
bool ReadCountCheck();
void WriteCountCheck(bool checked);
// "VWidth"/"0": width of the member window's visit grid (default 300; a stored
// value of 5 or less reads as 300).
int ReadVisitGridWidth();
void WriteVisitGridWidth(int width);

// "SMTP"/"0".."3". The password and subject are never stored.
struct SmtpSettings {
    QString server;
    QString user;
    QString senderName;
    QString senderAddress;
};
SmtpSettings ReadSmtpSettings();
void WriteSmtpSettings(const SmtpSettings& settings);

// "SUREMID"/"USERID": user ID of the bulk SMS window.
QString ReadSuremBulkUserId();
void WriteSuremBulkUserId(const QString& id);

// "SUREM": the single-recipient SMS window.
struct SuremSettings {
    QString userId; // "USERID"
    QString sangho; // "SANGHO": sender name
    QString phone1; // "PHONE1".."PHONE3": sender's number in three parts
    QString phone2;
    QString phone3;
    int left = 100; // "LEFT"
    int top = 150; // "TOP"
};
SuremSettings ReadSuremSettings();
void WriteSuremSettings(const SuremSettings& settings);

// "id"/"0", "stel"/"0", "ttel"/"0": the second SMS gateway.
QString ReadMsgGateUserId();
void WriteMsgGateUserId(const QString& id);
QString ReadSmsCallback();
void WriteSmsCallback(const QString& number);
QString ReadVoiceCallback();
void WriteVoiceCallback(const QString& number);

// "LastExec"/"0": date text of the last session end (empty when missing).
QString ReadLastExecDate();
// Session end: writes today to "LastExec"/"0", and "False" to "LastExec"/"1"
// when the year changed since the previous session end or the file is new.
void RecordLastRun(const QDate& today);

// Section "Settings": settings of the build that can be changed per installation.
QString ReadTimeServer(); // default "time.bora.net"
void WriteTimeServer(const QString& host);
QString ReadUpdateBaseUrl(); // default "http://update.vigorant.co.kr/"
void WriteUpdateBaseUrl(const QString& url);
QString ReadDownloadBaseUrl(); // default "http://update.vigorant.co.kr/"
void WriteDownloadBaseUrl(const QString& url);
QString ReadMasterInitialPassword(); // default "1111"
void WriteMasterInitialPassword(const QString& password);
// How far the login's clock synchronisation may move the clock without
// asking, in minutes (default 10; a negative value reads as the default).
int ReadMaxClockStepMinutes();
void WriteMaxClockStepMinutes(int minutes);

// --- SaleInfo.ini -------------------------------------------------------------

struct SalesInfo {
    QString home;
    QString email;
    QString name;
    QString tel;
};
// The build's own contact data.
SalesInfo DefaultSalesInfo();
// Section "SalesInfo", keys "Home", "Email", "Name", "Tel"; the defaults when
// the file (or a key) is missing.
SalesInfo LoadSalesInfo();
// Creates SaleInfo.ini with the defaults when it is missing.
void WriteDefaultSalesInfo();
