/*
 * Women's-side locker rental dialog, registered in a global pointer while it is alive.
 */
#include "lockers/uWomanRaca.h"

TFrmWomanRaca* FrmWomanRaca = nullptr;

TFrmWomanRaca::TFrmWomanRaca(Database& db, const Clock& clock, QWidget* parent)
    : LockerRentalDialog(db, LockerSide::Women, clock, parent)
{
    setObjectName(QStringLiteral("FrmWomanRaca"));
    FrmWomanRaca = this;
}

TFrmWomanRaca::~TFrmWomanRaca()
{
    // Leaves a newer dialog's registration in place.
    if (FrmWomanRaca == this)
        FrmWomanRaca = nullptr;
}
