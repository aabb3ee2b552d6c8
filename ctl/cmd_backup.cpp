// vigorantctl backup: the data folder (or the server the alias or --db
// names) into a dated archive without the program, e.g. from a nightly
// scheduled job. It may run beside the open
// program: the database is read through a snapshot, and the only write is
// the date of the last automatic backup (--auto, after a verified archive).

#include "common/appconfig.h"
#include "ctl/commands.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "maintenance/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QUuid>

namespace {

QString consoleText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

int cmdBackup(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString to;
    bool automatic = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--to") && i + 1 < args.size()) {
            to = args.at(++i);
        } else if (args.at(i) == QLatin1String("--auto")) {
            automatic = true;
        } else {
            err << "usage: vigorantctl [--home DIR] backup [--to DIR] [--auto]\n";
            return 2;
        }
    }

    InitProgramDir(QCoreApplication::arguments());
    const QString dataDir = GetAliasPath(MainAlias);
    ConnectionSpec data;
    try {
        data = MainConnection();
    } catch (const DbError& e) {
        err << consoleText(e.message()) << '\n';
        return 1;
    }
    if (!data.isServer() && !QFileInfo::exists(Database::fileIn(dataDir))) {
        err << consoleText(
            QStringLiteral("자료 폴더에 데이터베이스가 없습니다.\r%1").arg(QDir::toNativeSeparators(dataDir)))
            << '\n';
        return 1;
    }

    const QDateTime now = BackupNow();
    Database db(QStringLiteral("ctl-backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    BackupSettings settings;
    try {
        db.open(data);
        settings = ReadBackupSettings(db);
    } catch (const DbError& e) {
        err << consoleText(e.message()) << '\n';
        return 1;
    }
    if (automatic && !AutoBackupDue(settings.backupDate, settings.backupChk, now.date())) {
        out << "자동 백업 주기가 아직 지나지 않았습니다 (마지막 자동 백업 " << settings.backupDate
            << ", 주기 " << settings.backupChk << "일).\n";
        return 0;
    }

    const QString target = to.isEmpty() ? BackupFolder(settings.backupPath) : QDir(to).absolutePath();
    const BackupResult r = RunBackup(data, dataDir, target, now);
    if (!r.ok) {
        err << consoleText(r.message) << '\n';
        return 1;
    }
    if (automatic) {
        try {
            MarkAutoBackupDone(db, now.date());
        } catch (const DbError& e) {
            err << consoleText(e.message()) << '\n';
            return 1;
        }
    }
    out << QDir::toNativeSeparators(r.archive) << '\n';
    out << r.files.size() << " 개의 파일을 압축하였습니다.\n";
    return 0;
}
