/*
 * A PricedItemInput over DbSangMast with fields SangCode, SangPumName and Pay, shown as 상품코드, 상품명
 * and 판매가.
 */
#include "sales/uSangpumInput.h"

#include "data/dm.h"

TFrmSangpumInput* FrmSangpumInput = nullptr;

TFrmSangpumInput::TFrmSangpumInput(TDm& dm, QWidget* parent)
    : PricedItemInput(dm.DbSangMast,
        { QStringLiteral("SangCode"), QStringLiteral("SangPumName"), QStringLiteral("Pay"),
            QStringLiteral("상품코드"), QStringLiteral("상품명"), QStringLiteral("판매가") },
        parent)
{
    setObjectName(QStringLiteral("FrmSangpumInput"));
    setWindowTitle(QStringLiteral("상품 [등록/수정]"));
}
