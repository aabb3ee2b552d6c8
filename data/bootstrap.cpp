// Start-up preparation of the data folder.
//
// How the pieces map onto this platform:
// - The alias registry is a small ini file in the program folder,
//   "Aliases.ini"; the alias is its section "Brevanol" with TYPE=STANDARD,
//   PATH=Data and DRIVER=SQLITE. The section (and the "Data" folder) is
//   written only when it is missing and never changed afterwards, so its PATH
//   may point anywhere. A relative PATH is taken from the program folder, so a
//   copy of the program folder uses its own copy of the data; absolute paths
//   (a data folder elsewhere, or aliases written by older versions) are kept.
// - The data folder and the database are made readable by their owner only.
// - The database engine is the SQLite driver of Qt SQL; every table of the
//   data folder lives in the one database file Database::fileIn(DataPath).
//   An alias with DRIVER=POSTGRES names a PostgreSQL server instead (HOST,
//   PORT, DATABASE, USER, SSLMODE); the data folder then keeps only this
//   desk's files (member photos).
// - "A table file exists" means the database has the table. A missing index
//   file means one of the table's declared indexes is missing; the missing
//   ones are then created again (present ones are left alone).
// - Deleting the cash book's index files after the "No" -> "Num" rename is
//   dropping its secondary indexes; the table loop rebuilds them.
// - An existing database file that cannot be opened, is damaged or belongs to
//   another program stops start-up; it is never replaced by an empty one.
// - The old engine needed a patch of the system's free-disk-space call to
//   work on large disks; SQLite does not ask for free space, so there is none.

#include "data/bootstrap.h"

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/paradoxchange.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <optional>

namespace {

// Tables whose creation during this start-up keeps the upgrades off them.
const QStringList TrackedTables = {
    QStringLiteral("GoMast"),
    QStringLiteral("Setup"),
    QStringLiteral("Inout"),
    QStringLiteral("Inout3"),
    QStringLiteral("Temp"),
};

QSet<QString> g_created; // lower-case table names
QString g_override; // vigorantctl --db
QStringList g_upgradeSteps;

bool isTracked(const QString& table)
{
    for (const auto& t : TrackedTables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString defaultDataPath()
{
    return QDir::cleanPath(ProgramDir() + QStringLiteral("/Data"));
}

void writeDefaultSetupRow(Database& db)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString backupPath = DefaultBackupSetting();
    db.exec(QStringLiteral(
                "INSERT INTO \"Setup\" (Reader, Port, ReadStart, ReadEnd, CashRate, CreditRate, "
                "IncentRate, BirthChk, MarryChk, BackupDate, BackupChk, Printer, Port2, PrinterUse, "
                "TitleStr, EndStr, BackupPath) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("KBWedge"), QStringLiteral("NONE"), 1.0, 5.0, 0.0, 0.0, 0.0, 1.0, 1.0, today, 0.0,
            QStringLiteral("NONE"), QStringLiteral("NONE"), 0, QStringLiteral(""), QStringLiteral(""),
            backupPath });
}

// Creates the table when missing and any of its declared indexes that is
// missing, primary index first, as one unit. Returns true when it created the table.
bool prepareTable(Database& db, const TableDef& def)
{
    Transaction tx(db); // a savepoint inside the start-up's transaction on a server
    bool created = false;
    if (!db.tableExists(def.name)) {
        db.createTable(def);
        if (def.name.compare(QLatin1String("Setup"), Qt::CaseInsensitive) == 0)
            writeDefaultSetupRow(db);
        created = true;
    }
    bool indexMissing = created;
    for (const auto& idx : def.indexes)
        indexMissing = indexMissing || !db.indexExists(def, idx);
    if (indexMissing) {
        for (const auto& idx : def.indexes)
            if (idx.primary)
                db.createIndex(def, idx);
        for (const auto& idx : def.indexes)
            if (!idx.primary)
                db.createIndex(def, idx);
    }
    tx.commit();
    return created;
}

struct NewField {
    QString name;
    FieldType type;
    int size;
};

bool upgradable(Database& db, const QString& table)
{
    try {
        return db.isOpen() && db.tableExists(table) && !CreatedThisStartUp(table);
    } catch (...) {
        return false;
    }
}

// One upgrade statement: all its fields are added, or none when any fails.
void addFields(Database& db, const QString& table, const std::vector<NewField>& fields)
{
    QStringList names;
    for (const auto& f : fields)
        names << f.name;
    g_upgradeSteps << table + QStringLiteral(" ADD ") + names.join(QStringLiteral(", "));
    try {
        Transaction tx(db);
        for (const auto& f : fields)
            db.addColumn(table, f.name, f.type, f.size);
        tx.commit();
    } catch (...) {
        // An upgrade that does not apply (the field is there already) is ignored.
    }
}

} // namespace

QString AliasesPath()
{
    return QDir(ProgramDir()).filePath(QStringLiteral("Aliases.ini"));
}

bool EnginePresent()
{
    return Database::driverAvailable();
}

void EnsureAlias(const QString& aliasName)
{
    const QString path = AliasesPath();
    if (IniFile::sectionExists(path, aliasName.trimmed()))
        return;
    const QString dataDir = defaultDataPath();
    if (!MakeOwnerOnlyFolder(dataDir))
        throw DbError(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(dataDir)));
    // Relative to the program folder, so that a copy of the folder keeps to its own data.
    const QString stored = QDir(ProgramDir()).relativeFilePath(dataDir);
    const bool ok = IniFile::writeString(path, aliasName, QStringLiteral("TYPE"), QStringLiteral("STANDARD"))
        && IniFile::writeString(path, aliasName, QStringLiteral("PATH"), stored)
        && IniFile::writeString(path, aliasName, QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    if (!ok)
        throw DbError(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path)));
}

