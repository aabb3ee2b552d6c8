// "Paradox 자료 가져오기" driven as the desk uses it, on a real program folder
// with the data module open: the folder picked, every table's gauge full,
// the report shown, the data and photos there, the old data kept as a copy.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "data/tests/testdb.h"
#include "importer/paradoxfolder.h"
#include "importer/uImportParadox.h"
#include "maintenance/backup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

namespace {

// A fixed moment for the backup clock, so the safety copy's zip name can be checked exactly in the
// first test.
const QDateTime Now(QDate(2026, 3, 10), QTime(18, 1, 0));

// Fixture for one test: a fresh program folder, a separate folder for the old program's files,
// scripted prompts, a created and upgraded database, and a data module that the global Dm points
// at.
struct Env {
    QTemporaryDir dir { testTempBase() + QStringLiteral("/importwin-XXXXXX") };
    QTemporaryDir old { testTempBase() + QStringLiteral("/importold-XXXXXX") };
    ScriptedPrompter prompts;
    // Declared after prompts, so it is destroyed before prompts and never refers to a prompter
    // that is gone.
    PrompterGuard guard { &prompts };
    Database db;
    std::unique_ptr<TDm> dm;

    Env()
    {
        App::Reset();
        SetProgramDir(dir.path());
        // Every backup made during the test gets Now as its time.
        SetBackupClock([] { return Now; });
        // On server runs only, the program folder gets an Aliases.ini that holds the test server's
        // alias.
        if (testOnServer()) {
            QFile alias(dir.filePath(QStringLiteral("Aliases.ini")));
            QVERIFY(alias.open(QIODevice::WriteOnly));
            alias.write(testServerAlias(testServerSpec()).toUtf8());
        }
        QVERIFY(CreateTables(db));
        UpgradeTables(db);
        // The data module is made after the tables exist. DataPath and ImagePath are then derived
        // from the main alias.
        dm = std::make_unique<TDm>(db);
        Dm = dm.get();
        App::DataPath = GetAliasPath(MainAlias);
        App::ImagePath = ImagePathFor(App::DataPath);
    }
    ~Env()
    {
        // The data module goes first while db still exists. The empty function puts the backup
        // clock back to its default.
        dm.reset();
        Dm = nullptr;
        SetBackupClock({});
        App::Reset();
    }
};

// The old program's folder: members with a photo, their visits, a user.
QString writeOldFolder(const QString& base)
{
    // DATA and Images sit side by side under base.
    const QString data = QDir(base).filePath(QStringLiteral("DATA"));
    const QString images = QDir(base).filePath(QStringLiteral("Images"));
    QDir().mkpath(data);
    QDir().mkpath(images);
    const TableDef* members = Schema::table(QStringLiteral("GoMast"));
    std::vector<std::vector<paradox::Cell>> rows;
    // Thirty members. Gono is zero-padded to five digits, so member 7 is "00007", and only member
    // 1 has an imgpath.
    for (int i = 1; i <= 30; ++i) {
        std::map<QString, QVariant> v { { QStringLiteral("No"), i },
            { QStringLiteral("Gono"), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')) },
            { QStringLiteral("Name"), QStringLiteral("회원%1").arg(i) },
            { QStringLiteral("Gubun"), QStringLiteral("기간회원") },
            { QStringLiteral("imgpath"), i == 1 ? QVariant(QStringLiteral("00001.jpg")) : QVariant() } };
        std::vector<paradox::Cell> row;
        for (const FieldDef& f : members->fields)
            row.push_back(ParadoxCell(f, v.count(f.name) ? v[f.name] : QVariant()));
        rows.push_back(row);
    }
    WriteParadoxTable(data, members->fileName, ParadoxFields(*members), rows);
    const TableDef* visits = Schema::table(QStringLiteral("Visit"));
    std::vector<std::vector<paradox::Cell>> vrows;
    // Five hundred visits. Each one's Gono is i % 30 + 1, so visit 30 belongs to "00001", and the
    // visits cycle over all 30 members. Text cells are stored as CP949.
    for (int i = 1; i <= 500; ++i)
        vrows.push_back({ int64_t(i), ToCp949(QStringLiteral("%1").arg(i % 30 + 1, 5, 10, QLatin1Char('0'))).toStdString(),
            ToCp949(QStringLiteral("회원")).toStdString(), 1.0, std::string("2025-01-02"), std::string("2025-01"),
            std::string("10:00"), ToCp949(QStringLiteral("목")).toStdString() });
    WriteParadoxTable(data, visits->fileName, ParadoxFields(*visits), vrows);
    // The one photo file, named as member 1's imgpath, holds four fixed bytes plus 64 filler
    // bytes.
    QFile photo(QDir(images).filePath(QStringLiteral("00001.jpg")));
    photo.open(QIODevice::WriteOnly);
    photo.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 'p'));
    // Returns the DATA folder, which is the folder the import is pointed at.
    return data;
}

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT

