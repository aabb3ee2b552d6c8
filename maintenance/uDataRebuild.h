#pragma once
// "자료 정리": rebuilds the indexes of the program's tables, compacts and
// checks the database. The work runs on a worker thread; the gauge moves per
// table. The data module's tables close for the compaction and reopen on the
// member that was current.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TDm;

class TFrmDataRebuild : public QDialog {
    Q_OBJECT
public:
    // Works on the database the data module is open on.
    explicit TFrmDataRebuild(TDm& dm, QWidget* parent = nullptr);

    QProgressBar* Gauge = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnClose = nullptr;

    bool busy() const { return m_busy; }
    void btnRunClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TDm& m_dm;
    bool m_busy = false;
};

// The menu command: the window over the program's data, shown modally.
void OpenDataRebuild(QWidget* owner);
