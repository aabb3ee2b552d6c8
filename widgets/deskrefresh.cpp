/*
 * Reads a window's datasets again when another desk changed the database, checking on a timer and
 * whenever the window is activated. The first dataset's database stamp is kept as the last one
 * seen. check() does nothing unless the window is idle and the stamp has moved. The object is a
 * child of the window, so it goes away with it.
 */
#include "widgets/deskrefresh.h"

#include "common/prompt.h"
#include "data/dataset.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

DeskRefresh::DeskRefresh(QWidget* window, const QList<Dataset*>& datasets, int intervalMs)
    : QObject(window)
    , m_window(window)
{
    for (Dataset* ds : datasets)
        if (ds)
            m_datasets << ds;
    // With no active first dataset, m_stamp stays -1, so the first check that reads any other
    // stamp reads everything again.
    if (!m_datasets.isEmpty() && m_datasets.first()->isActive())
        m_stamp = m_datasets.first()->database().othersChangeStamp();
    window->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start();
}

bool DeskRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { check(); });
    return QObject::eventFilter(watched, event);
}

bool DeskRefresh::idle() const
{
    if (!m_window || !m_window->isVisible())
        return false;
    if (QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton)
        return false;
    // The window may itself be the active modal dialog; any other modal widget means it is not
    // idle.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window->window())
        return false;
    for (const auto& ds : m_datasets)
        if (ds && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert))
            return false;
    return true;
}

bool DeskRefresh::check()
{
    if (m_datasets.isEmpty() || !m_datasets.first() || !idle())
        return false;
    try {
        const qint64 stamp = m_datasets.first()->database().othersChangeStamp();
        if (stamp == m_stamp)
            return false;
        // The stamp is stored before the tables are read, so a refresh that throws is not tried
        // again until the stamp changes once more.
        m_stamp = stamp;
        for (const auto& ds : m_datasets) {
            // A detail table is read again with its master.
            if (!ds || !ds->isActive() || (ds->master() && m_datasets.contains(ds->master())))
                continue;
            ds->refresh();
        }
    } catch (const DbError& e) {
        ShowError(e.message());
        return false;
    }
    return true;
}
