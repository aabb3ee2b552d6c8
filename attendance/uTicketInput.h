#pragma once
// "입장권 [추가/수정]": code, name and price of a day-ticket kind.

#include "sales/priceditem.h"

class TDm;

class TFrmTicketInput : public PricedItemInput {
    Q_OBJECT
public:
    explicit TFrmTicketInput(TDm& dm, QWidget* parent = nullptr);
};

extern TFrmTicketInput* FrmTicketInput;
