#pragma once
// What the member window's registration and coupon commands run for the
// member on which the data module's member table stands. Each leaves the
// member table on the same member with its totals and detail rows re-read.

class QWidget;
class TDm;

// "등록3": a new registration for a period member ("기간회원"), a new coupon
// sale for a coupon member ("쿠폰회원"), nothing for any other kind.
void Register3(QWidget* owner, TDm& dm);

void NewRegistration(QWidget* owner, TDm& dm);
// "수정" on the registration grid (its current row); refused for the level
// "기능제한" with "사용할 권한이 없습니다.".
void EditRegistration(QWidget* owner, TDm& dm);
// "삭제" on the registration grid, after the question.
void DeleteRegistration(QWidget* owner, TDm& dm);
// The same without the question, for an opener that asked already.
void RemoveCurrentRegistration(TDm& dm);

void NewCouponSale(QWidget* owner, TDm& dm);
void EditCouponSale(QWidget* owner, TDm& dm);
void DeleteCouponSale(QWidget* owner, TDm& dm); // after its question
void RemoveCurrentCouponSale(TDm& dm); // without it

// False (after "사용할 권한이 없습니다.") for a user of the level "기능제한".
bool MayEditRegistrations();
