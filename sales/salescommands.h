#pragma once
// The sales windows as the main menu, the member window and check-in open
// them, for the member on which the data module's member table stands.

#include <QString>

#include <functional>

class QWidget;
class TDm;

// "판매4" and check-in of a general member: the sale window. Afterwards the
// member table stands on the same member with its totals and sales re-read.
void SellProduct(QWidget* owner, TDm& dm);
// "입금5": the receivable payment.
void PayReceivable(QWidget* owner, TDm& dm);

// Joins the menu command "menuGoods", the member window's "판매4" and "입금5",
// check-in's sale for general members, and the day-ticket commands.
// `registerMenu` is the main window's RegisterMenuCommand.
using MenuRegistrar = void (*)(const QString& itemName, std::function<void(QWidget* owner)> command);
void RegisterSalesCommands(MenuRegistrar registerMenu);
