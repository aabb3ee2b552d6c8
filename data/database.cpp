/*
 * Database wraps one named Qt SQL connection, either to a SQLite file in a data folder or to a
 * PostgreSQL schema, and most statements go through exec() and run(). On the server, serverText()
 * rewrites each statement: it folds quoted names to lower case and writes the values in as
 * literals; on SQLite the text is prepared and bound. Failures pass through throwFor(), which
 * sorts them into DbError kinds and marks a lost server connection broken. ensureConnected() then
 * reconnects at the next call outside a transaction and bumps the epoch, so cached prepared
 * queries are made again. Transactions nest through m_txDepth: the outermost is a real transaction
 * (BEGIN IMMEDIATE on SQLite, plus an advisory order lock on the server), inner ones are
 * savepoints, and Transaction rolls back whatever it did not commit.
 */
#include "data/database.h"

#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <QSqlDriver>
#include <QSqlField>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks a database file as this program's ("VGRN").
constexpr qint64 ApplicationId = 0x5647524E;

// The engine's own message is preferred; the driver's text is used only when the engine gave none.
QString lastError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

const QString ServerDriver = QStringLiteral("QPSQL");
// Seconds libpq waits for the server before giving up.
constexpr int ConnectTimeout = 5;
// The surrogate row key of server tables without an auto-increment field.
const QString SurrogateKey = QStringLiteral("vg_rowid");
// Holds the application id and the schema version on the server; tableNames() leaves it out of
// every listing.
const QString MetaTable = QStringLiteral("vg_meta");

// True when a failed statement failed because the server connection is gone.
bool isConnectionLoss(const QSqlError& e)
{
    // Three tests in turn: the driver's error type, then the listed SQLSTATE codes, then words of
    // the message for errors that carry no code.
    if (e.type() == QSqlError::ConnectionError)
        return true;
    const QString code = e.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
        || code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    const QString text = e.databaseText() + QLatin1Char(' ') + e.driverText();
    return text.contains(QLatin1String("server closed the connection"))
        || text.contains(QLatin1String("no connection to the server"))
        || text.contains(QLatin1String("terminating connection"))
        || text.contains(QLatin1String("connection to server"));
}

// Only a leading SELECT counts as a read. Every other statement counts as a write in countWrite on
// the server, and exec never retries it after a lost connection.
bool isRead(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// The statement text for the server. Every identifier is stored in lower
// case there: quoted names are folded the way the server folds unquoted ones,
// so that "GoMast" and GoMast name the same table on both engines (collation
// names keep their case). With `format`, each "?" (or ":name", looked up in
// `names`) is replaced by its value written by the driver's own literal
// formatting, the one its prepared statements use too: the server then types
// the values by their use as SQLite does, and a statement is one round trip.
// String literals, quoted names and comments are never scanned for markers.
QString serverText(const QString& sql, const std::function<QString(int, const QString&)>& format)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int positional = 0;
    // Returns the index of the quote that closes the one at i, stepping over doubled quotes as in
    // 'it''s'. An unterminated literal or name runs to the last character, so the rest of the text
    // is copied unchanged.
    auto closing = [&](int i, QChar quote) {
        ++i;
        while (i < n) {
            if (sql.at(i) == quote) {
                if (i + 1 < n && sql.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                return i;
            }
            ++i;
        }
        return n - 1;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            const int end = closing(i, c);
            out += QStringView(sql).mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('"')) {
            const int end = closing(i, c);
            const QString quoted = QStringView(sql).mid(i, end - i + 1).toString();
            // COLLATE "C" keeps its case because the text written so far ends in COLLATE; every
            // other quoted name is lowered, so "GoMast" becomes "gomast".
            const bool collation
                = QStringView(out).trimmed().endsWith(QLatin1String("COLLATE"), Qt::CaseInsensitive);
            out += collation ? quoted : quoted.toLower();
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int end = i;
            while (end < n && sql.at(end) != QLatin1Char('\n'))
                ++end;
            out += QStringView(sql).mid(i, end - i + (end < n ? 1 : 0));
            i = end;
        } else if (format && c == QLatin1Char('?')) {
            // Positional markers are numbered 0, 1, 2 in order of appearance; the counter is
            // shared by the whole statement.
            out += format(positional++, QString());
        } else if (format && c == QLatin1Char(':') && i + 1 < n
            && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))
            && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            // The name runs over letters, digits and '_': in "b = :nm AND", format gets "nm" and
            // scanning resumes at the space. The guard above keeps casts out: in x::text the first
            // colon is followed by a colon and the second is preceded by one.
            int end = i + 1;
            while (end < n && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            out += format(-1, sql.mid(i + 1, end - i - 1));
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The declared name for a name the server gives back in lower case.
QString declaredTable(const QString& physical)
{
    // Names the schema does not declare come back as the server spells them, that is, in lower
    // case.
    const TableDef* def = Schema::table(physical);
    return def ? def->name : physical;
}

QString declaredField(const TableDef* def, const QString& physical)
{
    // With no table definition, or no such field, the physical name is returned unchanged.
    const FieldDef* f = def ? def->field(physical) : nullptr;
    return f ? f->name : physical;
}

} // namespace

// --- Connection -----------------------------------------------------------------

ConnectionSpec ConnectionSpec::sqlite(const QString& dataDir)
{
    ConnectionSpec s;
    s.dataDir = dataDir;
    return s;
}

QString ConnectionSpec::passwordRefusedMessage()
{
    return QStringLiteral(
        "데이터베이스 암호는 설정에 적을 수 없습니다.\r암호는 ~/.pgpass 파일(권한 0600)이나 "
        "PGSERVICEFILE의 서비스 파일에 두거나, 소켓 연결에서 시스템 사용자로 로그인하십시오.");
}

ConnectionSpec ConnectionSpec::fromUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("postgres") && scheme != QLatin1String("postgresql")))
        throw DbError(
            QStringLiteral("데이터베이스 주소를 알 수 없습니다: %1\r(예: postgres://user@host:5432/vigorant)")
                .arg(text));
    // A password in the user part of the address is refused as firmly as one in the query.
    if (!url.password().isEmpty())
        throw DbError(passwordRefusedMessage());
    ConnectionSpec s;
    s.engine = Engine::Postgres;
    s.host = url.host();
    // port(0) gives 0 when the address has none; connectServer then sets no port and the driver's
    // default applies.
    s.port = url.port(0);
    s.user = url.userName();
    // The path "/vg" names database "vg"; an address without a path leaves it empty and is refused
    // below.
    s.database = url.path().mid(1);
    const QUrlQuery query(url);
    // Query items override the address parts, so ?host= can point at a socket directory. Any key
    // not listed here throws, so misspelt options are reported rather than ignored.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        if (k == QLatin1String("host"))
            s.host = value;
        else if (k == QLatin1String("port"))
            s.port = value.toInt();
        else if (k == QLatin1String("sslmode"))
            s.sslmode = value;
        else if (k == QLatin1String("user"))
            s.user = value;
        else if (k == QLatin1String("dbname"))
            s.database = value;
        else if (k == QLatin1String("schema"))
            s.schema = value;
        else if (k == QLatin1String("password"))
            throw DbError(passwordRefusedMessage());
        else
            throw DbError(QStringLiteral("데이터베이스 주소의 항목을 알 수 없습니다: %1").arg(key));
    }
    if (s.database.isEmpty())
        throw DbError(QStringLiteral("데이터베이스 주소에 데이터베이스 이름이 없습니다: %1").arg(text));
    // Runs the same character checks as settings read from a file.
    s.validate();
    return s;
}

