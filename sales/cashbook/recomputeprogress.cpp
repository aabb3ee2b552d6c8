/*
 * Wraps a window-modal QProgressDialog that has no cancel button and closes on its own. callback()
 * hands out a BookProgress that moves the bar and lets the window repaint during a long
 * recomputation.
 */
#include "sales/cashbook/recomputeprogress.h"

#include <QApplication>

RecomputeProgress::RecomputeProgress(QWidget* parent)
    : m_dialog(
        QStringLiteral("입출금 내역을 정리중입니다.... 잠시만 기다려 주세요......."), QString(), 0, 1, parent)
{
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(300);
    m_dialog.setCancelButton(nullptr);
    m_dialog.setAutoClose(true);
}

BookProgress RecomputeProgress::callback()
{
    return [this](qint64 done, qint64 total) {
        // QProgressDialog takes int values, so both numbers are clamped. The callback always
        // returns true and never stops the job.
        m_dialog.setMaximum(int(std::min<qint64>(total, INT_MAX)));
        m_dialog.setValue(int(std::min<qint64>(done, INT_MAX)));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
}
