#pragma once
// The locker map of one side, shown on the member window's pages
// "남성 라카 관리 " and "여성 라카 관리": 6 pages of 10 × 27 cells, each locker
// drawn in its own number's cell (page p, row r, column c holds locker
// r × 10 + c + p × 270 + 1), so the locker a cell shows is the locker a
// double-click opens, whatever gaps an older table has.
//
// Free, rented and expired lockers have their own colours (legend beside the
// buttons). Keys: the arrows move, Enter acts as a double-click, Page Up and
// Page Down turn the page, typing a number goes to that locker. The tooltip of
// a rented locker names the holder, the period and the deposit.

#include "lockers/lockerservice.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTableView>
#include <QWidget>

class QLabel;
class QPushButton;
class TDm;

// One page of a side: 27 rows of 10 lockers, read by number range.
class LockerPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LockerPageModel(QObject* parent = nullptr);

    // Shows the lockers of page `page`; `today` decides which rentals expired.
    void setPage(int page, std::vector<std::optional<Locker>> cells, const QString& today);
    void clearPage(); // an empty side: every cell blank
    int page() const { return m_page; }
    // The locker a cell shows; nothing for a blank cell.
    const std::optional<Locker>& lockerAt(const QModelIndex& index) const;
    // Locker number of a cell of the current page.
    int numberAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static QColor freeColour();
    static QColor rentedColour();
    static QColor expiredColour();

private:
    int m_page = 0;
    std::vector<std::optional<Locker>> m_cells;
    QString m_today;
};

// The grid of cells with the desk's keys.
class LockerMapView : public QTableView {
    Q_OBJECT
public:
    explicit LockerMapView(QWidget* parent = nullptr);

Q_SIGNALS:
    void cellChosen(const QModelIndex& index); // double-click or Enter
    void pageUp();
    void pageDown();
    void numberTyped(int number);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_typed;
    QElapsedTimer m_lastDigit;
};

// A side's map page with its buttons.
class LockerMapPage : public QWidget {
    Q_OBJECT
public:
    LockerMapPage(TDm& dm, LockerSide side, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

    LockerSide side() const { return m_service.side(); }
    LockerService& service() { return m_service; }
    LockerPageModel* model() const { return m_model; }
    LockerMapView* map() const { return m_map; }
    int currentPage() const { return m_model->page(); }

    QPushButton* btnCreate = nullptr; // "라카 생성"
    QPushButton* btnClear = nullptr; // "초기화"
    QPushButton* btnView = nullptr; // "보기"
    QPushButton* btnLeft = nullptr; // "<<-- 보기"
    QPushButton* btnRight = nullptr; // "보기-->>"
    QPushButton* btnClose = nullptr; // "닫기"
    QLabel* lblRange = nullptr;

    // Each time the member window becomes active: buttons by the table's
    // state, page 0, then the permission rules of `level`.
    void FormActivate(const QString& level);
    void showPage(int page);
    // Re-reads the page on show (after a change made elsewhere).
    void redraw();
    // Goes to the cell of locker `number` (1 … 1620).
    void goToLocker(int number);

    void btnCreateClick();
    void btnClearClick();
    void btnViewClick();
    void btnLeftClick();
    void btnRightClick();
    void btnCloseClick();
    // Double-click on a cell: rent, take back or change its locker.
    void MapDblClick(const QModelIndex& index);

Q_SIGNALS:
    // A rental, take-back or clear was committed: the member list, the
    // member's details and the locker history are re-read. `gono`: the member
    // the list should stand on (empty: stay).
    void lockersChanged(const QString& gono);

private:
    void setButtons(bool hasLockers);
    void run(const std::function<void()>& command);
    void afterChange(const QString& gono);

    TDm& m_dm;
    LockerService m_service;
    const Clock& m_clock;
    LockerPageModel* m_model = nullptr;
    LockerMapView* m_map = nullptr;
};
