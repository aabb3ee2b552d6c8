/*
 * Runs the member window's registration and coupon commands against the row on which dm.DbGomast
 * stands. Each command first passes haveMember. Then it either opens the registration or coupon
 * dialog, or deletes the current detail row through RegistrationService or CouponService.
 * Afterwards it re-reads the member table and the detail dataset, because the services write with
 * statements and not through these datasets. While a dialog runs modally, the global
 * FrmProRegistry or FrmRegistry2 points at it, and it is cleared once exec returns. Only the edit
 * commands check MayEditRegistrations.
 */
#include "programs/registrationcommands.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "programs/uProRegistry.h"
#include "programs/uRegistry2.h"

namespace {

bool haveMember(TDm& dm)
{
    Dataset* m = dm.DbGomast;
    // With no member table, an inactive one, or an empty one, every command returns without doing
    // anything or showing a message.
    if (!m || !m->isActive() || m->isEmpty())
        return false;
    // Posts a pending edit of the member row, so it is written before a service changes that same
    // row.
    if (m->state() != Dataset::State::Browse)
        m->post();
    return true;
}

// The services wrote through statements: the member's totals and the detail
// grids are read again, standing on the same rows.
void reread(TDm& dm, Dataset* detail, qint64 detailNo = 0)
{
    // Takes the row id before the refresh, which may move the cursor. An id of 0 means there was
    // no current row, and then no jump is made.
    const qint64 id = dm.DbGomast->rowId();
    dm.DbGomast->refresh();
    if (id)
        dm.DbGomast->gotoRowId(id);
    if (detail) {
        detail->refresh();
        // A detailNo of 0 (as after a delete) leaves the detail grid wherever the refresh put it.
        if (detailNo)
            detail->gotoRowId(detailNo);
    }
}

QString gono(TDm& dm)
{
    return dm.DbGomast->asString(QStringLiteral("Gono"));
}

} // namespace

bool MayEditRegistrations()
{
    if (App::CurrentLevel == QStringLiteral("기능제한")) {
        ShowInfo(QStringLiteral("사용할 권한이 없습니다."));
        return false;
    }
    return true;
}

void Register3(QWidget* owner, TDm& dm)
{
    if (!haveMember(dm))
        return;
    const QString gubun = dm.DbGomast->asString(QStringLiteral("Gubun"));
    // Any Gubun other than these two kinds does nothing and shows no message.
    if (gubun == QStringLiteral("기간회원"))
        NewRegistration(owner, dm);
    else if (gubun == QStringLiteral("쿠폰회원"))
        NewCouponSale(owner, dm);
}

void NewRegistration(QWidget* owner, TDm& dm)
{
    if (!haveMember(dm))
        return;
    Registration r;
    r.gono = gono(dm);
    r.name = dm.DbGomast->asString(QStringLiteral("Name"));
    // The registration date comes from the program clock, so a test's fixed clock decides the date
    // the dialog first shows.
    r.gdate = DateText(ProgramClock().today());
    TFrmProRegistry window(dm, r, ProgramClock(), owner);
    FrmProRegistry = &window;
    const bool saved = window.exec() == QDialog::Accepted;
    FrmProRegistry = nullptr;
    if (saved)
        reread(dm, dm.DbRegistry, window.savedNo());
}

void EditRegistration(QWidget* owner, TDm& dm)
{
    Dataset* set = dm.DbRegistry;
    // The permission check comes last, so an empty grid gives no "사용할 권한이 없습니다." message.
    if (!haveMember(dm) || !set || set->isEmpty() || !MayEditRegistrations())
        return;
    // The row is loaded by the detail grid's current row id. If that registration no longer
    // exists, load gives nullopt and the command ends silently.
    const auto r = RegistrationService(dm.database()).load(set->rowId());
    if (!r)
        return;
    TFrmProRegistry window(dm, *r, ProgramClock(), owner);
    FrmProRegistry = &window;
    const bool saved = window.exec() == QDialog::Accepted;
    FrmProRegistry = nullptr;
    if (saved)
        reread(dm, set, r->no);
}

void DeleteRegistration(QWidget*, TDm& dm)
{
    Dataset* set = dm.DbRegistry;
    if (!haveMember(dm) || !set || set->isEmpty())
        return;
    if (AskYesNoDefaultNo(QStringLiteral("프로그램 등록 자료가 삭제됩니다.\r\r삭제 할까요?")))
        RemoveCurrentRegistration(dm);
}

void RemoveCurrentRegistration(TDm& dm)
{
    Dataset* set = dm.DbRegistry;
    if (!haveMember(dm) || !set || set->isEmpty())
        return;
    try {
        // A DbError is shown to the user. The re-read after it still runs, so the grids show what
        // the database holds after the rollback.
        RegistrationService(dm.database()).remove(set->rowId());
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    reread(dm, set);
}

void NewCouponSale(QWidget* owner, TDm& dm)
{
    if (!haveMember(dm))
        return;
    CouponSale c;
    c.gono = gono(dm);
    // gdate is left empty here, unlike in NewRegistration.
    c.name = dm.DbGomast->asString(QStringLiteral("Name"));
    TFrmRegistry2 window(dm, c, ProgramClock(), owner);
    FrmRegistry2 = &window;
    const bool saved = window.exec() == QDialog::Accepted;
    FrmRegistry2 = nullptr;
    if (saved)
        reread(dm, dm.DbInout3, window.savedNo());
}

void EditCouponSale(QWidget* owner, TDm& dm)
{
    Dataset* set = dm.DbInout3;
    if (!haveMember(dm) || !set || set->isEmpty() || !MayEditRegistrations())
        return;
    const auto c = CouponService(dm.database()).load(set->rowId());
    if (!c)
        return;
    TFrmRegistry2 window(dm, *c, ProgramClock(), owner);
    FrmRegistry2 = &window;
    const bool saved = window.exec() == QDialog::Accepted;
    FrmRegistry2 = nullptr;
    if (saved)
        reread(dm, set, c->no);
}

void DeleteCouponSale(QWidget*, TDm& dm)
{
    Dataset* set = dm.DbInout3;
    if (!haveMember(dm) || !set || set->isEmpty())
        return;
    if (AskYesNoDefaultNo(QStringLiteral("쿠폰 판매 자료가 삭제됩니다.\r\r삭제 할까요?")))
        RemoveCurrentCouponSale(dm);
}

void RemoveCurrentCouponSale(TDm& dm)
{
    Dataset* set = dm.DbInout3;
    if (!haveMember(dm) || !set || set->isEmpty())
        return;
    try {
        CouponService(dm.database()).remove(set->rowId());
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    reread(dm, set);
}
