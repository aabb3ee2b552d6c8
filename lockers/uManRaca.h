#pragma once
// "라카": the rental dialog of a men's locker (lockers/lockerdialog.h).

#include "lockers/lockerdialog.h"

class TFrmManRaca : public LockerRentalDialog {
    Q_OBJECT
public:
    explicit TFrmManRaca(Database& db, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);
    ~TFrmManRaca() override;
};

// The dialog while it is open.
extern TFrmManRaca* FrmManRaca;