void ConnectionSpec::validate() const
{
    // A SQLite spec has nothing to check; only server values reach a connection string.
    if (!isServer())
        return;
    static const QStringList sslModes { QStringLiteral("disable"), QStringLiteral("allow"),
        QStringLiteral("prefer"), QStringLiteral("require"), QStringLiteral("verify-ca"),
        QStringLiteral("verify-full") };
    // An empty sslmode passes no option, leaving the choice to the client library's default.
    if (!sslmode.isEmpty() && !sslModes.contains(sslmode))
        throw DbError(QStringLiteral("SSLMODE는 %1 가운데 하나여야 합니다: %2")
                          .arg(sslModes.join(QStringLiteral(", ")), sslmode));
    const std::pair<const char*, const QString*> values[] = { { "HOST", &host }, { "DATABASE", &database },
        { "USER", &user }, { "SCHEMA", &schema } };
    // Each of the four values is checked character by character, so each stays one plain word; an
    // empty value passes.
    for (const auto& [name, value] : values) {
        for (const QChar c : *value) {
            if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('\'')
                || c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('=')) {
                throw DbError(QStringLiteral("데이터베이스 연결 설정의 %1 값에 쓸 수 없는 글자가 있습니다: %2\r"
                                             "(빈칸, 따옴표, \\, = 는 쓸 수 없습니다)")
                                  .arg(QLatin1String(name), *value));
            }
        }
    }
}

ConnectionSpec ConnectionSpec::fromIni(const QString& iniPath, const QString& section)
{
    // Every value is trimmed, so a key padded with spaces reads the same as one without.
    auto read = [&](const char* key) {
        return IniFile::readString(iniPath, section, QString::fromLatin1(key)).trimmed();
    };
    // Even an empty PASSWORD key is refused, because only its presence is tested.
    if (IniFile::keyExists(iniPath, section, QStringLiteral("PASSWORD")))
        throw DbError(passwordRefusedMessage());
    ConnectionSpec s;
    s.engine = Engine::Postgres;
    s.host = read("HOST");
    // toInt() gives 0 for a missing or non-numeric PORT, which means no port is set.
    s.port = read("PORT").toInt();
    s.database = read("DATABASE");
    s.user = read("USER");
    s.sslmode = read("SSLMODE");
    s.schema = read("SCHEMA");
    if (s.database.isEmpty())
        throw DbError(QStringLiteral("데이터베이스 설정(%1)에 DATABASE가 없습니다.").arg(section));
    s.validate();
    return s;
}

QString ConnectionSpec::display() const
{
    // For SQLite the display is the data folder in native separators.
    if (!isServer())
        return QDir::toNativeSeparators(dataDir);
    QString out = QStringLiteral("postgres://");
    if (!user.isEmpty())
        out += user + QLatin1Char('@');
    if (!host.startsWith(QLatin1Char('/')))
        out += host;
    if (port > 0)
        out += QLatin1Char(':') + QString::number(port);
    out += QLatin1Char('/') + database;
    if (host.startsWith(QLatin1Char('/')))
        out += QStringLiteral("?host=") + host;
    return out;
}

QString Database::connectionLostMessage()
{
    return QStringLiteral("데이터베이스 서버와 연결이 끊어졌습니다.\r진행 중이던 작업은 저장되지 않았습니다. "
                          "서버와 네트워크를 확인한 뒤 다시 하십시오.");
}

// The message is kept twice, as a std::string for what() and as a QString for the desk, with its
// kind.
DbError::DbError(const QString& message, Kind kind)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_kind(kind)
{
}

DbError DbError::conflict()
{
    return DbError(QStringLiteral("다른 자리에서 이 자료를 먼저 고쳤습니다.\r\r"
                                  "바뀐 자료를 다시 읽었습니다. 확인한 뒤 다시 고쳐 주세요."),
        Kind::Conflict);
}

QString DbError::deadlockMessage()
{
    return QStringLiteral("다른 자리와 동시에 고치려 했습니다. 다시 시도하세요.");
}

QString Database::fileIn(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("vigorant.db"));
}

qint64 Database::applicationId()
{
    return ApplicationId;
}

bool Database::driverAvailable()
{
    // The driver being listed is not enough: the probe opens an in-memory database and runs a
    // query.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return false;
    // A connection name of its own, so the probe never disturbs a connection that is already open.
    const QString name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ok = db.open();
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("SELECT 1")) && q.next();
        }
        // The handle goes out of scope before removeDatabase, so the connection is no longer in
        // use when it is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

Database::Database(const QString& connectionName)
    : m_name(connectionName)
{
}

Database::~Database()
{
    close();
}

