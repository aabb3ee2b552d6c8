#pragma once
// "상품 [등록/수정]": code, name and price of a product.

#include "sales/priceditem.h"

class TDm;

class TFrmSangpumInput : public PricedItemInput {
    Q_OBJECT
public:
    explicit TFrmSangpumInput(TDm& dm, QWidget* parent = nullptr);
};

extern TFrmSangpumInput* FrmSangpumInput;
