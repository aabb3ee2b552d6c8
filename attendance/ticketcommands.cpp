/*
 * Opens the day-ticket sale window and registers the catalog menu command and the member window's
 * ticket entry.
 */
#include "attendance/ticketcommands.h"

#include "attendance/uDayIn.h"
#include "attendance/uTicket.h"
#include "data/dm.h"
#include "members/uCustomer.h"

// FrmDayIn points at the window only while it runs; after a sale, Inout2 is reread and moved to
// the saved row.
void SellDayTicket(QWidget* owner, TDm& dm)
{
    TFrmDayIn window(dm, ProgramClock(), owner);
    FrmDayIn = &window;
    const bool sold = window.exec() == QDialog::Accepted;
    FrmDayIn = nullptr;
    if (sold && dm.DbInout2) {
        dm.DbInout2->refresh();
        dm.DbInout2->gotoRowId(window.savedNo());
    }
}

void RegisterTicketCommands(TicketMenuRegistrar registerMenu)
{
    registerMenu(QStringLiteral("menuTicket"), [](QWidget* owner) { OpenTicketCatalog(owner); });
    CustomerEntries().dayTicket = [](QWidget* owner) {
        if (Dm)
            SellDayTicket(owner, *Dm);
    };
}