QSqlDatabase Database::handle() const
{
    // The second argument false returns the handle without trying to open it.
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen() const
{
    // contains() first, so a closed or removed connection reads as not open without a lookup of a
    // missing name.
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

QString Database::damagedMessage(const QString& file, const QString& detail)
{
    // An empty file name is for errors met while reading rows, where no path is at hand.
    if (file.isEmpty())
        return QStringLiteral("데이터 파일이 손상되었습니다.\r(%1)\r백업에서 복원하십시오.").arg(detail);
    return QStringLiteral("데이터 파일이 손상되었습니다.\r%1\r(%2)\r백업에서 복원하십시오.")
        .arg(QDir::toNativeSeparators(file), detail);
}

namespace {

// SQLite's result codes for a damaged file (the primary code of an extended one).
bool isDamage(const QSqlError& e, const QSqlDriver* driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite)
        return false;
    // Extended codes carry the primary code in their low byte: an extended corrupt code still
    // masks to 11.
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    constexpr int Corrupt = 11, NotADb = 26;
    return code == Corrupt || code == NotADb;
}

} // namespace

bool Database::next(QSqlQuery& query)
{
    if (query.next())
        return true;
    // query.next() returns false both at the end of the rows and on failure; only a valid
    // lastError tells them apart.
    if (query.lastError().isValid()) {
        // A damaged page met while reading: the desk is told in its own words
        // what happened and what to do, as at start-up.
        if (isDamage(query.lastError(), query.driver()))
            throw DbError(damagedMessage(QString(), lastError(query)));
        throw DbError(lastError(query));
    }
    return false;
}

namespace {

// An existing database file must at least be readable; an empty one would
// otherwise be taken for a new database. Only stat() and access(): another
// connection of this process may hold the engine's locks on the file, and
// closing any descriptor of it would drop them all. Whether the content is a
// database is the engine's own verdict at the first statement.
void checkExistingFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        throw DbError(Database::damagedMessage(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        throw DbError(Database::damagedMessage(path, QStringLiteral("데이터베이스 파일이 아님")));
    if (::access(name.constData(), R_OK) != 0)
        throw DbError(Database::damagedMessage(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (st.st_size == 0)
        throw DbError(Database::damagedMessage(path, QStringLiteral("빈 파일")));
}

} // namespace

void Database::open(const QString& dataDir)
{
    open(ConnectionSpec::sqlite(dataDir));
}

void Database::open(const ConnectionSpec& spec)
{
    // Any previous connection under this name is closed first, and the transaction depth, broken
    // flag and write counter start again.
    close();
    m_spec = spec;
    m_txDepth = 0;
    m_broken = false;
    m_ownWrites = 0;
    if (spec.isServer()) {
        m_dataDir.clear();
        openServer();
    } else {
        openSqlite(spec.dataDir);
    }
}

void Database::openSqlite(const QString& dataDir)
{
    const QString path = fileIn(dataDir);
    // A dangling symlink does not exist by QFileInfo but is a symlink, so it goes through the
    // check and fails there with the stat error instead of being taken for a new database.
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (existed)
        checkExistingFile(path);
    {
        // The handle lives only in this scope so that close() can remove the
        // connection without it still being in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open()) {
            // The text is taken before the handle is dropped and the connection removed, since
            // both steps discard it.
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(err);
        }
    }
    // Set only once the file is open; throwOpenError and the damage messages use it through
    // fileIn.
    m_dataDir = dataDir;
    if (!existed) {
        // Before the first page is written: the file holds resident
        // registration numbers.
        if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
            const QString err = QString::fromLocal8Bit(std::strerror(errno));
            // The connection is closed before throwing, so no open connection is left behind with
            // the wrong file permissions.
            close();
            throw DbError(err);
        }
    }
    try {
        // First, so that every step below waits a while for another program's lock.
        exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        ensureWritable();
        ensureOurs();
        // Every commit reaches the disk before control returns: WAL with full sync.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // A negative cache size counts kibibytes, so about 16000 KiB of page cache, whatever the
        // page size.
        exec(QStringLiteral("PRAGMA cache_size=-16000"));
        // Whole-table scans (the containment searches of the member search and
        // the reports) read the file through a memory map instead of copying
        // every page through read().
        exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    } catch (...) {
        // Any failure closes the connection, so open() never leaves a half-set-up connection under
        // this name.
        close();
        throw;
    }
}

namespace {

// Opens the server connection of an added QPSQL database; false with the reason.
bool connectServer(QSqlDatabase& db, const ConnectionSpec& spec, QString* error)
{
    db.setHostName(spec.host);
    if (spec.port > 0)
        db.setPort(spec.port);
    db.setDatabaseName(spec.database);
    db.setUserName(spec.user);
    // The session's name tells which data set it works on (a schema of its
    // own shares the database with others): the desks of one data set are
    // counted by it.
    QString session = QStringLiteral("vigorant");
    if (!spec.schema.isEmpty()) {
        static const QRegularExpression other(QStringLiteral("[^a-z0-9_]"));
        session += QLatin1Char('/') + spec.schema.toLower().replace(other, QStringLiteral("_"));
    }
    // The driver joins these into one connection string: each value is one
    // word of a fixed set (validate() checked the sslmode; the session name
    // is made of letters, digits, "_" and "/"), the others go through the
    // driver's own quoting above.
    QStringList options { QStringLiteral("connect_timeout=%1").arg(ConnectTimeout),
        QStringLiteral("application_name=") + session };
    if (!spec.sslmode.isEmpty())
        options << QStringLiteral("sslmode=") + spec.sslmode;
    // The QPSQL driver takes its connect options separated by ';'.
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (db.open())
        return true;
    *error = db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText();
    return false;
}

QString cannotConnectMessage(const ConnectionSpec& spec, const QString& detail)
{
    return QStringLiteral("데이터베이스 서버에 연결할 수 없습니다: %1\r(%2)")
        .arg(spec.display(), detail.trimmed());
}

// The session settings every server connection starts with.
void prepareSession(QSqlDatabase db, const ConnectionSpec& spec)
{
    QSqlQuery q(db);
    // Keeps notices such as "schema already exists" from reaching the client.
    bool ok = q.exec(QStringLiteral("SET client_min_messages TO warning"));
    if (ok && !spec.schema.isEmpty()) {
        // The schema is lowered and quoted, matching the lower-case names serverText gives every
        // other identifier.
        const QString schema = Database::quote(spec.schema.toLower());
        ok = q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema)
            && q.exec(QStringLiteral("SET search_path TO ") + schema);
    }
    // The first failing statement stops the chain; its message is thrown.
    if (!ok)
        throw DbError(lastError(q));
}

} // namespace

void Database::openServer()
{
    // Checked again here because a spec can reach open() without passing fromUrl or fromIni.
    m_spec.validate();
    if (!QSqlDatabase::isDriverAvailable(ServerDriver))
        throw DbError(
            QStringLiteral("PostgreSQL 드라이버가 설치되어 있지 않습니다 (Qt SQL의 QPSQL, Debian 패키지 "
                           "libqt6sql6-psql)."),
            DbError::Kind::Connection);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(ServerDriver, m_name);
        if (!connectServer(db, m_spec, &error)) {
            // The handle is released before removeDatabase, as in openSqlite, then the failure is
            // reported with the spec's display form.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(cannotConnectMessage(m_spec, error), DbError::Kind::Connection);
        }
    }
    try {
        prepareSession(handle(), m_spec);
        ensureOursOnServer();
    } catch (...) {
        // A session that cannot be prepared, or a database that is not ours, is closed before the
        // error leaves.
        close();
        throw;
    }
}

void Database::ensureOursOnServer()
{
    // The check and any setup run in one transaction; returning without commit rolls it back,
    // which also releases the lock.
    Transaction tx(*this);
    // Two desks opening an empty schema at once are serialised here, so only one creates the meta
    // table.
    lockSchemaChanges();
    // Counts tables, partitioned tables and views of the current schema; any of them makes an
    // unmarked schema foreign.
    const qint64 tables = scalar(
        QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v')"))
                              .toLongLong();
    if (tableExists(MetaTable)) {
        const QVariant id = scalar(QStringLiteral("SELECT value FROM vg_meta WHERE key = 'application_id'"));
        // Matching id: nothing was written, so the rollback at scope end loses nothing.
        if (id.toLongLong() == ApplicationId)
            return;
    } else if (tables == 0) {
        exec(QStringLiteral("CREATE TABLE vg_meta (key varchar(40) PRIMARY KEY, value text)"));
        // Rows inserted with their own numbers move the auto-increment counter
        // past them, as SQLite's does (copies, old tables with given keys).
        exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION vg_follow_key() RETURNS trigger LANGUAGE plpgsql AS $$\n"
            "DECLARE m bigint; seq text; key name;\n"
            "BEGIN\n"
            "  SELECT attname INTO key FROM pg_attribute WHERE attrelid = TG_RELID AND attidentity <> '' "
            "LIMIT 1;\n"
            "  IF key IS NULL THEN RETURN NULL; END IF;\n"
            "  EXECUTE format('SELECT max(%I) FROM vg_new_rows', key) INTO m;\n"
            "  seq := pg_get_serial_sequence(format('%I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME), key);\n"
            "  IF m IS NOT NULL AND seq IS NOT NULL\n"
            "     AND m > COALESCE(pg_sequence_last_value(seq::regclass), 0) THEN\n"
            "    PERFORM setval(seq, m);\n"
            "  END IF;\n"
            "  RETURN NULL;\n"
            "END $$"));
        exec(QStringLiteral("INSERT INTO vg_meta (key, value) VALUES ('application_id', ?)"),
            { QString::number(ApplicationId) });
        tx.commit();
        return;
    }
    // Reached both for a meta table with another id and for a non-empty schema without one.
    throw DbError(QStringLiteral("데이터베이스가 이 프로그램의 것이 아닙니다: %1").arg(m_spec.display()));
}

void Database::lockSchemaChanges()
{
    // A transaction-scoped lock keyed by the application id, released at commit or rollback.
    // SQLite needs none, since BEGIN IMMEDIATE already holds the whole file.
    if (isServer())
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(ApplicationId));
}

int Database::storedSchemaVersion() const
{
    // SQLite, or a server schema not yet marked, reports version 0.
    if (!isServer() || !tableExists(MetaTable))
        return 0;
    return scalar(QStringLiteral("SELECT value FROM vg_meta WHERE key = 'schema_version'")).toInt();
}

