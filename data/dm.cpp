/*
 * Builds the one data module of the process: it creates every table dataset in a fixed order,
 * links five detail tables to the member table, creates four shared queries, then opens all tables
 * and publishes itself through the global Dm. Each dataset and query is created with this module
 * as its QObject parent, so Qt deletes them with it, after the destructor has closed the tables.
 * Code elsewhere reaches a dataset through its member pointer or looks it up by object name with
 * table().
 */
#include "data/dm.h"

// Assigned in the constructor just before the tables are opened, so code run while they open
// already sees this module. It is cleared again when opening fails and in the destructor.
TDm* Dm = nullptr;

namespace {

// Report results show every number with thousands separators.
const QString AnalyzeFormat = QStringLiteral(",0.;-,0.");

} // namespace

TDm::TDm(Database& db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("Dm"));
    // Each dataset gets this module as parent and takes its member's name as object name. table()
    // searches that name, not the SQL table name, which can differ: DbTicket works on "Program2".
    auto make = [this](Dataset*& member, const char* name, const QString& table) {
        member = new Dataset(m_db, table, this);
        member->setObjectName(QLatin1String(name));
        m_tables.push_back(member);
    };
    // Component order: the order in which the tables are opened and closed.
    make(DbGomast, "DbGomast", QStringLiteral("GoMast"));
    make(DbSetUp, "DbSetUp", QStringLiteral("Setup"));
    make(DbUser, "DbUser", QStringLiteral("User"));
    make(DbDamdang, "DbDamdang", QStringLiteral("DamDang"));
    make(DbVisit, "DbVisit", QStringLiteral("Visit"));
    make(DbProgram, "DbProgram", QStringLiteral("Program"));
    make(DbRegistry, "DbRegistry", QStringLiteral("Registry"));
    make(DbGubun, "DbGubun", QStringLiteral("Gubun"));
    make(DbDaesang, "DbDaesang", QStringLiteral("Daesang"));
    make(DbProgramTime, "DbProgramTime", QStringLiteral("ProramTime"));
    make(DbWeek, "DbWeek", QStringLiteral("Week"));
    make(DbSangMast, "DbSangMast", QStringLiteral("SangMast"));
    make(DbInout, "DbInout", QStringLiteral("Inout"));
    make(DbInout2, "DbInout2", QStringLiteral("Inout2"));
    make(DbTicket, "DbTicket", QStringLiteral("Program2"));
    make(DbInout3, "DbInout3", QStringLiteral("Inout3"));
    make(DbRaca, "DbRaca", QStringLiteral("Raca"));
    make(DbRacaUsed, "DbRacaUsed", QStringLiteral("RacaUsed"));
    make(DbAccount, "DbAccount", QStringLiteral("Account"));
    make(DbGaejung, "DbGaejung", QStringLiteral("GAEJUNG"));
    make(DbTemp, "DbTemp", QStringLiteral("Temp"));
    make(DbUserList, "DbUserList", QStringLiteral("UserList"));
    make(DbRaca1, "DbRaca1", QStringLiteral("Raca1"));

    // The member's visits, registrations, sales, coupon sales and locker
    // transactions follow the current member, newest first.
    const QStringList gono { QStringLiteral("Gono") };
    // Each detail table is switched to an index whose name leads with Gono before the link is
    // made. The master and detail field lists are the same single field, "Gono".
    const std::pair<Dataset*, QString> details[] = {
        { DbVisit, QStringLiteral("IGono_InDate") },
        { DbRegistry, QStringLiteral("IGono_Gdate") },
        { DbInout, QStringLiteral("IGono_Gdate") },
        { DbInout3, QStringLiteral("IGono_Gdate") },
        { DbRacaUsed, QStringLiteral("IGono_GDate") },
    };
    for (const auto& [detail, index] : details) {
        detail->setIndexName(index);
        // The links are set before OpenAllTables runs at the end of the constructor.
        detail->setMaster(DbGomast, gono, gono);
    }

    // Queries follow the same pattern as the tables but are not opened here. Each one runs only
    // when its statement is set and opened.
    auto query = [this](Query*& member, const char* name) {
        member = new Query(m_db, this);
        member->setObjectName(QLatin1String(name));
        m_queries.push_back(member);
    };
    query(QrAnalyze, "QrAnalyze");
    query(QrTotal, "QrTotal");
    query(QrSms, "QrSms");
    query(DmQuery, "DmQuery");
    // Query::open empties every column's display format before it emits afterOpen, so this handler
    // applies the format again on every open. It touches only the columns open() judged numeric,
    // so text and date columns keep their plain text.
    connect(QrAnalyze, &Query::afterOpen, this, [this] {
        for (int c = 0; c < QrAnalyze->columnCount(); ++c)
            if (QrAnalyze->isNumericColumn(c))
                QrAnalyze->setDisplayFormat(c, AnalyzeFormat);
    });

    Dm = this;
    // If any table fails to open, Dm is reset before the exception leaves the constructor, so the
    // global never points at a module that was never fully built. The error is rethrown unchanged
    // to the caller.
    try {
        OpenAllTables();
    } catch (...) {
        Dm = nullptr;
        throw;
    }
}

TDm::~TDm()
{
    CloseAllTables();
    // The global is cleared only when it still names this module, so destroying some other
    // instance leaves the published one in place.
    if (Dm == this)
        Dm = nullptr;
}

void TDm::OpenAllTables()
{
    for (Dataset* t : m_tables)
        t->open();
}

void TDm::CloseAllTables()
{
    for (Dataset* t : m_tables)
        t->close();
}

// Linear, case-insensitive search over the object names: "dbticket" finds DbTicket, but its table
// name "Program2" gives null.
Dataset* TDm::table(const QString& dmName) const
{
    for (Dataset* t : m_tables)
        if (t->objectName().compare(dmName, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}
