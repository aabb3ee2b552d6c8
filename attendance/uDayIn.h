#pragma once
// "입장권 발매": choose a ticket kind and sell it (Enter, a double-click or
// "판매"). The sale is confirmed in TFrmDayInPrint; after a confirmed sale the
// ticket is printed (for a receipt printer type of the setup) and the window
// closes; after a cancelled one it stays for another choice.

#include "programs/clock.h"

#include <QDialog>

class DbGrid;
class QPushButton;
class TDm;

class TFrmDayIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDayIn(TDm& dm, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

    DbGrid* dbGrid = nullptr;
    QPushButton* btnSale = nullptr; // "판매"
    QPushButton* btnCancel = nullptr; // "취소"

    void btnSaleClick();
    qint64 savedNo() const { return m_savedNo; }

private:
    TDm& m_dm;
    const Clock& m_clock;
    qint64 m_savedNo = 0;
};

extern TFrmDayIn* FrmDayIn;
