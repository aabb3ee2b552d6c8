/*
 * Shows a Dataset in a read-only QTableView through a DatasetModel that the grid creates and owns,
 * and keeps the grid's current line and the dataset's current row in step both ways. setDataset()
 * builds the model and connects its row, reset, insert and remove signals to followDataset(),
 * which selects the dataset's current row. Meanwhile currentChanged() passes a move the user made
 * in the grid on to the model. m_syncing stops the selection that followDataset() sets from being
 * sent back to the dataset. Enter, Insert, Delete and double-click are turned into signals for the
 * window that holds the grid.
 */
#include "widgets/dbgrid.h"

#include "data/dataset.h"
#include "data/datasetmodel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    // Tab leaves the grid for the next control instead of stepping from cell to cell.
    setTabKeyNavigation(false);
    // Row height is the font height plus 6 pixels, and it is fixed so that the user cannot resize
    // rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // A double-click outside any cell gives an invalid index and is ignored.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT enterPressed();
    });
}

DbGrid::~DbGrid() = default;

void DbGrid::setDataset(Dataset* dataset, const QStringList& fields)
{
    // The view gets the new model before the old one is deleted, so it never points at a deleted
    // model, and deleting the old model also drops the connections made to it.
    DatasetModel* old = m_model;
    m_model = dataset ? new DatasetModel(dataset, this) : nullptr;
    if (m_model && !fields.isEmpty())
        m_model->setColumns(fields);
    setModel(m_model);
    delete old;
    if (!m_model)
        return;
    // Each change of the dataset's row, a reset, an insert or a removal lines the selection up
    // with the dataset again.
    connect(m_model, &DatasetModel::currentRowChanged, this, [this] { followDataset(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followDataset(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { followDataset(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { followDataset(); });
    fitColumns();
    followDataset();
}

Dataset* DbGrid::dataset() const
{
    return m_model ? m_model->dataset() : nullptr;
}

// Each column's width is the larger of its caption width and a character count from its field type
// times the average character width, plus 16 pixels, capped at 320. For example, an Alpha field of
// size 50 counts qBound(4, 50, 30) = 30 characters; at 7 pixels each that gives 210 + 16 = 226. A
// column without a field declaration counts 10 characters.
void DbGrid::fitColumns()
{
    if (!m_model)
        return;
    const QFontMetrics fm(font());
    const QFontMetrics hfm(horizontalHeader()->font());
    const TableDef* def = dataset() ? dataset()->def() : nullptr;
    const int pad = 16;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int chars = 10;
        if (const FieldDef* f = def ? def->field(m_model->fieldAt(c)) : nullptr) {
            switch (f->type) {
            case FieldType::Alpha:
                chars = qBound(4, f->size, 30);
                break;
            case FieldType::Number:
                chars = 12;
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                chars = 8;
                break;
            case FieldType::Logical:
                chars = 4;
                break;
            case FieldType::Memo:
                chars = 30;
                break;
            }
        }
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
        const int width = qMax(hfm.horizontalAdvance(caption), chars * fm.averageCharWidth()) + pad;
        setColumnWidth(c, qMin(width, 320));
    }
}

// Keeps the column of the current cell, clamped to the last column, and moves only the row. A row
// out of range (an empty dataset) clears the selection.
void DbGrid::followDataset()
{
    if (!m_model || !selectionModel())
        return;
    const int row = m_model->currentRow();
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = qMax(currentIndex().column(), 0);
        const QModelIndex index = m_model->index(row, qMin(column, qMax(m_model->columnCount() - 1, 0)));
        // When the current index already matches but the row lost its selection, only the
        // selection is set again.
        if (index != currentIndex())
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else if (!selectionModel()->isRowSelected(row, QModelIndex()))
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The base call comes first so the view updates itself. A move onto the row the dataset
    // already has is not sent back.
    if (m_syncing || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    Dataset* ds = dataset();
    if (ds && ds->state() != Dataset::State::Browse) {
        // A pending change keeps its row: the grid goes back to it.
        followDataset();
        return;
    }
    m_model->setCurrentRow(current.row());
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl and Alt combinations go to the table view unchanged.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QTableView::keyPressEvent(event);
        return;
    }
    // These keys are accepted and kept from the table view. Arrows and paging go to the view,
    // which moves the current index and, through currentChanged(), the dataset.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT enterPressed();
        event->accept();
        return;
    case Qt::Key_Insert:
        Q_EMIT insertPressed();
        event->accept();
        return;
    case Qt::Key_Delete:
        Q_EMIT deletePressed();
        event->accept();
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}
