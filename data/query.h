#pragma once
// A statement with named parameters (":name", case-insensitive). Values are
// always bound, never written into the statement text; every parameter of the
// statement needs a value (null is a value). open() runs a SELECT and keeps
// all its result rows in memory for a grid; execSql() runs any other statement.
// A statement outside a Transaction is committed when it returns.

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
    void setParam(const QString& name, const QVariant& value); // ParamByName
    QVariant param(const QString& name) const;
    QStringList paramNames() const; // of the statement, in order of appearance
    void clearParams();

    void open(); // SELECT; throws DbError
    int execSql(); // other statements; returns the number of rows changed
    void close();
    bool isActive() const;

    int rowCount() const;
    int columnCount() const;
    QStringList columnNames() const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    int columnIndex(const QString& column) const; // case-insensitive, -1 when absent
    // The value as a grid shows it: numbers through the column's display format.
    QString displayText(int row, int column) const;
    // Display format of a result column (",0.;-,0." etc.); empty = as is.
    // Formats are cleared by every open(), before afterOpen.
    void setDisplayFormat(int column, const QString& format);
    QString displayFormat(int column) const;
    bool isNumericColumn(int column) const;

    // Cursor over the result.
    void first();
    void next();
    bool eof() const;
    int recNo() const;
    bool isEmpty() const;
    QVariant field(const QString& column) const; // null past the end
    // Like the dataset: null gives "", 0 and false.
    QString asString(const QString& column) const;
    double asFloat(const QString& column) const;
    int asInteger(const QString& column) const;

Q_SIGNALS:
    void afterOpen();
    void rowsChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
