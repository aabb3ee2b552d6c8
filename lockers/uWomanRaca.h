#pragma once
// "여성라카": the rental dialog of a women's locker (lockers/lockerdialog.h).

#include "lockers/lockerdialog.h"

class TFrmWomanRaca : public LockerRentalDialog {
    Q_OBJECT
public:
    explicit TFrmWomanRaca(Database& db, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);
    ~TFrmWomanRaca() override;
};

// The dialog while it is open.
extern TFrmWomanRaca* FrmWomanRaca;