bool AliasNamesServer(const QString& aliasName)
{
    try {
        const QString driver
            = IniFile::readString(AliasesPath(), aliasName, QStringLiteral("DRIVER")).trimmed();
        return driver.compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0;
    } catch (...) {
        return false;
    }
}

ConnectionSpec AliasConnection(const QString& aliasName)
{
    if (AliasNamesServer(aliasName))
        return ConnectionSpec::fromIni(AliasesPath(), aliasName);
    return ConnectionSpec::sqlite(GetAliasPath(aliasName));
}

ConnectionSpec ConnectionFromUrl(const QString& url)
{
    return ConnectionSpec::fromUrl(url);
}

void SetConnectionOverride(const QString& url)
{
    g_override = url;
}

ConnectionSpec MainConnection()
{
    if (!g_override.isEmpty())
        return ConnectionSpec::fromUrl(g_override);
    return AliasConnection(MainAlias);
}

QString GetAliasPath(const QString& aliasName)
{
    QString path;
    try {
        path = IniFile::readString(AliasesPath(), aliasName, QStringLiteral("PATH")).trimmed();
    } catch (...) {
        path.clear();
    }
    if (path.isEmpty())
        return defaultDataPath();
    // A relative PATH is taken from the program folder; cleanPath drops the trailing slash.
    if (QDir::isRelativePath(path))
        path = ProgramDir() + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

bool CreatedThisStartUp(const QString& table)
{
    return g_created.contains(Schema::baseName(table).toLower());
}

QStringList LastUpgradeSteps()
{
    return g_upgradeSteps;
}

bool CreateTables(Database& db)
{
    // 1. The database engine.
    try {
        if (!EnginePresent()) {
            ShowError(QStringLiteral("볼랜드 데이터 베이스 엔진를 설치하세요."));
            return false;
        }
    } catch (...) {
        return false;
    }

    // 2. The alias.
    try {
        EnsureAlias(MainAlias);
    } catch (...) {
        ShowError(QStringLiteral("데이터 경로를 설정할 수 없습니다."));
        return false;
    }

    // 3. The data folder it names.
    QString dataPath;
    try {
        dataPath = GetAliasPath(MainAlias);
    } catch (...) {
        dataPath.clear();
    }
    if (dataPath.isEmpty()) {
        ShowError(QStringLiteral("데이터 경로를 알 수 없습니다."));
        return false;
    }
    App::DataPath = dataPath;

    // 4. Create the folder when missing; say which path and what is wrong with it.
    const QString shownPath = QDir::toNativeSeparators(dataPath);
    const QFileInfo folder(dataPath);
    if (folder.exists() && !folder.isDir()) {
        ShowError(QStringLiteral(
            "데이터 경로를 만들 수 없습니다.\r%1\r같은 이름의 파일이 있습니다. Aliases.ini의 PATH를 "
            "폴더로 고치세요.")
                      .arg(shownPath));
        return false;
    }
    if (!folder.isDir()) {
        if (!MakeOwnerOnlyFolder(dataPath)) {
            // The first part of the path that is not a folder, or the folder
            // that refused the new one.
            QString reason = QString::fromLocal8Bit(std::strerror(errno));
            for (QString p = QFileInfo(dataPath).path(); !p.isEmpty(); p = QFileInfo(p).path()) {
                const QFileInfo part(p);
                if (part.exists()) {
                    if (!part.isDir())
                        reason = QStringLiteral("%1 은(는) 폴더가 아니라 파일입니다.")
                                     .arg(QDir::toNativeSeparators(p));
                    else if (!part.isWritable())
                        reason = QStringLiteral("%1 폴더에 쓸 권한이 없습니다.")
                                     .arg(QDir::toNativeSeparators(p));
                    break;
                }
                if (QFileInfo(p).path() == p)
                    break;
            }
            ShowError(QStringLiteral("데이터 경로를 만들 수 없습니다.\r%1\r%2").arg(shownPath, reason));
            return false;
        }
    } else if (!QFileInfo::exists(Database::fileIn(dataPath)) && !folder.isWritable() && g_override.isEmpty()
        && ![] {
               try {
                   return AliasNamesServer(MainAlias);
               } catch (...) {
                   return false;
               }
           }()) {
        ShowError(QStringLiteral(
            "데이터 경로에 자료를 만들 수 없습니다.\r%1\r이 폴더에 쓸 권한이 없습니다. Aliases.ini의 "
            "PATH를 확인하세요.")
                      .arg(shownPath));
        return false;
    }

    // Open the database; a file we cannot use is left exactly as it is.
    ConnectionSpec spec = ConnectionSpec::sqlite(dataPath);
    try {
        if (!g_override.isEmpty())
            spec = ConnectionSpec::fromUrl(g_override);
        else if (AliasNamesServer(MainAlias))
            spec = AliasConnection(MainAlias);
    } catch (const DbError& e) {
        ShowError(e.message());
        return false;
    }
    try {
        db.open(spec);
    } catch (const DbError& e) {
        const QString file = QDir::toNativeSeparators(Database::fileIn(dataPath));
        if (e.kind() == DbError::Kind::Busy)
            ShowError(QStringLiteral(
                "다른 프로그램이 데이터를 사용하고 있습니다.\r그 프로그램을 끝내거나 잠시 후 다시 "
                "실행하세요.\r%1")
                          .arg(file));
        else if (e.kind() == DbError::Kind::ReadOnly)
            ShowError(QStringLiteral(
                "데이터 파일이 읽기 전용이라 프로그램을 시작할 수 없습니다.\r데이터 파일과 폴더의 "
                "쓰기 권한을 확인하세요.\r%1")
                          .arg(file));
        else if (spec.isServer())
            ShowError(e.message());
        else
            ShowError(QStringLiteral("데이터 파일을 열 수 없습니다.\r") + e.message());
        return false;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("데이터 파일을 열 수 없습니다.\r") + QString::fromLocal8Bit(e.what()));
        return false;
    }

    // On a server every step below runs in one transaction holding the lock
    // of schema changes: a desk starting at the same time waits, then finds
    // the tables made.
    std::optional<Transaction> serverTx;
    try {
        if (db.isServer()) {
            serverTx.emplace(db);
            db.lockSchemaChanges();
        }
    } catch (const DbError& e) {
        ShowError(e.message());
        db.close();
        return false;
    }

    // 5. and 6. Cash books of old versions call their key "No".
    const int version = std::max(ReadSchemaVersion(310), db.isServer() ? db.storedSchemaVersion() : 0);
    if (version <= 310) {
        try {
            TParadoxChange change(&db);
            change.DatabaseName = MainAlias;
            change.TableName = QStringLiteral("Account");
            change.ChangeFieldName(QStringLiteral("No"), QStringLiteral("Num"));
            db.dropIndexes(QStringLiteral("Account"));
        } catch (...) {
            // No old cash book: nothing to do.
        }
    }

    // 7. Nothing created yet in this start-up.
    g_created.clear();

    // 8. Missing tables and indexes.
    for (const auto& name : Schema::creationOrder()) {
        const TableDef* def = Schema::table(name);
        if (!def)
            continue;
        try {
            if (prepareTable(db, *def) && isTracked(def->name))
                g_created.insert(def->name.toLower());
        } catch (const DbError& e) {
            ShowError(e.message());
            serverTx.reset();
            db.close();
            return false;
        } catch (const std::exception& e) {
            ShowError(QString::fromLocal8Bit(e.what()));
            serverTx.reset();
            db.close();
            return false;
        }
    }
    if (serverTx) {
        try {
            serverTx->commit();
        } catch (const DbError& e) {
            ShowError(e.message());
            serverTx.reset();
            db.close();
            return false;
        }
    }
    return true;
}

