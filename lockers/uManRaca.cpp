/*
 * Men's-side locker rental dialog, registered in a global pointer while it is alive.
 */
#include "lockers/uManRaca.h"

TFrmManRaca* FrmManRaca = nullptr;

TFrmManRaca::TFrmManRaca(Database& db, const Clock& clock, QWidget* parent)
    : LockerRentalDialog(db, LockerSide::Men, clock, parent)
{
    setObjectName(QStringLiteral("FrmManRaca"));
    FrmManRaca = this;
}

TFrmManRaca::~TFrmManRaca()
{
    // Clears the pointer only if it still points here, so a newer instance's registration is not
    // lost.
    if (FrmManRaca == this)
        FrmManRaca = nullptr;
}
