#pragma once
// The pick list the entry windows open beside a box: a grid over a table that
// takes the focus; Enter or a double-click picks the current row, Esc only
// hides the list.

#include "widgets/dbgrid.h"

class PickList : public DbGrid {
    Q_OBJECT
public:
    explicit PickList(QWidget* parent = nullptr);

    // Shows the table's rows (the given columns) and takes the focus; `opener`
    // gets the focus back on Esc.
    void open(Dataset* dataset, const QStringList& fields, QWidget* opener);
    QWidget* opener() const { return m_opener; }

Q_SIGNALS:
    void picked(Dataset* dataset);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_opener = nullptr;
};
