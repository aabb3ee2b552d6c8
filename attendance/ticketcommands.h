#pragma once
// The day-ticket windows as the main menu ("menuTicket") and the member
// window ("티켓2") open them.

#include <QString>

#include <functional>

class QWidget;
class TDm;

// "티켓2": one ticket sale; afterwards the member window's ticket grid is read again.
void SellDayTicket(QWidget* owner, TDm& dm);

using TicketMenuRegistrar = void (*)(const QString& itemName, std::function<void(QWidget* owner)> command);
void RegisterTicketCommands(TicketMenuRegistrar registerMenu);
