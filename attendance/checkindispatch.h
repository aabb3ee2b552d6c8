#pragma once
// "방문": the check-in of the member on which the data module's member table
// stands, as the member window's button, Enter in its grids and a card read
// start it.

#include <QString>
#include <functional>

class QWidget;
class TDm;

// Opens the product sale for a general member ("일반회원"). Until the sales
// windows register one, a general member's check-in does nothing.
using ProductSaleOpener = std::function<void(QWidget* owner, TDm& dm)>;
void SetProductSaleOpener(ProductSaleOpener opener);

// Birthday greeting first, then by member kind: a period member whose period
// dates are not dates gets the matching message, else TFrmVisit; a coupon
// member TFrmVisit2; a general member the product sale when the user may enter
// data (canEnterData: the member window's "신규" is enabled), else "사용할
// 권한이 없습니다.". Afterwards the member table stands on the same member
// with its totals and its visit rows re-read.
void CheckInMember(QWidget* owner, TDm& dm, bool canEnterData);
