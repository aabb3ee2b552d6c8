/*
 * Wires the locker maps into the member window through the hooks of CustomerEntries, and clears
 * the locker number of the member the member dataset stands on. Each hook checks the global Dm
 * first, so it does nothing while there is no data module.
 */
#include "lockers/lockercommands.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "lockers/lockermap.h"
#include "members/uCustomer.h"

#include <QVBoxLayout>

void ClearLockerNumberOfCurrentMember(TDm& dm)
{
    Dataset* member = dm.DbGomast;
    // An inactive or empty member dataset has no current member, so there is nothing to clear.
    if (!member->isActive() || member->isEmpty())
        return;
    const QString gono = member->asString(QStringLiteral("Gono"));
    // A refused clear leaves the member dataset as it was; any other result re-reads it.
    if (LockerService(dm.database(), LockerSide::Men).clearMemberNumber(gono) == ClearNumberResult::Refused) {
        ShowWarning(LockerMessages::NumberNotDeletable);
        return;
    }
    member->refresh();
}

void JoinLockersToMemberWindow()
{
    CustomerWindowEntries& e = CustomerEntries();
    e.lockerMap = [](QWidget* page, bool women) {
        if (!Dm)
            return;
        // The map is parented to the tab page, so Qt deletes it together with the page.
        auto* map = new LockerMapPage(*Dm, women ? LockerSide::Women : LockerSide::Men, ProgramClock(), page);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(map);
    };
    e.lockerMapActivate = [](QWidget* page) {
        // findChild finds the map that lockerMap built; a page without one is skipped.
        if (auto* map = page->findChild<LockerMapPage*>())
            map->FormActivate(App::CurrentLevel);
    };
    e.clearLockerNumber = [](QWidget*) {
        if (Dm)
            ClearLockerNumberOfCurrentMember(*Dm);
    };
}
