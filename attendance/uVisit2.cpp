/*
 * Coupon-member check-in: the window is VisitWindow's, and decide() only calls the coupon-member
 * rule of CheckInService.
 */
#include "attendance/uVisit2.h"

TFrmVisit2* FrmVisit2 = nullptr;

TFrmVisit2::TFrmVisit2(Database& db, const QString& gono, const Clock& clock, QWidget* parent)
    : VisitWindow(db, gono, clock, parent)
{
    setObjectName(QStringLiteral("FrmVisit2"));
    setWindowTitle(QStringLiteral("쿠폰 회원 방문체크"));
}

CheckInResult TFrmVisit2::decide(CheckInService& service, const QString& gono)
{
    return service.checkInCouponMember(gono);
}
