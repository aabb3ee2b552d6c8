/*
 * Wires each subsystem's windows into the main menu and into the member window.
 * RegisterSubsystemCommands fills the member window's command slots and registers one menu command
 * per item name. It also hands the other subsystems the registration function and installs a
 * report opener that is built from the menu's report parameters. Every command that needs the data
 * module reads the global Dm only when it runs, and does nothing while Dm is null.
 */
#include "app/commands.h"

#include "app/menucommands.h"
#include "app/reportparams.h"
#include "attendance/checkindispatch.h"
#include "common/appstate.h"
#include "data/dm.h"
#include "importer/uImportParadox.h"
#include "lockers/lockercommands.h"
#include "maintenance/commands.h"
#include "members/uBirthDayCalcu.h"
#include "members/uCustomer.h"
#include "programs/registrationcommands.h"
#include "programs/uDamdang.h"
#include "programs/uProgram.h"
#include "programs/uProgramInit.h"
#include "reports/uAnalyze.h"
#include "sales/cashbook/uAccount.h"
#include "sales/salescommands.h"
#include "setup/commands.h"

#include <QPushButton>

namespace {

// The member window's "신규" is enabled when the user may enter data.
bool MayEnterData(QWidget* owner)
{
    // A button found on the owner decides on its own; the user level is consulted only when there
    // is no owner or no button of that name.
    if (auto* button = owner ? owner->findChild<QPushButton*>(QStringLiteral("btnNew")) : nullptr)
        return button->isEnabled();
    return App::CurrentLevel != QStringLiteral("최소권한");
}

void JoinMemberWindow()
{
    CustomerWindowEntries& e = CustomerEntries();
    // withDm wraps a command that takes the data module into a callable taking only the owner. A
    // captureless lambda converts to the function pointer it takes, as the two delete entries
    // show.
    auto withDm = [](void (*command)(QWidget*, TDm&)) {
        return [command](QWidget* owner) {
            if (Dm)
                command(owner, *Dm);
        };
    };
    // Check-in has its own lambda because it also passes whether the owner allows data entry.
    e.checkIn = [](QWidget* owner) {
        if (Dm)
            CheckInMember(owner, *Dm, MayEnterData(owner));
    };
    e.registration = withDm(&Register3);
    e.editRegistration = withDm(&EditRegistration);
    e.editCoupon = withDm(&EditCouponSale);
    // The member window asks before a delete.
    e.deleteRegistration = withDm([](QWidget*, TDm& dm) { RemoveCurrentRegistration(dm); });
    e.deleteCoupon = withDm([](QWidget*, TDm& dm) { RemoveCurrentCouponSale(dm); });
}

// The parameters the report command of the main menu has just set.
ReportRequest MenuReportRequest()
{
    // Reads the App report globals on every call, so each report reflects what the latest report
    // command set.
    ReportRequest r;
    r.code = App::ReportCode;
    r.startDate = App::ReportStartDate;
    r.endDate = App::ReportEndDate;
    r.days = App::ReportDays;
    r.programCode = App::ReportProgramCode;
    return r;
}

} // namespace

void RegisterSubsystemCommands()
{
    JoinMemberWindow();
    RegisterSalesCommands(&RegisterMenuCommand);
    JoinLockersToMemberWindow();
    RegisterMenuCommand(QStringLiteral("menuCustomer"), [](QWidget* owner) { OpenCustomer(owner); });
    RegisterMenuCommand(QStringLiteral("menuEventDay"), [](QWidget* owner) { OpenBirthDayCalcu(owner); });
    RegisterMenuCommand(QStringLiteral("menuProInit"), [](QWidget* owner) { OpenProgramInit(owner); });
    RegisterMenuCommand(QStringLiteral("menuProgItems"), [](QWidget* owner) { OpenProgramCatalog(owner); });
    RegisterMenuCommand(QStringLiteral("menuDamdang"), [](QWidget* owner) { OpenTrainers(owner); });
    // The report opener is a single slot, so a later SetReportOpener call replaces this one.
    SetReportOpener(ReportCommand(&MenuReportRequest));
    RegisterMenuCommand(QStringLiteral("menuAccount"), [](QWidget* owner) { OpenAccount(owner); });
    // The remaining subsystems receive the registration function and add their own items.
    RegisterMaintenanceCommands(RegisterMenuCommand);
    RegisterImportCommands(RegisterMenuCommand);
    RegisterSetupCommands(RegisterMenuCommand);
}
