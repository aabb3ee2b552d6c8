// bench_paradox: bringing a large old data folder over.
//
// The demo data set (by default 100,000 members, 2,000,000 visits, 300,000
// registrations, 500,000 sales rows) is written once as Paradox tables with
// pxlib, and as CSV files, into a cache folder. Then the import runs into an
// empty data folder, and, as the reference of the same run, the sqlite3
// tool's .import loads the same rows from the CSV files into the same tables
// (one transaction per table).

#include "benchutil.h"
#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/database.h"
#include "data/schema.h"
#include "common/textutil.h"
#include "importer/oldpassword.h"
#include "importer/paradoxfolder.h"
#include "importer/paradoximport.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// The old encoder's constants of the bench's folder (give them with --password-key).
const OldPasswordKey BenchKey { 0x3A5C, 0xCE6D, 0x58BF };

// Users of the old program with their old passwords, and photos of the
// first 100 members: what a newcomer signs in with and looks for.
void addUsersAndPhotos(Database& db, const QString& cache)
{
    // Emptying UserList first leaves exactly the two users added below, whatever rows the table
    // held before.
    db.exec(QStringLiteral("DELETE FROM UserList"));
    const QList<QStringList> users = { { QStringLiteral("마스터"), QStringLiteral("1111"), QStringLiteral("제한없음") },
        { QStringLiteral("데스크"), QStringLiteral("desk2026"), QStringLiteral("기능제한") } };
    // Each password is converted to CP949 bytes and encoded with BenchKey before it is stored, so
    // the import must be given the same key (it is, through io.passwordKey) to read these users
    // back.
    for (const QStringList& u : users)
        db.exec(QStringLiteral("INSERT INTO UserList (dName, Passwd, Level) VALUES (?, ?, ?)"),
            { u[0], EncodeOldPassword(ToCp949(u[1]), BenchKey), u[2] });
    // The Images folder sits in the cache folder beside Data and csv, so the photos stay with the
    // cached tables between runs.
    const QString images = QDir(cache).filePath(QStringLiteral("Images"));
    QDir().mkpath(images);
    // One small solid-colour JPEG is encoded into memory once, and the same bytes are written for
    // every member; only the file names differ.
    QImage picture(48, 64, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 160));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    // Members are gathered into a list first, so the UPDATEs below run only after the SELECT has
    // been stepped to its end.
    QSqlQuery q = db.exec(QStringLiteral("SELECT No, Gono FROM GoMast WHERE No <= 100"));
    QList<QPair<qint64, QString>> members;
    while (Database::next(q))
        members << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
    for (const auto& [no, gono] : members) {
        // The photo is named after the member number plus ".jpg", and imgpath stores that bare
        // name, without the folder.
        const QString name = gono + QStringLiteral(".jpg");
        QFile f(QDir(images).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
        db.exec(QStringLiteral("UPDATE GoMast SET imgpath = ? WHERE No = ?"), { name, no });
    }
}