void Database::storeSchemaVersion(int version)
{
    if (!isServer())
        return;
    // An upsert, so the first store inserts the row and later ones overwrite it.
    exec(QStringLiteral("INSERT INTO vg_meta (key, value) VALUES ('schema_version', ?) "
                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
        { QString::number(version) });
}

void Database::ensureConnected() const
{
    // Only a server connection marked broken by throwFor is rebuilt; otherwise this costs nothing.
    if (!m_broken || !isServer())
        return;
    // Inside a transaction the work done so far is already lost with the old session, so the loss
    // is reported rather than reconnecting silently.
    if (m_txDepth > 0)
        throw DbError(connectionLostMessage(), DbError::Kind::Connection);
    // The cached counter query belongs to the old connection and must go before it closes.
    m_counterQuery.reset();
    QSqlDatabase db = handle();
    db.close();
    QString error;
    if (!connectServer(db, m_spec, &error))
        throw DbError(connectionLostMessage() + QStringLiteral("\r(") + error.trimmed() + QLatin1Char(')'),
            DbError::Kind::Connection);
    // A new session lacks the old one's settings, including search_path; without them statements
    // would run in the default schema.
    prepareSession(db, m_spec);
    m_broken = false;
    // The new epoch tells Statement and changeCounter that their prepared queries belong to the
    // old connection.
    ++m_epoch;
}

void Database::throwFor(const QSqlError& e) const
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // Connection loss is tested first and marks the connection broken, so the next call
    // reconnects.
    if (isServer() && isConnectionLoss(e)) {
        m_broken = true;
        throw DbError(connectionLostMessage() + QStringLiteral("\r(") + text.trimmed() + QLatin1Char(')'),
            DbError::Kind::Connection);
    }
    // On SQLite a damaged file gets the restore-from-backup message with its path.
    if (!isServer() && isDamage(e, handle().driver()))
        throw DbError(damagedMessage(fileIn(m_dataDir), text));
    // deadlock_detected, serialization_failure: the unit of work is void.
    const QString code = e.nativeErrorCode();
    if (isServer() && (code == QLatin1String("40P01") || code == QLatin1String("40001")))
        throw DbError(DbError::deadlockMessage(), DbError::Kind::Deadlock);
    throw DbError(text);
}

void Database::ensureWritable()
{
    // One write, rolled back, tells a database held by another program (the
    // wait for its lock runs out) or one this process may not write
    // (read-only file, folder or mount) now, rather than at the first post.
    QSqlQuery q(handle());
    // Takes the write lock at once, waiting up to the busy timeout set just before; a lock held
    // elsewhere fails here as busy.
    bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (ok) {
        ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        const qint64 version = ok ? q.value(0).toLongLong() : 0;
        // The read statement is finished before the same query object runs the write.
        q.finish();
        // The version is written back unchanged, so the test write alters nothing even before the
        // rollback.
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        // The error is taken before the rollback, which runs on a query of its own.
        const QSqlError e = q.lastError();
        QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
        if (ok)
            return;
        throwOpenError(e);
    }
    throwOpenError(q.lastError());
}

void Database::throwOpenError(const QSqlError& e) const
{
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    const QString path = fileIn(m_dataDir);
    const QFileInfo file(path);
    // True when the folder is writable and the file either does not exist yet or is writable
    // itself.
    const bool writable = (!file.exists() || file.isWritable()) && QFileInfo(m_dataDir).isWritable();
    constexpr int Busy = 5, Locked = 6, ReadOnly = 8, Permission = 3, CantOpen = 14, Corrupt = 11, NotADb = 26;
    if (code == NotADb)
        throw DbError(damagedMessage(path, QStringLiteral("데이터베이스 파일이 아님")));
    if (code == Corrupt)
        throw DbError(damagedMessage(path, e.databaseText().isEmpty() ? e.text() : e.databaseText()));
    DbError::Kind kind = DbError::Kind::Other;
    if (code == Busy || code == Locked)
        kind = DbError::Kind::Busy;
    else if (code == ReadOnly || ((code == Permission || code == CantOpen) && !writable))
        kind = DbError::Kind::ReadOnly;
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    throw DbError(text, kind);
}

void Database::ensureOurs()
{
    // Reading the catalogue fails on a file that is not a database at all.
    const qint64 tables = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).toLongLong();
    const qint64 appId = scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
    if (appId == ApplicationId)
        return;
    // An unmarked file is taken only when it has no tables at all; any table or a foreign id makes
    // it someone else's.
    if (appId != 0 || tables > 0)
        throw DbError(QStringLiteral("데이터베이스 파일이 이 프로그램의 것이 아닙니다: %1")
                          .arg(QDir::toNativeSeparators(fileIn(m_dataDir))));
    // A fresh empty file is stamped as this program's.
    exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId));
}

void Database::close()
{
    // The counter query is dropped first: it holds a statement on the connection about to be
    // removed.
    m_counterQuery.reset();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // On SQLite the checkpoint moves the write-ahead log into the database file and truncates
        // the log, so the file stands alone after close.
        if (db.isOpen() && !isServer()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_txDepth = 0;
    m_broken = false;
}

QString Database::dialectSql(const QString& sql) const
{
    // Without a format function only identifiers are folded; "?" markers stay for the caller to
    // bind.
    return isServer() ? serverText(sql, {}) : sql;
}

QString Database::boundServerSql(
    const QString& sql, const QVariantList& params, const QVariantMap* named) const
{
    QSqlDriver* driver = handle().driver();
    auto literal = [&](const QVariant& raw) -> QString {
        // Booleans become 1 or 0 first, as the server's smallint fields expect.
        const QVariant v = bindable(raw, true);
        // Null strings are NULL, as the drivers bind them.
        if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())
            || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull()))
            return QStringLiteral("NULL");
        // Numbers too are written as untyped literals ('12'): the server then
        // takes them as the type their use asks for (a number bound to a text
        // field compares as text), as it does with prepared parameters.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // NaN and infinities have no literal that fits a double precision field here, so they
            // are written as NULL.
            if (!std::isfinite(d))
                return QStringLiteral("NULL");
            // Example: the integer 12 is written '12', the double 2.5 is written '2.5'.
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        }
        default:
            break;
        }
        // Strings, dates and byte arrays go through the driver's own quoting and escaping.
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        return driver->formatValue(field);
    };
    int used = 0;
    QString missing;
    const QString text = serverText(sql, [&](int index, const QString& name) -> QString {
        if (index >= 0) {
            // used ends as the number of positional markers met, so surplus values can be found
            // after the scan.
            used = std::max(used, index + 1);
            if (index < params.size())
                return literal(params.at(index));
            missing = QStringLiteral("?");
            return QStringLiteral("NULL");
        }
        // Map keys may be written with or without the leading colon; both match a marker :name.
        if (named) {
            for (auto it = named->constBegin(); it != named->constEnd(); ++it) {
                const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key();
                if (key == name)
                    return literal(it.value());
            }
        }
        // Not a parameter of this statement: left as it stands.
        if (!named)
            return QLatin1Char(':') + name;
        missing = QLatin1Char(':') + name;
        return QStringLiteral("NULL");
    });
    // Example: "a = ? AND b = ?" with one value marks "?" missing and throws; with three values
    // used is 2 and throws. Named mode checks only for names without values.
    if (!missing.isEmpty() || (!named && used != params.size()))
        throw DbError(QStringLiteral("parameter count mismatch (%1 values): %2").arg(params.size()).arg(sql));
    return text;
}

QVariant Database::bindable(const QVariant& value, bool server)
{
    // Logical fields are small integers on the server, as they are stored on SQLite.
    if (server && value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool() ? 1 : 0);
    return value;
}

QSqlQuery Database::run(const QString& sql, const QVariantList& params) const
{
    // A connection marked broken is rebuilt here before the statement, if no transaction is open.
    ensureConnected();
    const bool server = isServer();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    bool ok = false;
    if (server) {
        // The server gets one statement with the values already written in, so no separate prepare
        // round trip.
        ok = q.exec(boundServerSql(sql, params, nullptr));
    } else {
        // SQLite prepares and binds by position; a bad statement fails at prepare with the
        // engine's message.
        if (!q.prepare(sql))
            throwFor(q.lastError());
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, bindable(params.at(i), server));
        ok = q.exec();
    }
    if (!ok)
        throwFor(q.lastError());
    // Counted only after success, so a failed write never moves the change counter.
    countWrite(q, sql);
    return q;
}

