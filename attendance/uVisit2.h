#pragma once
// Check-in of a coupon member ("쿠폰 회원 방문체크").

#include "attendance/visitwindow.h"

class TFrmVisit2 : public VisitWindow {
    Q_OBJECT
public:
    TFrmVisit2(
        Database& db, const QString& gono, const Clock& clock = ProgramClock(), QWidget* parent = nullptr);

protected:
    CheckInResult decide(CheckInService& service, const QString& gono) override;
};

extern TFrmVisit2* FrmVisit2;