// A NULL becomes an empty field, just like an empty string. A value holding a comma, a double
// quote or a newline is wrapped in quotes with its inner quotes doubled: a"b,c becomes "a""b,c".
QString csvField(const QVariant& v)
{
    if (v.isNull())
        return QString();
    QString s = v.toString();
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

// Writes one CSV file per schema table that has rows: a header of field names, then every row.
// Tables without rows get no file, and the reference run below uses QFile::exists to skip them.
void writeCsv(const Database& db, const QString& dir)
{
    QDir().mkpath(dir);
    for (const TableDef& def : Schema::tables()) {
        if (db.rowCount(def.name) == 0)
            continue;
        QFile f(QDir(dir).filePath(def.name + QStringLiteral(".csv")));
        f.open(QIODevice::WriteOnly);
        QTextStream s(&f);
        QStringList names;
        // The schema's field order sets both the header and the SELECT's column list, so every
        // value lines up with its header column and with the table's columns for .import.
        for (const FieldDef& fd : def.fields)
            names << fd.name;
        s << names.join(QLatin1Char(',')) << '\n';
        QStringList quoted;
        for (const QString& n : names)
            quoted << Database::quote(n);
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), Database::quote(def.name)));
        while (Database::next(q)) {
            QStringList row;
            for (int i = 0; i < names.size(); ++i)
                row << csvField(q.value(i));
            s << row.join(QLatin1Char(',')) << '\n';
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString cache = QStringLiteral("/tmp/vigorant-bench-paradox");
    DemoOptions o;
    o.members = 100000;
    o.visits = 2000000;
    o.registrations = 300000;
    o.sales = 500000;
    o.endDate = QDate(2026, 1, 31);
    const QStringList args = app.arguments();
    // Arguments are taken as option/value pairs, two at a time. An unknown option is skipped
    // together with the argument after it, and a last option with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--dir"))
            cache = args[i + 1];
        else if (args[i] == QLatin1String("--members"))
            o.members = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--visits"))
            o.visits = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--registrations"))
            o.registrations = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--sales"))
            o.sales = args[i + 1].toLongLong();
    }
    const QString source = QDir(cache).filePath(QStringLiteral("Data"));
    const QString csv = QDir(cache).filePath(QStringLiteral("csv"));
    try {
        // The cache is built only when Data/Gomast.DB is missing. Later runs reuse the cached
        // Paradox and CSV files, so new sizes given on the command line take effect only once the
        // cache folder is gone.
        if (!QFile::exists(QDir(source).filePath(QStringLiteral("Gomast.DB")))) {
            out() << "writing the demo data as Paradox tables into " << cache << " (once)" << Qt::endl;
            // The demo is generated in SQLite inside a throw-away program folder; only the Paradox
            // tables, the photos and the CSV files end up in the cache.
            QTemporaryDir program;
            SetProgramDir(program.path());
            Database db(QStringLiteral("bench-demo"));
            QDir().mkpath(program.filePath(QStringLiteral("Data")));
            db.open(ConnectionSpec::sqlite(program.filePath(QStringLiteral("Data"))));
            for (const TableDef& t : Schema::tables())
                db.createTable(t);
            QElapsedTimer t;
            t.start();
            GenerateDemoData(db, o);
            addUsersAndPhotos(db, cache);
            out() << "demo data generated in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
            t.restart();
            QDir().mkpath(source);
            ExportToParadox(db, source, false, [](const QString& table) { out() << "  " << table << Qt::endl; });
            out() << "Paradox tables written in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
            // The CSV files come from the same database as the Paradox tables, so the reference
            // runs load the same rows as the import.
            writeCsv(db, csv);
        }

        // The import into an empty data folder.
        QTemporaryDir program;
        // A new temporary program folder on every run gives the import an empty Data folder.
        SetProgramDir(program.path());
        const QString data = program.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        ImportOptions io;
        io.source = source;
        io.passwordKey = BenchKey;
        QElapsedTimer t;
        t.start();
        // The timed span covers construction, staging and commit. If either step fails, the
        // program prints the job's message and exits with 1.
        ParadoxImport job(ConnectionSpec::sqlite(data), data, io);
        if (!job.stage() || !job.commit()) {
            out() << "import failed: " << job.message() << Qt::endl;
            return 1;
        }
        const double ours = t.elapsed() / 1000.0;
        qint64 rows = 0;
        // The imported-row total is the numerator of all three rates printed at the end.
        for (const TableReport& r : job.report().tables)
            rows += r.imported;
        for (const QString& line : job.report().lines().mid(2, 28))
            out() << line << Qt::endl;

        // The reference: sqlite3's .import of the same rows into the same
        // tables, (a) with the indexes in place, (b) into bare tables with the
        // indexes built afterwards, as the import does.
        auto reference = [&](bool indexesFirst) {
            // The schema is created through Database inside an inner block, so that connection is
            // gone before the sqlite3 process opens the same file.
            QTemporaryDir ref;
            {
                Database db(QStringLiteral("bench-ref"));
                db.open(ConnectionSpec::sqlite(ref.path()));
                for (const TableDef& td : Schema::tables()) {
                    db.createTable(td);
                    if (indexesFirst)
                        for (const IndexDef& idx : td.indexes)
                            db.createIndex(td, idx);
                }
            }
            // One .import line is written per CSV file present. --skip 1 drops the header row, and
            // the tables already exist, so the rows go into their columns.
            QString script;
            for (const TableDef& td : Schema::tables()) {
                const QString file = QDir(csv).filePath(td.name + QStringLiteral(".csv"));
                if (QFile::exists(file))
                    script += QStringLiteral(".import --csv --skip 1 '%1' %2\n").arg(file, td.name);
            }
            // The timer starts after the tables are made. With indexesFirst the index creation on
            // empty tables is not counted; in the bare case the index build after loading is
            // counted.
            QElapsedTimer timer;
            timer.start();
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"), { Database::fileIn(ref.path()) });
            sqlite.write(script.toUtf8());
            sqlite.closeWriteChannel();
            sqlite.waitForFinished(-1);
            if (!indexesFirst) {
                Database db(QStringLiteral("bench-ref-index"));
                db.open(ConnectionSpec::sqlite(ref.path()));
                for (const TableDef& td : Schema::tables())
                    for (const IndexDef& idx : td.indexes)
                        db.createIndex(td, idx);
            }
            return timer.elapsed() / 1000.0;
        };
        // Both reference runs read the same CSV files, one run after the other, each into its own
        // folder.
        const double tool = reference(true);
        const double toolThenIndexes = reference(false);

        out() << "rows imported: " << rows << Qt::endl;
        // Each rate is rows divided by seconds: for example, 2,900,000 rows in 58.0 s prints 50000
        // rows/s.
        out() << "import-paradox: " << QString::number(ours, 'f', 1) << " s, "
              << QString::number(rows / ours, 'f', 0) << " rows/s" << Qt::endl;
        out() << "sqlite3 .import of the same rows from CSV: " << QString::number(tool, 'f', 1) << " s, "
              << QString::number(rows / tool, 'f', 0) << " rows/s" << Qt::endl;
        out() << "sqlite3 .import into bare tables, then the indexes: " << QString::number(toolThenIndexes, 'f', 1)
              << " s, " << QString::number(rows / toolThenIndexes, 'f', 0) << " rows/s" << Qt::endl;
        // A ratio above 1 means the import took longer than sqlite3 did.
        out() << "ratio ours / sqlite3: " << QString::number(ours / tool, 'f', 2) << " (indexes in place), "
              << QString::number(ours / toolThenIndexes, 'f', 2) << " (indexes after)" << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
