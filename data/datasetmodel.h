#pragma once
// Item models over the dataset layer and over queries. Qt has no data-source
// components: these models are what connects a grid to a dataset or query.
// Columns, captions, display formats and alignment come from the table
// declarations; rows are read page by page, never the whole table at once.

#include "data/dataset.h"
#include "data/query.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    // Columns: by default the declared fields with a caption that are not
    // hidden and that the table has. Captions default to the declared ones
    // (the field name when there is none).
    void setColumns(const QStringList& fields, const QStringList& captions = {});
    QStringList columnFields() const;
    QString fieldAt(int column) const;

    // Row of the dataset's current row, -1 when none; moving the current row.
    int currentRow() const;
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The dataset's current row moved (or its values changed): grids follow.
    void currentRowChanged(int row);

private:
    struct Column {
        QString field;
        QString caption;
        QString format;
        int index = -1; // physical position in the dataset, -1 when absent
        FieldType type = FieldType::Alpha;
    };
    void defaultColumns();
    void resolve();
    void reset();
    void currentMoved();

    QPointer<Dataset> m_dataset;
    std::vector<Column> m_columns;
    bool m_custom = false;
    int m_rows = 0;
};

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(Query* query, QObject* parent = nullptr);

    Query* query() const { return m_query; }
    // Column titles by position; the result's column names where none is given.
    void setCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();

    QPointer<Query> m_query;
    QStringList m_captions;
    int m_rows = 0;
    int m_cols = 0;
};