private slots:
    void menuCommandImportsWithGaugesAndReport();
    void emptyFolderIsSaidSo();
};

void TestImportWindow::menuCommandImportsWithGaugesAndReport()
{
    Env env;
    const QString source = writeOldFolder(env.old.path());
    // The desk already has a member: the import asks and keeps a copy.
    env.db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES ('99999', '지금회원')"));

    std::function<void(QWidget*)> command;
    // The command is captured from the registration callback, along with a check of its menu name.
    RegisterImportCommands([&](const QString& name, std::function<void(QWidget*)> c) {
        QCOMPARE(name, QStringLiteral("menuImportParadox"));
        command = std::move(c);
    });
    QVERIFY(command);

    bool seen = false;
    QString failure;
    // command(nullptr) blocks in the dialog's exec. A zero-delay timer runs this body once that
    // loop is running, with the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TFrmImportParadox*>(QApplication::activeModalWidget());
        if (!w) {
            failure = QStringLiteral("no window");
            return;
        }
        seen = true;
        // The scripted folder chooser answers with source, and the check just after confirms that
        // edtFolder took it.
        env.prompts.expectFile(source);
        QTest::mouseClick(w->btnFolder, Qt::LeftButton);
        if (w->edtFolder->text() != source)
            failure = QStringLiteral("folder not taken: ") + w->edtFolder->text();
        QTest::keyClicks(w->edtMasterPassword, QStringLiteral("4321"));
        env.prompts.expect(Answer::Yes); // replace the current data
        env.prompts.expect(Answer::Ok); // done
        QTest::mouseClick(w->btnImport, Qt::LeftButton);
        // Each gauge is looked up by its object name and must read 100 once the import returns.
        for (const QString& table : { QStringLiteral("GoMast"), QStringLiteral("Visit") }) {
            auto* gauge = w->findChild<QProgressBar*>(QStringLiteral("gauge") + table);
            if (!gauge || gauge->value() != 100)
                failure += QStringLiteral(" gauge %1 not full").arg(table);
        }
        const QString report = w->memReport->toPlainText();
        // The report lines are tab-separated: the table, its file, the counts and the state. All
        // 30 members and 500 visits were read with 0 left out, and one photo was copied.
        if (!report.contains(QStringLiteral("GoMast\tGomast.DB\t30\t30\t0\t가져옴"))
            || !report.contains(QStringLiteral("Visit\tVisit.DB\t500\t500\t0\t가져옴"))
            || !report.contains(QStringLiteral("사진\t복사\t1")))
            failure += QStringLiteral(" report: ") + report;
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    // Returns only after the timer body clicks the close button.
    command(nullptr);
    QVERIFY(seen);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Any prompt beyond the three scripted answers counts as unexpected.
    QCOMPARE(env.prompts.unexpected(), 0);

    // The data module is open on the new data.
    QVERIFY(Dm->database().isOpen());
    QCOMPARE(Dm->database().rowCount(QStringLiteral("GoMast")), qint64(30));
    QCOMPARE(Dm->database().rowCount(QStringLiteral("Visit")), qint64(500));
    // The photo is in the new image folder, and the safety copy's zip is in Backup under the
    // program folder, named from Now.
    QVERIFY(QFile::exists(App::ImagePath + QStringLiteral("00001.jpg")));
    QVERIFY(QFile::exists(QDir(env.dir.path()).filePath(QStringLiteral("Backup/Auto_260310_1801.zip"))));
}

// The old folder is left empty here, so the import must stop with a message.
void TestImportWindow::emptyFolderIsSaidSo()
{
    Env env;
    std::function<void(QWidget*)> command;
    RegisterImportCommands([&](const QString&, std::function<void(QWidget*)> c) { command = std::move(c); });
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TFrmImportParadox*>(QApplication::activeModalWidget());
        if (!w)
            return;
        w->edtFolder->setText(env.old.path());
        env.prompts.expect(Answer::Ok);
        QTest::mouseClick(w->btnImport, Qt::LeftButton);
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    });
    command(nullptr);
    // Only the Ok on the no-tables message is shown, because there is nothing to replace yet.
    QCOMPARE(env.prompts.shown().size(), 1);
    QVERIFY(env.prompts.shown().front().text.contains(QStringLiteral("Paradox 표(.DB)가 없습니다")));
    // Setup still holds its single row, so nothing was replaced.
    QCOMPARE(Dm->database().rowCount(QStringLiteral("Setup")), qint64(1));
}

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
