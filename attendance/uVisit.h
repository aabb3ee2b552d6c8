/*
 * Declares the period-member check-in window, a VisitWindow that overrides only the decision.
 */
#pragma once
// Check-in of a period member ("방문 체크").

#include "attendance/visitwindow.h"

class TFrmVisit : public VisitWindow {
    Q_OBJECT
public:
    TFrmVisit(
        Database& db, const QString& gono, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

protected:
    CheckInResult decide(CheckInService& service, const QString& gono) override;
};

extern TFrmVisit* FrmVisit;
