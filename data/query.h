#pragma once
// A statement with named parameters (":name"). open() runs a SELECT and keeps
// its result rows for a grid; execSql() runs any other statement.

#include "data/database.h"

#include <QObject>
#include <QVariant>
#include <memory>

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Database& db, QObject* parent = nullptr);
    ~Query() override;

    void setSql(const QString& sql);
    QString sql() const;
    void setParam(const QString& name, const QVariant& value);  // ParamByName
    void clearParams();

    void open();     // SELECT; throws DbError
    int execSql();   // other statements; returns the number of rows changed
    void close();
    bool isActive() const;

    int rowCount() const;
    int columnCount() const;
    QStringList columnNames() const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    // Display format of a result column (",0.;-,0." etc.); empty = as is.
    void setDisplayFormat(int column, const QString& format);
    QString displayFormat(int column) const;
    bool isNumericColumn(int column) const;

    // Cursor over the result.
    void first();
    void next();
    bool eof() const;
    int recNo() const;
    QVariant field(const QString& column) const;

Q_SIGNALS:
    void afterOpen();
    void rowsChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
