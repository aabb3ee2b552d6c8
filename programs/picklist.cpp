/*
 * Keeps a hidden grid that open shows and focuses over a dataset. Enter on a non-empty dataset
 * hides the grid and emits picked. Esc hides it and gives the focus back to the opener.
 */
#include "programs/picklist.h"

#include "data/dataset.h"

#include <QKeyEvent>

PickList::PickList(QWidget* parent)
    : DbGrid(parent)
{
    hide();
    connect(this, &DbGrid::enterPressed, this, [this] {
        if (Dataset* set = dataset(); set && !set->isEmpty()) {
            hide();
            Q_EMIT picked(set);
        }
    });
}

void PickList::open(Dataset* dataset, const QStringList& fields, QWidget* opener)
{
    m_opener = opener;
    // The columns are only set when the dataset changes.
    if (this->dataset() != dataset)
        setDataset(dataset, fields);
    show();
    raise();
    setFocus();
}

void PickList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        if (m_opener)
            m_opener->setFocus();
        event->accept();
        return;
    }
    DbGrid::keyPressEvent(event);
}