void Database::countWrite(const QSqlQuery& q, const QString& sql) const
{
    // On the server a statement returning rows may still write (RETURNING).
    if (isServer() ? !isRead(sql) : !q.isSelect())
        ++m_ownWrites;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) const
{
    try {
        return run(sql, params);
    } catch (const DbError& e) {
        // A read outside a transaction is tried once more on a new connection
        // (the server restarted while this desk was idle).
        if (e.kind() != DbError::Kind::Connection || m_txDepth > 0 || !isRead(sql) || !m_broken)
            throw;
    }
    return run(sql, params);
}

QString Database::foldCase(const QString& expr) const
{
    // Server: lower(expr). SQLite: expr COLLATE NOCASE. Both compare without letter case.
    return isServer() ? QStringLiteral("lower(%1)").arg(expr) : expr + QStringLiteral(" COLLATE NOCASE");
}

QString Database::equalsIgnoringCase(const QString& field) const
{
    return equalsCondition(quote(field), true);
}

QString Database::equalsCondition(const QString& expr, bool ignoreCase) const
{
    if (!ignoreCase)
        return expr + QStringLiteral(" = ?");
    // The value is lowered too on the server, since a bound value compared to lower(expr) would
    // otherwise keep its case.
    if (isServer())
        return QStringLiteral("lower(%1) = lower(?)").arg(expr);
    return expr + QStringLiteral(" = ? COLLATE NOCASE");
}

QString Database::containsCondition(const QString& field) const
{
    // Both forms escape with backslash, the escape containsPattern writes.
    if (isServer())
        return QStringLiteral("lower(%1) LIKE lower(?) ESCAPE '\\'").arg(quote(field));
    return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(quote(field));
}

QString Database::columnLabel(const QString& sql, const QString& name) const
{
    if (!isServer())
        return name;
    // The server names a result column in lower case; the statement's own
    // spelling is the one SQLite gives.
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = word.match(sql);
    return m.hasMatch() ? m.captured(0) : name;
}

QString Database::keyColumn(const QString& table) const
{
    // SQLite's built-in rowid serves every table; on the server it is the quoted auto-increment
    // field or the hidden key.
    if (!isServer())
        return QStringLiteral("rowid");
    for (const auto& c : columns(table))
        if (c.type == FieldType::AutoInc)
            return quote(c.name);
    return SurrogateKey;
}

qint64 Database::insertReturningKey(const QString& table, const QString& sql, const QVariantList& params)
{
    if (isServer()) {
        // The key comes back as the statement's result row; no row gives 0.
        QSqlQuery q = exec(sql + QStringLiteral(" RETURNING ") + keyColumn(table), params);
        return next(q) ? q.value(0).toLongLong() : 0;
    }
    QSqlQuery q = exec(sql, params);
    qint64 id = q.lastInsertId().toLongLong();
    // Falls back to last_insert_rowid() when the driver reports no id.
    if (id <= 0)
        id = scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    return id;
}

void Database::resetKeyCounter(const QString& table)
{
    if (!isServer()) {
        // SQLite's counter follows the highest number inserted by itself; an
        // emptied table starts over.
        if (tableExists(QStringLiteral("sqlite_sequence")) && rowCount(table) == 0)
            exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE lower(name)=lower(?)"), { table });
        return;
    }
    const QString key = keyColumn(table);
    // setval(..., max + 1, false) makes max + 1 the next number: with keys up to 41 the next is
    // 42, and an empty table starts at 1. The sequence lookup takes the quoted lower-case table
    // and the bare lower-case key.
    exec(QStringLiteral(
             "SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
             .arg(key, quote(table)),
        { quote(table.toLower()), QString(key).remove(QLatin1Char('"')).toLower() });
}

QPair<qint64, qint64> Database::changeCounter() const
{
    // SQLite: this connection's changes and the commits of other connections.
    // Server: the snapshot's horizon moves whenever any transaction takes a
    // transaction number, i.e. writes; this connection's writes inside its own
    // transaction are counted here.
    ensureConnected();
    // The query is prepared once per connection epoch and reused at every poll.
    if (m_counterEpoch != m_epoch || !m_counterQuery) {
        m_counterQuery.emplace(handle());
        m_counterQuery->setForwardOnly(true);
        const QString sql = isServer()
            ? QStringLiteral("SELECT pg_snapshot_xmax(pg_current_snapshot())::text::bigint")
            : QStringLiteral("SELECT total_changes(), data_version FROM pragma_data_version");
        if (!m_counterQuery->prepare(sql)) {
            const QSqlError e = m_counterQuery->lastError();
            // Dropped before throwing, so the next call prepares again instead of using a failed
            // query.
            m_counterQuery.reset();
            throwFor(e);
        }
        m_counterEpoch = m_epoch;
    }
    QSqlQuery& q = *m_counterQuery;
    if (!q.exec())
        throwFor(q.lastError());
    // (-1, -1) when the query gives no row.
    QPair<qint64, qint64> v { -1, -1 };
    if (next(q))
        v = isServer() ? QPair<qint64, qint64>(m_ownWrites, q.value(0).toLongLong())
                       : QPair<qint64, qint64>(q.value(0).toLongLong(), q.value(1).toLongLong());
    // finish() ends the statement, so it holds no read of the database between polls.
    q.finish();
    return v;
}

QString Database::containsPattern(const QString& text)
{
    // Example: "50%_a" becomes "%50\%\_a%"; the wildcards in the text match only themselves.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

Statement::Statement(const Database& db, const QString& sql)
    : m_db(db)
    , m_sql(sql)
{
    if (db.isServer())
        return; // written out with its values at each run, see Database::exec
    // The connection is rebuilt first if broken, so the query is prepared on the live one and
    // tagged with its epoch.
    m_db.ensureConnected();
    m_epoch = m_db.connectionEpoch();
    m_query = QSqlQuery(db.handle());
    m_query.setForwardOnly(true);
    if (!m_query.prepare(m_sql))
        m_db.throwFor(m_query.lastError());
}

int Statement::exec(const QVariantList& params)
{
    if (m_db.isServer())
        return m_db.exec(m_sql, params).numRowsAffected();
    m_db.ensureConnected();
    // A connection rebuilt since the prepare makes the old query useless, so it is prepared again.
    if (m_epoch != m_db.connectionEpoch()) {
        // Prepared on a connection that has since been made again.
        m_query = QSqlQuery(m_db.handle());
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_sql))
            m_db.throwFor(m_query.lastError());
        m_epoch = m_db.connectionEpoch();
    }
    // Binds by position; values beyond the statement's markers are left to the driver.
    for (int i = 0; i < params.size(); ++i)
        m_query.bindValue(i, Database::bindable(params.at(i), m_db.isServer()));
    if (!m_query.exec())
        m_db.throwFor(m_query.lastError());
    m_db.countWrite(m_query, m_sql);
    const int affected = m_query.numRowsAffected();
    // Finished after each run so the statement holds no read between uses.
    m_query.finish();
    return affected;
}

QSqlQuery Database::execNamed(const QString& sql, const QVariantMap& params) const
{
    ensureConnected();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (isServer()) {
        // The map fills ":name" markers through boundServerSql, which throws for a name the map
        // lacks.
        if (!q.exec(boundServerSql(sql, {}, &params)))
            throwFor(q.lastError());
        countWrite(q, sql);
        return q;
    }
    if (!q.prepare(sql))
        throwFor(q.lastError());
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        // Keys are accepted with or without the colon the driver needs.
        const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        q.bindValue(key, bindable(it.value(), isServer()));
    }
    if (!q.exec())
        throwFor(q.lastError());
    countWrite(q, sql);
    return q;
}

int Database::execAffected(const QString& sql, const QVariantList& params) const
{
    return exec(sql, params).numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = exec(sql, params);
    // No row gives an invalid QVariant, which callers read as 0 or an empty string.
    return next(q) ? q.value(0) : QVariant();
}

