#pragma once
// A read-only grid over a dataset: one line per row, whole-row selection. The
// grid's current line follows the dataset's current row, and moving in the
// grid moves the dataset.

#include <QStringList>
#include <QTableView>

class Dataset;
class DatasetModel;

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    // Shows the dataset; `fields` chooses and orders the columns (empty: every
    // visible field of the table). Captions come from the table declaration.
    void setDataset(Dataset* dataset, const QStringList& fields = {});
    Dataset* dataset() const;
    DatasetModel* datasetModel() const { return m_model; }

    // Width of every column from its caption and first rows.
    void fitColumns();

Q_SIGNALS:
    // Enter, Insert, Delete and double-click on the grid (the catalog window's keys).
    void enterPressed();
    void insertPressed();
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followDataset();

    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
};
