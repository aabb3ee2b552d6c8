/*
 * Opens the sale and receivable-payment windows for the member on which the data module's member
 * table stands, and hooks them into the main menu, the member window and check-in. runForMember
 * first makes sure there is a member, then runs the window modally and publishes it through a
 * global pointer while it is open. On "적용" it rereads the member and the ledger.
 */
#include "sales/salescommands.h"

#include "attendance/checkindispatch.h"
#include "attendance/ticketcommands.h"
#include "data/dm.h"
#include "members/uCustomer.h"
#include "sales/uDansunPay.h"
#include "sales/uInpay.h"
#include "sales/uSangPum.h"

namespace {

bool haveMember(TDm& dm)
{
    Dataset* m = dm.DbGomast;
    if (!m || !m->isActive() || m->isEmpty())
        return false;
    // A pending edit of the member is posted so the window starts from stored values.
    if (m->state() != Dataset::State::Browse)
        m->post();
    return true;
}

// The service wrote through statements: the member's totals and the ledger
// grid are read again, standing on the same member and on the new row.
void reread(TDm& dm, qint64 inoutNo)
{
    const qint64 id = dm.DbGomast->rowId();
    dm.DbGomast->refresh();
    // An id of 0 skips repositioning.
    if (id)
        dm.DbGomast->gotoRowId(id);
    if (dm.DbInout) {
        dm.DbInout->refresh();
        if (inoutNo)
            dm.DbInout->gotoRowId(inoutNo);
    }
}

template <typename Window> void runForMember(QWidget* owner, TDm& dm, Window*& instance)
{
    if (!haveMember(dm))
        return;
    Window window(dm, dm.DbGomast->asString(QStringLiteral("Gono")),
        dm.DbGomast->asString(QStringLiteral("Name")), ProgramClock(), owner);
    // The pointer is valid only during exec and is cleared before the stack window is destroyed.
    instance = &window;
    const bool saved = window.exec() == QDialog::Accepted;
    instance = nullptr;
    // Cancelling rereads nothing.
    if (saved)
        reread(dm, window.savedNo());
}

} // namespace

void SellProduct(QWidget* owner, TDm& dm)
{
    runForMember(owner, dm, FrmDansunPay);
}

void PayReceivable(QWidget* owner, TDm& dm)
{
    runForMember(owner, dm, FrmInpay);
}

void RegisterSalesCommands(MenuRegistrar registerMenu)
{
    registerMenu(QStringLiteral("menuGoods"), [](QWidget* owner) { OpenSangPum(owner); });
    CustomerWindowEntries& e = CustomerEntries();
    // These entries check the global Dm when they run and do nothing without it.
    e.productSale = [](QWidget* owner) {
        if (Dm)
            SellProduct(owner, *Dm);
    };
    e.payment = [](QWidget* owner) {
        if (Dm)
            PayReceivable(owner, *Dm);
    };
    SetProductSaleOpener([](QWidget* owner, TDm& dm) { SellProduct(owner, dm); });
    RegisterTicketCommands(registerMenu);
}