void UpgradeTables(Database& db)
{
    g_upgradeSteps.clear();
    // On a server: one transaction under the lock of schema changes, every
    // step in a savepoint of its own (a failed step is ignored).
    std::optional<Transaction> serverTx;
    try {
        if (db.isOpen() && db.isServer()) {
            serverTx.emplace(db);
            db.lockSchemaChanges();
        }
    } catch (...) {
        serverTx.reset();
    }
    const int version = std::max(ReadSchemaVersion(2), serverTx ? db.storedSchemaVersion() : 0);
    const QString gomast = QStringLiteral("GoMast");

    if (version <= 1 && upgradable(db, gomast))
        addFields(db, gomast,
            { { QStringLiteral("StartTime"), FieldType::Alpha, 10 },
                { QStringLiteral("EndTime"), FieldType::Alpha, 10 },
                { QStringLiteral("imgpath"), FieldType::Alpha, 255 } });
    if (version <= 2 && upgradable(db, gomast))
        addFields(db, gomast, { { QStringLiteral("imgpath"), FieldType::Alpha, 255 } });
    if (version <= 320 && upgradable(db, gomast))
        addFields(db, gomast, { { QStringLiteral("ExpireDate"), FieldType::Alpha, 10 } });
    if (version <= 320 && upgradable(db, QStringLiteral("Inout3")))
        addFields(db, QStringLiteral("Inout3"), { { QStringLiteral("ExpireDate"), FieldType::Alpha, 10 } });
    if (version <= 2 && upgradable(db, QStringLiteral("Setup")))
        addFields(db, QStringLiteral("Setup"), { { QStringLiteral("BackupPath"), FieldType::Alpha, 255 } });
    if (version <= 3 && upgradable(db, QStringLiteral("Temp")))
        addFields(db, QStringLiteral("Temp"), { { QStringLiteral("SalePayPoint"), FieldType::Number, 0 } });

    if (version <= 330) {
        g_upgradeSteps << QStringLiteral("Emoticon SIZE aText 90");
        try {
            TParadoxChange change(&db);
            change.DatabaseName = MainAlias;
            change.TableName = QStringLiteral("Emoticon");
            change.ChangeFieldSize(QStringLiteral("aText"), 90);
        } catch (...) {
        }
    }

    // Passwords are kept as salted hashes, wider than the old field.
    try {
        if (db.isOpen() && db.tableExists(QStringLiteral("UserList"))) {
            for (const auto& c : db.columns(QStringLiteral("UserList"))) {
                if (c.name.compare(QLatin1String("Passwd"), Qt::CaseInsensitive) == 0
                    && c.type == FieldType::Alpha && c.size < 128) {
                    g_upgradeSteps << QStringLiteral("UserList SIZE Passwd 128");
                    db.changeField(QStringLiteral("UserList"), c.name, QString(), 128);
                    break;
                }
            }
        }
    } catch (...) {
    }

    // A backup folder stored as an absolute default (older versions did, and
    // a copied program folder still names its original's) becomes the
    // relative default, so it follows the program folder from now on.
    try {
        if (db.isOpen() && db.tableExists(QStringLiteral("Setup"))
            && db.hasColumn(QStringLiteral("Setup"), QStringLiteral("BackupPath"))) {
            Transaction tx(db);
            const QString ownDefault = ResolveBackupSetting(DefaultBackupSetting());
            QStringList stale;
            QSqlQuery q = db.exec(QStringLiteral("SELECT BackupPath FROM Setup"));
            while (Database::next(q)) {
                const QString stored = q.value(0).toString();
                if (!QDir::isRelativePath(QDir::fromNativeSeparators(stored.trimmed()))
                    && ResolveBackupSetting(stored) == ownDefault)
                    stale << stored;
            }
            for (const QString& stored : std::as_const(stale))
                db.exec(QStringLiteral("UPDATE Setup SET BackupPath = ? WHERE BackupPath = ?"),
                    { DefaultBackupSetting(), stored });
            tx.commit();
        }
    } catch (...) {
    }

    if (serverTx) {
        try {
            db.storeSchemaVersion(Schema::CurrentVersion);
            serverTx->commit();
        } catch (...) {
        }
    }
    WriteSchemaVersion(Schema::CurrentVersion);
}

