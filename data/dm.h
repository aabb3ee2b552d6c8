#pragma once
// The data module: every table of the program open for the whole run, the
// master-detail links to the current member, and the shared queries. Qt has no
// data-source components: a grid or entry form binds to a dataset through
// DatasetModel / QueryModel (data/datasetmodel.h) or to the dataset itself.
// Every post and delete on these tables is committed to disk when it returns.

#include "data/dataset.h"
#include "data/query.h"

#include <QObject>
#include <vector>

class TDm : public QObject {
    Q_OBJECT
public:
    // Creates the tables and queries and opens every table (OpenAllTables);
    // an error opening a table propagates as DbError. Sets Dm.
    explicit TDm(Database& db, QObject* parent = nullptr);
    ~TDm() override; // CloseAllTables; clears Dm

    Database& database() const { return m_db; }

    void OpenAllTables();
    void CloseAllTables();
    // The tables in component order.
    const std::vector<Dataset*>& tables() const { return m_tables; }
    Dataset* table(const QString& dmName) const; // "DbGomast" (case-insensitive); null when none
    const std::vector<Query*>& queries() const { return m_queries; }

    Dataset* DbGomast = nullptr;
    Dataset* DbSetUp = nullptr;
    Dataset* DbUser = nullptr;
    Dataset* DbDamdang = nullptr;
    Dataset* DbVisit = nullptr;
    Dataset* DbProgram = nullptr;
    Dataset* DbRegistry = nullptr;
    Dataset* DbGubun = nullptr;
    Dataset* DbDaesang = nullptr;
    Dataset* DbProgramTime = nullptr;
    Dataset* DbWeek = nullptr;
    Dataset* DbSangMast = nullptr;
    Dataset* DbInout = nullptr;
    Dataset* DbInout2 = nullptr;
    Dataset* DbTicket = nullptr;
    Dataset* DbInout3 = nullptr;
    Dataset* DbRaca = nullptr;
    Dataset* DbRacaUsed = nullptr;
    Dataset* DbAccount = nullptr;
    Dataset* DbGaejung = nullptr;
    Dataset* DbTemp = nullptr;
    Dataset* DbUserList = nullptr;
    Dataset* DbRaca1 = nullptr;

    Query* QrAnalyze = nullptr; // report results; numeric columns get ",0.;-,0."
    Query* QrTotal = nullptr; // scratch statements
    Query* QrSms = nullptr; // saved message texts
    Query* DmQuery = nullptr; // mailing lists

private:
    Database& m_db;
    std::vector<Dataset*> m_tables;
    std::vector<Query*> m_queries;
};

// The one data module of the process (null before start-up creates it).
extern TDm* Dm;
