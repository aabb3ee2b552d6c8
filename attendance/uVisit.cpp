/*
 * Period-member check-in: all display and closing come from VisitWindow, and decide() only chooses
 * the period-member rule of CheckInService.
 */
#include "attendance/uVisit.h"

TFrmVisit* FrmVisit = nullptr;

TFrmVisit::TFrmVisit(Database& db, const QString& gono, const Clock& clock, QWidget* parent)
    : VisitWindow(db, gono, clock, parent)
{
    setObjectName(QStringLiteral("FrmVisit"));
    setWindowTitle(QStringLiteral("방문 체크"));
}

CheckInResult TFrmVisit::decide(CheckInService& service, const QString& gono)
{
    return service.checkInPeriodMember(gono);
}
