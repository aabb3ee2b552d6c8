#pragma once
// Other desks' changes reach a window's grids: its tables are read again when
// the window becomes active and every half minute while it is shown and idle
// (nothing being edited, no dialog or menu open over it, no mouse button
// held), but only when another desk committed something since the last look.
// Every table keeps its current row; a detail table follows its master.

#include <QList>
#include <QObject>
#include <QPointer>

class Dataset;
class QTimer;
class QWidget;

class DeskRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 30000; // ms

    DeskRefresh(QWidget* window, const QList<Dataset*>& datasets, int intervalMs = DefaultInterval);

    // Reads the tables again now when another desk changed the database and
    // the window is idle; true when it did.
    bool check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool idle() const;

    QPointer<QWidget> m_window;
    QList<QPointer<Dataset>> m_datasets;
    QTimer* m_timer = nullptr;
    qint64 m_stamp = -1;
};