void Database::begin(Hold hold)
{
    ensureConnected();
    if (m_txDepth > 0) {
        // A unit of work inside another one: a savepoint, so that it can fail
        // alone (on the server a failed statement spoils the whole transaction
        // otherwise).
        exec(QStringLiteral("SAVEPOINT vg_%1").arg(m_txDepth));
        ++m_txDepth;
        // Only an Alone unit nested on the server takes a lock of its own, the exclusive one;
        // other inner units rely on the outer unit's lock.
        if (hold == Hold::Alone && isServer())
            takeOrderLock(hold);
        return;
    }
    if (!isServer()) {
        // The engine's default would take the write lock only at the first
        // write, and a desk that read before it would then fail instead of
        // waiting: take it at once (waiting out another desk's unit of work).
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            // Primary code 5 is busy, as in throwOpenError: another program held the write lock
            // past the busy timeout.
            const bool busy = (q.lastError().nativeErrorCode().toInt() & 0xFF) == 5;
            throw DbError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText(),
                busy ? DbError::Kind::Busy : DbError::Kind::Other);
        }
        m_txDepth = 1;
        return;
    }
    // The depth is set only once the transaction is open, so a failed start leaves it 0.
    if (!handle().transaction())
        throwFor(handle().lastError());
    m_txDepth = 1;
    try {
        // The data set's order lock (its schema's, as several data sets may
        // share one database), released by the end of the transaction.
        takeOrderLock(hold);
    } catch (...) {
        // A failed lock leaves the transaction open; it is rolled back before the error goes on.
        rollback();
        throw;
    }
}

void Database::takeOrderLock(Hold hold)
{
    if (hold == Hold::Snapshot) {
        // A snapshot unit takes no order lock: it reads one consistent, read-only view. This must
        // be the transaction's first statement.
        exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        return;
    }
    // Alone takes the lock exclusively, any other hold shares it. The key pairs the application id
    // with the hashed schema name, so data sets in other schemas are not blocked.
    exec(QStringLiteral("SELECT %1(%2, hashtext(current_schema()))")
             .arg(hold == Hold::Alone ? QLatin1String("pg_advisory_xact_lock")
                                      : QLatin1String("pg_advisory_xact_lock_shared"))
             .arg(ApplicationId));
}

qint64 Database::othersChangeStamp() const
{
    // The second value, the one that moves with other connections' commits, is the stamp of
    // others' changes.
    return changeCounter().second;
}

void Database::lockRows(const QString& table, const QString& condition, const QVariantList& params) const
{
    // SQLite's unit of work holds the whole database from its start.
    if (!isServer())
        return;
    // The result is read to its end only so that every matching row is fetched; the rows
    // themselves are not used.
    QSqlQuery q = exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(quote(table), condition), params);
    while (next(q)) {
    }
}

void Database::lockTable(const QString& table) const
{
    if (!isServer())
        return;
    // This lock mode conflicts with itself and with row writes, so other writers of the table wait
    // until this transaction ends.
    exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quote(table)));
}

void Database::commit()
{
    // After a lost connection nothing can be committed: the depth is cleared and the loss
    // reported.
    if (m_broken && isServer()) {
        m_txDepth = 0;
        throw DbError(connectionLostMessage(), DbError::Kind::Connection);
    }
    if (m_txDepth > 1) {
        // At depth 2 this releases vg_1 and leaves depth 1; the outer unit still decides.
        exec(QStringLiteral("RELEASE vg_%1").arg(m_txDepth - 1));
        --m_txDepth;
        return;
    }
    const bool ok = handle().commit();
    // The depth is cleared even when commit fails, so the next begin starts a new transaction
    // instead of a savepoint.
    m_txDepth = 0;
    if (!ok)
        throwFor(handle().lastError());
    if (isServer())
        ++m_ownWrites;
}

void Database::rollback()
{
    if (m_broken && isServer()) {
        m_txDepth = 0;
        // The session is gone with its transaction; only the depth needs clearing, so the next
        // call can reconnect.
        return;
    }
    if (m_txDepth > 1) {
        --m_txDepth;
        try {
            exec(QStringLiteral("ROLLBACK TO vg_%1").arg(m_txDepth));
            exec(QStringLiteral("RELEASE vg_%1").arg(m_txDepth));
        } catch (...) {
        }
        return;
    }
    handle().rollback();
    m_txDepth = 0;
}

