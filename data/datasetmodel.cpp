/*
 * Connects grids to the dataset layer and to queries as Qt table models. DatasetModel builds its
 * columns from the table declaration (or from setColumns) and binds each to a physical field
 * position and type while the dataset is active. It reads cells through valueAt, so painting never
 * moves the dataset's current row. The dataset's rowsChanged triggers a full model reset that
 * re-binds columns and re-reads the row count; currentChanged and fieldChanged only repaint the
 * current row and report its position. QueryModel caches the query's row and column counts on
 * rowsChanged and forwards cells to the query.
 */
#include "data/datasetmodel.h"

#include "data/displayformat.h"

namespace {

// Numeric types are shown through the column's display format and right-aligned; every other type
// is shown as text and left-aligned.
bool numericType(FieldType t)
{
    return t == FieldType::Number || t == FieldType::Integer || t == FieldType::AutoInc;
}

} // namespace

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    // With a null dataset the column list stays empty, nothing is connected and the model keeps
    // zero rows.
    defaultColumns();
    if (!dataset)
        return;
    // Only rowsChanged resets the model, because row positions may shift; a move or a field edit
    // touches just the current row, so both go to currentMoved.
    connect(dataset, &Dataset::rowsChanged, this, &DatasetModel::reset);
    connect(dataset, &Dataset::currentChanged, this, &DatasetModel::currentMoved);
    connect(dataset, &Dataset::fieldChanged, this, &DatasetModel::currentMoved);
    // Picks up a dataset that is already open when the model is created.
    reset();
}

void DatasetModel::defaultColumns()
{
    m_columns.clear();
    m_custom = false;
    if (!m_dataset || !m_dataset->def())
        return;
    for (const auto& f : m_dataset->def()->fields) {
        // A declared field without a caption is never a default column; fields the open table
        // lacks are dropped later in resolve.
        if (f.caption.isEmpty() || f.hidden)
            continue;
        Column c;
        c.field = f.name;
        c.caption = f.caption;
        c.format = f.displayFormat;
        m_columns.push_back(c);
    }
}

void DatasetModel::setColumns(const QStringList& fields, const QStringList& captions)
{
    beginResetModel();
    m_columns.clear();
    // A custom list survives later resets and keeps columns the table lacks; such columns show
    // empty text. Caption example: fields {"Name","Qty"} with captions {"", "Amount"} give Name's
    // declared caption (or "Name" when it has none) and "Amount".
    m_custom = true;
    for (int i = 0; i < fields.size(); ++i) {
        Column c;
        c.field = fields.at(i);
        const FieldDef* f = m_dataset && m_dataset->def() ? m_dataset->def()->field(c.field) : nullptr;
        if (i < captions.size() && !captions.at(i).isEmpty())
            c.caption = captions.at(i);
        else
            c.caption = f && !f->caption.isEmpty() ? f->caption : c.field;
        c.format = f ? f->displayFormat : QString();
        m_columns.push_back(c);
    }
    resolve();
    // The row count is read inside the reset bracket, so views see the new columns and rows
    // together.
    m_rows = m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
    endResetModel();
}

QStringList DatasetModel::columnFields() const
{
    QStringList out;
    for (const auto& c : m_columns)
        out << c.field;
    return out;
}

QString DatasetModel::fieldAt(int column) const
{
    // Builds the whole field list on each call; a column out of range gives an empty string.
    const QStringList fields = columnFields();
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

void DatasetModel::resolve()
{
    for (auto& c : m_columns) {
        // Positions and types are bound only while the dataset is active; otherwise every column
        // gets -1 and Alpha, and its cells show empty text.
        c.index = m_dataset && m_dataset->isActive() ? m_dataset->fieldIndex(c.field) : -1;
        c.type = c.index >= 0 ? m_dataset->fieldType(c.field) : FieldType::Alpha;
    }
    if (!m_custom && m_dataset && m_dataset->isActive()) {
        // Fields an older table lacks are not shown.
        std::vector<Column> present;
        for (const auto& c : m_columns)
            if (c.index >= 0)
                present.push_back(c);
        m_columns = present;
    }
}

void DatasetModel::reset()
{
    beginResetModel();
    if (!m_custom)
        defaultColumns();
    resolve();
    // An inactive dataset leaves the model with no rows but keeps the columns, so headers still
    // show.
    m_rows = 0;
    if (m_dataset && m_dataset->isActive()) {
        m_dataset->recNo(); // takes the row order, so the count below matches it
        m_rows = m_dataset->recordCount();
    }
    endResetModel();
}

void DatasetModel::currentMoved()
{
    const int row = currentRow();
    // Repaints every column of the current row only; when the dataset is empty or inactive (-1),
    // or the row lies past the cached count, only currentRowChanged fires.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    Q_EMIT currentRowChanged(row);
}

int DatasetModel::currentRow() const
{
    return m_dataset && m_dataset->isActive() ? m_dataset->recNo() : -1;
}

void DatasetModel::setCurrentRow(int row)
{
    // Rows outside the count cached at the last reset are ignored rather than passed to the
    // dataset.
    if (m_dataset && m_dataset->isActive() && row >= 0 && row < m_rows)
        m_dataset->setRecNo(row);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Rows are checked against the cached count, not the dataset's live count, so the model stays
    // consistent with what views were told at the last reset.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= int(m_columns.size()) || !m_dataset)
        return {};
    const Column& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        if (c.index < 0)
            return QString();
        const QVariant v = m_dataset->valueAt(index.row(), c.index);
        if (v.isNull())
            return QString();
        if (numericType(c.type))
            return FormatNumber(v.toDouble(), c.format);
        if (c.type == FieldType::Logical)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
    case Qt::EditRole:
        return c.index < 0 ? QVariant() : m_dataset->valueAt(index.row(), c.index);
    case Qt::TextAlignmentRole:
        if (numericType(c.type))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < int(m_columns.size()) ? QVariant(m_columns[section].caption)
                                                               : QVariant();
    // Vertical headers number rows from 1.
    return section + 1;
}

QueryModel::QueryModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    // A null query leaves the model at zero rows and columns with nothing connected.
    if (!query)
        return;
    connect(query, &Query::rowsChanged, this, &QueryModel::reset);
    reset();
}

void QueryModel::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    // Captions are stored even before the query has columns; headers are only announced as changed
    // when columns exist.
    if (m_cols > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

void QueryModel::reset()
{
    beginResetModel();
    // An inactive query leaves the model empty in both dimensions.
    m_rows = m_query && m_query->isActive() ? m_query->rowCount() : 0;
    m_cols = m_query && m_query->isActive() ? m_query->columnCount() : 0;
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query || index.row() >= m_rows || index.column() >= m_cols)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_query->displayText(index.row(), index.column());
    case Qt::EditRole:
        return m_query->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (m_query->isNumericColumn(index.column()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_cols || !m_query)
        return {};
    // An empty caption at a position falls back to the query's column name there.
    if (section < m_captions.size() && !m_captions.at(section).isEmpty())
        return m_captions.at(section);
    return m_query->columnNames().value(section);
}