// --- Listing of the physical layout --------------------------------------------

namespace {

struct IndexLine {
    QString name;
    QStringList fields;
    QStringList options;
    int order = 0;
};

} // namespace

QStringList SchemaListing(const Database& db)
{
    QStringList out;
    for (const auto& t : Schema::tables()) {
        if (!db.tableExists(t.name))
            continue;
        const std::vector<ColumnInfo> cols = db.columns(t.name);
        std::vector<IndexLine> indexes;
        for (size_t i = 0; i < cols.size(); ++i) {
            FieldDef f;
            f.name = cols[i].name;
            f.type = cols[i].type;
            f.size = cols[i].size;
            out << QStringLiteral("%1\t%2\t%3\t%4").arg(t.name).arg(i + 1).arg(f.name, Schema::typeText(f));
            // The auto-increment key is the table's own row key; it counts as
            // the primary index where the table declares one on it.
            const IndexDef* declaredPrimary = t.primaryIndex();
            if (f.type == FieldType::AutoInc && declaredPrimary && declaredPrimary->components.size() == 1
                && declaredPrimary->components.front().field.compare(f.name, Qt::CaseInsensitive) == 0)
                indexes.push_back({ QStringLiteral("PRIMARY"), { f.name },
                    { QStringLiteral("primary"), QStringLiteral("unique") }, -1 });
        }

        const QString prefix = t.name + QLatin1Char('.');
        for (const auto& p : db.indexes(t.name)) {
            IndexLine line;
            line.name = p.name.startsWith(prefix, Qt::CaseInsensitive) ? p.name.mid(prefix.size()) : p.name;
            const bool isPrimaryName = line.name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
            const IndexDef* declared = isPrimaryName ? t.primaryIndex() : t.index(line.name);
            const bool primary = isPrimaryName || (declared && declared->primary);
            if (isPrimaryName)
                line.name = QStringLiteral("PRIMARY");
            line.fields = p.fields;
            if (primary)
                line.options << QStringLiteral("primary");
            if (p.unique)
                line.options << QStringLiteral("unique");
            if (p.caseInsensitive)
                line.options << QStringLiteral("case-insensitive");
            for (const auto& f : p.descending)
                line.options << f + QStringLiteral(" descending");
            if (primary) {
                line.order = -1;
            } else {
                line.order = static_cast<int>(t.indexes.size()); // undeclared ones last, by name
                for (size_t i = 0; i < t.indexes.size(); ++i)
                    if (t.indexes[i].name.compare(line.name, Qt::CaseInsensitive) == 0)
                        line.order = static_cast<int>(i);
            }
            indexes.push_back(line);
        }
        std::stable_sort(indexes.begin(), indexes.end(), [](const IndexLine& a, const IndexLine& b) {
            if (a.order != b.order)
                return a.order < b.order;
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        for (const auto& idx : indexes)
            out << QStringLiteral("%1\tindex\t%2\t%3\t%4")
                       .arg(t.name, idx.name, idx.fields.join(QLatin1Char(';')),
                           idx.options.join(QStringLiteral(", ")));
    }
    return out;
}

void WriteDefaultSetupRow(Database& db)
{
    writeDefaultSetupRow(db);
}