QString Database::quote(const QString& identifier)
{
    QString s = identifier;
    // Embedded quotes are doubled: a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString Database::indexName(const QString& table, const QString& index)
{
    // For example table GoMast and index ByName give GoMast.ByName, a name that is quoted wherever
    // it is used.
    return table + QLatin1Char('.') + index;
}

QString Database::columnType(FieldType type, int size)
{
    // columns() reads these type names back into the same FieldTypes, so a created table's fields
    // read back as declared.
    switch (type) {
    case FieldType::Alpha:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::Number:
        return QStringLiteral("FLOAT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return {};
}

QString Database::columnTypeFor(FieldType type, int size) const
{
    if (!isServer())
        return columnType(type, size);
    // Texts compare bytewise as on SQLite. A varchar counts characters, and a
    // character takes at least one CP949 byte, so every value within the
    // field's byte size fits. Logical is a small integer, as SQLite stores it.
    // The auto-increment key takes given numbers too, so that copies keep them.
    switch (type) {
    case FieldType::Alpha:
        // columns() on the server recognises this as character varying(n), from which it reads the
        // size back.
        return QStringLiteral("varchar(%1) COLLATE \"C\"").arg(size);
    case FieldType::Number:
        return QStringLiteral("double precision");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::AutoInc:
        // BY DEFAULT, not ALWAYS, so inserts that give their own numbers are accepted.
        return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case FieldType::Logical:
        return QStringLiteral("smallint");
    case FieldType::Memo:
        return QStringLiteral("text COLLATE \"C\"");
    }
    return {};
}

namespace {

// The relations of the current schema on the server.
const char* const ServerRelation
    = "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND c.relkind = '%1' AND c.relname = lower(?)";

} // namespace

bool Database::tableExists(const QString& table) const
{
    // Names are compared as lower(?), since every server name is stored in lower case.
    if (isServer())
        return scalar(QString::fromLatin1(ServerRelation).arg(QLatin1Char('r')), { table }).toInt() > 0;
    return scalar(QStringLiteral(
                      "SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
               { table })
               .toInt()
        > 0;
}

QStringList Database::tableNames() const
{
    QStringList out;
    if (isServer()) {
        // Physical lower-case names are mapped back to the declared spelling, so both engines give
        // the same names.
        QSqlQuery q = exec(
            QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname <> "
                           "'vg_meta' ORDER BY c.relname"));
        while (next(q))
            out << declaredTable(q.value(0).toString());
        return out;
    }
    // Names starting with sqlite_ are the engine's own tables and are left out.
    QSqlQuery q = exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (next(q))
        out << q.value(0).toString();
    return out;
}

std::vector<ColumnInfo> Database::columns(const QString& table) const
{
    std::vector<ColumnInfo> out;
    if (isServer()) {
        // format_type writes a varchar as "character varying(30)", from which the size is read.
        static const QRegularExpression varchar(QStringLiteral("^character varying\\((\\d+)\\)$"));
        const TableDef* def = Schema::table(table);
        QSqlQuery q = exec(
            QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '' "
                           "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
                           "n.oid = c.relnamespace "
                           "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname = lower(?) "
                           "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
            { table });
        while (next(q)) {
            const QString name = q.value(0).toString();
            // The hidden key added by createTable is skipped, so a table reads back with only its
            // declared fields.
            if (name == SurrogateKey)
                continue; // the hidden row key is no field of the table
            ColumnInfo c;
            c.name = declaredField(def, name);
            const QString type = q.value(1).toString();
            const auto m = varchar.match(type);
            if (m.hasMatch()) {
                c.type = FieldType::Alpha;
                c.size = m.captured(1).toInt();
            } else if (type == QLatin1String("integer")) {
                // integer is AutoInc only when the column is an identity; otherwise a plain
                // Integer.
                c.type = q.value(2).toBool() ? FieldType::AutoInc : FieldType::Integer;
            } else if (type == QLatin1String("double precision")) {
                c.type = FieldType::Number;
            } else if (type == QLatin1String("smallint")) {
                c.type = FieldType::Logical;
            } else {
                // Any unrecognised type is read as Memo with size 10.
                c.type = FieldType::Memo;
                c.size = 10;
            }
            out.push_back(c);
        }
        return out;
    }
    static const QRegularExpression sized(QStringLiteral("^\\s*VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QSqlQuery q = exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), { table });
    while (next(q)) {
        ColumnInfo c;
        c.name = q.value(0).toString();
        const QString type = q.value(1).toString().trimmed().toUpper();
        // An INTEGER column that is part of the primary key reads back as AutoInc.
        const bool pk = q.value(2).toInt() > 0;
        const auto m = sized.match(type);
        if (m.hasMatch()) {
            c.type = FieldType::Alpha;
            c.size = m.captured(1).toInt();
        } else if (type == QLatin1String("INTEGER")) {
            c.type = pk ? FieldType::AutoInc : FieldType::Integer;
        } else if (type == QLatin1String("FLOAT")) {
            c.type = FieldType::Number;
        } else if (type == QLatin1String("BOOLEAN")) {
            c.type = FieldType::Logical;
        } else {
            // As on the server: every other type is Memo with size 10.
            c.type = FieldType::Memo;
            c.size = 10;
        }
        out.push_back(c);
    }
    return out;
}

bool Database::hasColumn(const QString& table, const QString& column) const
{
    // Column names match without letter case, on both engines.
    for (const auto& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Database::indexExists(const TableDef& def, const IndexDef& idx) const
{
    // A primary index on the auto-increment field alone is the table's own key, which exists
    // exactly when the table does.
    if (idx.primary && idx.components.size() == 1) {
        const FieldDef* f = def.field(idx.components.front().field);
        if (f && f->type == FieldType::AutoInc)
            return tableExists(def.name);
    }
    // An index without a name is called PRIMARY, the same rule createIndex follows.
    const QString name = indexName(def.name, idx.name.isEmpty() ? QStringLiteral("PRIMARY") : idx.name);
    if (isServer())
        return scalar(QString::fromLatin1(ServerRelation).arg(QLatin1Char('i')), { name }).toInt() > 0;
    return scalar(QStringLiteral(
                      "SELECT count(*) FROM sqlite_master WHERE type='index' AND lower(name)=lower(?)"),
               { name })
               .toInt()
        > 0;
}

std::vector<Database::IndexInfo> Database::indexes(const QString& table) const
{
    std::vector<IndexInfo> out;
    if (isServer()) {
        // The primary keys (auto-increment field or hidden row key) are the
        // table's own; only the declared indexes are listed.
        static const QRegularExpression folded(
            QStringLiteral("^lower\\(\\(?\"?([A-Za-z_][A-Za-z0-9_]*)\"?\\)?(::text)?\\)$"));
        const TableDef* def = Schema::table(table);
        struct Raw {
            QString name;
            bool unique;
            qint64 oid;
            int keys;
            QStringList options;
        };
        // Rows are collected first, so the catalogue query is done before the per-key scalar
        // queries below.
        std::vector<Raw> raw;
        {
            QSqlQuery q = exec(
                QStringLiteral("SELECT i.relname, x.indisunique, i.oid, x.indnkeyatts, x.indoption::text "
                               "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON "
                               "t.oid = x.indrelid "
                               "JOIN pg_namespace n ON n.oid = t.relnamespace "
                               "WHERE n.nspname = current_schema() AND t.relname = lower(?) AND NOT "
                               "x.indisprimary ORDER BY i.relname"),
                { table });
            while (next(q))
                raw.push_back({ q.value(0).toString(), q.value(1).toBool(), q.value(2).toLongLong(),
                    q.value(3).toInt(), q.value(4).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts) });
        }
        for (const auto& r : raw) {
            IndexInfo info;
            info.name = r.name;
            const QString prefix = table.toLower() + QLatin1Char('.');
            // A server name such as gomast.byname is given back in declared spelling,
            // GoMast.ByName, when the table is declared; other names stay lower case.
            if (def && r.name.startsWith(prefix)) {
                const QString suffix = r.name.mid(prefix.size());
                const IndexDef* declared = def->index(suffix);
                const bool primaryName = suffix.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
                info.name = def->name + QLatin1Char('.')
                    + (primaryName     ? QStringLiteral("PRIMARY")
                            : declared ? declared->name
                                       : suffix);
            }
            info.unique = r.unique;
            // The row key ending a secondary index is no declared field of it.
            int keys = r.keys;
            // Non-unique indexes made by createIndex end with the row key; a last key equal to
            // keyColumn is dropped. Unique ones keep all their keys.
            if (!r.unique && keys > 1) {
                const QString last = scalar(
                    QStringLiteral("SELECT pg_get_indexdef(?::bigint::oid, ?, true)"), { r.oid, keys })
                                         .toString();
                if (QString(last).remove(QLatin1Char('"'))
                    == QString(keyColumn(table)).remove(QLatin1Char('"')).toLower())
                    --keys;
            }
            for (int k = 1; k <= keys; ++k) {
                QString expr
                    = scalar(QStringLiteral("SELECT pg_get_indexdef(?::bigint::oid, ?, true)"), { r.oid, k })
                          .toString();
                // An expression lower(field), with or without a ::text cast, marks the index
                // case-insensitive and yields the bare field.
                const auto m = folded.match(expr);
                if (m.hasMatch()) {
                    info.caseInsensitive = true;
                    expr = m.captured(1);
                }
                expr.remove(QLatin1Char('"'));
                const QString field = declaredField(def, expr);
                info.fields << field;
                // Bit 1 of a key's indoption marks it descending.
                if (k - 1 < r.options.size() && (r.options.at(k - 1).toInt() & 1))
                    info.descending << field;
            }
            out.push_back(info);
        }
        return out;
    }
    std::vector<std::pair<QString, bool>> physical;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?)"), { table });
        while (next(q))
            physical.emplace_back(q.value(0).toString(), q.value(1).toInt() != 0);
    }
    for (const auto& [name, unique] : physical) {
        IndexInfo info;
        info.name = name;
        info.unique = unique;
        // key = 1 leaves out the rowid that SQLite stores at the end of every index entry.
        QSqlQuery q = exec(QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) "
                                          "WHERE key = 1 ORDER BY seqno"),
            { name });
        while (next(q)) {
            const QString field = q.value(0).toString();
            info.fields << field;
            if (q.value(1).toInt() != 0)
                info.descending << field;
            if (q.value(2).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
                info.caseInsensitive = true;
        }
        out.push_back(info);
    }
    return out;
}

QStringList Database::activeSchemaObjects() const
{
    QStringList out;
    if (isServer())
        return out;
    // Everything but tables and indexes: on SQLite that means views and triggers. The server
    // returns an empty list.
    QSqlQuery q = exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type NOT IN ('table', 'index')"));
    while (next(q))
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

qint64 Database::rowCount(const QString& table) const
{
    // A missing table throws from the engine rather than counting 0.
    return scalar(QStringLiteral("SELECT count(*) FROM ") + quote(table)).toLongLong();
}

QString Database::keySequence(const QString& table, const QString& field) const
{
    // Returns the sequence's name, or an empty string when the field has no sequence.
    return scalar(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), { quote(table.toLower()), field.toLower() })
        .toString();
}

qint64 Database::autoIncHighWater(const QString& table, const QString& field) const
{
    // MAX of an empty table is NULL, which reads as 0.
    const qint64 highest = scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(quote(field), quote(table))).toLongLong();
    if (isServer()) {
        const QString seq = keySequence(table, field);
        if (seq.isEmpty())
            return highest;
        // The counter can be past the highest row when rows were deleted; the larger value wins.
        return std::max(highest, scalar(QStringLiteral("SELECT pg_sequence_last_value(CAST(? AS regclass))"), { seq }).toLongLong());
    }
    if (!tableExists(QStringLiteral("sqlite_sequence")))
        return highest;
    // A table with no entry in the sequence table reads 0, leaving the highest row.
    const qint64 seq
        = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name)=lower(?)"), { table }).toLongLong();
    return std::max(highest, seq);
}

void Database::raiseAutoInc(const QString& table, const QString& field, qint64 value)
{
    // 0 or a negative value means nothing to follow, and no transaction is started.
    if (value <= 0)
        return;
    Transaction tx(*this);
    if (isServer()) {
        const QString seq = keySequence(table, field);
        // The counter is only ever raised: with a high water of 90 and value 80 nothing changes.
        // With is_called true the next number is value + 1.
        if (!seq.isEmpty() && autoIncHighWater(table, field) < value)
            exec(QStringLiteral("SELECT setval(CAST(? AS regclass), ?, true)"), { seq, value });
        tx.commit();
        return;
    }
    // The engine keeps the number in its own table once any table counts.
    if (execAffected(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE lower(name)=lower(?) AND seq < ?"),
            { value, table, value })
            == 0
        && !scalar(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE lower(name)=lower(?)"), { table }).isValid())
        exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), { table, value });
    tx.commit();
}

void Database::createTable(const TableDef& def)
{
    QStringList cols;
    for (const auto& f : def.fields)
        cols << quote(f.name) + QLatin1Char(' ') + columnTypeFor(f.type, f.size);
    // Tables without an auto-increment field get the hidden key, so every server table has a
    // primary key.
    if (isServer() && !def.autoIncField())
        cols << SurrogateKey + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(def.name), cols.join(QStringLiteral(", "))));
    // The statement-level trigger makes rows inserted with their own numbers move the table's
    // sequence, through vg_follow_key.
    if (isServer())
        exec(QStringLiteral(
            "CREATE TRIGGER vg_follow_key AFTER INSERT ON %1 REFERENCING NEW TABLE AS vg_new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION vg_follow_key()")
                 .arg(quote(def.name)));
}

void Database::createIndex(const TableDef& def, const IndexDef& idx)
{
    // Already present: nothing is built, so creating the declared indexes again is harmless.
    if (indexExists(def, idx))
        return;
    QStringList parts;
    for (const auto& c : idx.components) {
        QString part = quote(c.field);
        const FieldDef* f = def.field(c.field);
        // Only text fields are folded for case; numbers keep their plain order in an index marked
        // case-insensitive.
        if (idx.caseInsensitive && f && (f->type == FieldType::Alpha || f->type == FieldType::Memo))
            part = isServer() ? QStringLiteral("lower(%1)").arg(part)
                              : part + QStringLiteral(" COLLATE NOCASE");
        if (c.descending)
            part += QStringLiteral(" DESC");
        parts << part;
    }
    // SQLite keeps the row key in every index, so that the datasets' orders
    // (index fields, then the row key) are read straight from the index; the
    // server's indexes get it as their last field.
    if (isServer() && !idx.primary)
        parts << (def.autoIncField() ? quote(def.autoIncField()->name) : SurrogateKey);
    const QString name = indexName(def.name, idx.name.isEmpty() ? QStringLiteral("PRIMARY") : idx.name);
    // Only the primary index is unique; every other index allows duplicates.
    exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
             .arg(idx.primary ? QStringLiteral("UNIQUE ") : QString(), quote(name), quote(def.name),
                 parts.join(QStringLiteral(", "))));
}

void Database::dropIndexes(const QString& table)
{
    QStringList names;
    if (isServer()) {
        // The declared-spelling names are quoted, and serverText lowers quoted names, so they
        // reach the physical lower-case index.
        for (const auto& i : indexes(table))
            names << i.name;
    } else {
        // Indexes with no SQL text are the engine's own, made for constraints, and cannot be
        // dropped.
        QSqlQuery q = exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?) "
                           "AND sql IS NOT NULL"),
            { table });
        while (next(q))
            names << q.value(0).toString();
    }
    for (const auto& n : names)
        exec(QStringLiteral("DROP INDEX ") + quote(n));
}

void Database::dropTable(const QString& table)
{
    exec(QStringLiteral("DROP TABLE ") + quote(table));
}

void Database::addColumn(const QString& table, const QString& column, FieldType type, int size)
{
    // Both checks run first, so the engine's own message is replaced by a plain one.
    if (!tableExists(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    if (hasColumn(table, column))
        throw DbError(QStringLiteral("duplicate column name: %1").arg(column));
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
             .arg(quote(table), quote(column), columnTypeFor(type, size)));
}

void Database::changeField(const QString& table, const QString& field, const QString& newName, int newSize)
{
    if (!tableExists(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    std::vector<ColumnInfo> cols = columns(table);
    auto it = std::find_if(cols.begin(), cols.end(),
        [&](const ColumnInfo& c) { return c.name.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == cols.end())
        throw DbError(QStringLiteral("no such column: %1").arg(field));

    Transaction tx(*this);
    if (!newName.isEmpty() && newName.compare(it->name, Qt::CaseSensitive) != 0) {
        // On the server names differing in letter case only are the same name.
        if (!isServer() || newName.compare(it->name, Qt::CaseInsensitive) != 0)
            exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                     .arg(quote(table), quote(it->name), quote(newName)));
        it->name = newName;
    }
    // The server changes a varchar's length in place.
    if (newSize > 0 && it->type == FieldType::Alpha && newSize != it->size && isServer()) {
        exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                 .arg(quote(table), quote(it->name), columnTypeFor(FieldType::Alpha, newSize)));
    } else if (newSize > 0 && it->type == FieldType::Alpha && newSize != it->size) {
        // Column types cannot be altered in place: rebuild the table under the
        // same name, copy the rows and restore its indexes.
        it->size = newSize;
        // The indexes' own CREATE statements are kept and replayed after the rebuild, since
        // dropping the table removes them.
        QStringList indexSql;
        {
            QSqlQuery q
                = exec(QStringLiteral(
                           "SELECT sql FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?) "
                           "AND sql IS NOT NULL"),
                    { table });
            while (next(q))
                indexSql << q.value(0).toString();
        }
        // The auto-increment counter is saved, because dropping the table removes its sequence
        // entry.
        const QVariant seqValue
            = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name)=lower(?)"), { table });
        QStringList defs, names;
        for (const auto& c : cols) {
            // The SQLite type names are used directly, with the new name and size already set in
            // cols.
            defs << quote(c.name) + QLatin1Char(' ') + columnType(c.type, c.size);
            names << quote(c.name);
        }
        const QString tmp = table + QStringLiteral("__restructure");
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(tmp), defs.join(QStringLiteral(", "))));
        exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                 .arg(quote(tmp), names.join(QStringLiteral(", ")), quote(table)));
        dropTable(table);
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quote(tmp), quote(table)));
        // The counter is restored only when there was one.
        if (seqValue.isValid())
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE lower(name)=lower(?)"),
                { seqValue, table });
        for (const auto& sql : indexSql)
            exec(sql);
    }
    // The whole rebuild is one transaction: a failure at any step leaves the old table as it was.
    tx.commit();
}

Transaction::Transaction(Database& db, Hold hold)
    : m_db(db)
{
    // The unit starts when it is constructed: a real transaction at depth 0, a savepoint inside
    // one.
    m_db.begin(hold);
}

Transaction::~Transaction()
{
    // Not committed, whether by an early return or an exception: the unit is rolled back.
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    // Marked done only after the commit succeeds; a failed commit leaves the destructor to roll
    // back.
    m_done = true;
}
