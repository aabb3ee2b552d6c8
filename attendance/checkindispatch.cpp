/*
 * Starts the check-in for the member row the data module's member table stands on. It posts any
 * pending edit, shows the birthday greeting, then picks by the Gubun text: the registered
 * product-sale opener, or the period or coupon visit window. After a visit window closes, the
 * member and visit tables are refreshed so they show what the check-in service wrote.
 */
#include "attendance/checkindispatch.h"

#include "attendance/uVisit.h"
#include "attendance/uVisit2.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "programs/clock.h"
#include "widgets/uBirthday.h"

namespace {
// Empty until SetProductSaleOpener is called; CheckInMember tests it before calling.
ProductSaleOpener g_productSale;

int birthdayDays(TDm& dm)
{
    Dataset* setup = dm.DbSetUp;
    // With no usable Setup row, the greeting gets 0 days.
    if (!setup || !setup->isActive() || setup->isEmpty())
        return 0;
    return setup->asInteger(QStringLiteral("BirthChk"));
}

// The member's totals and visits changed through the check-in service.
void reread(TDm& dm)
{
    // A row id of 0 gives no row to return to, so the table stays where the refresh leaves it.
    const qint64 id = dm.DbGomast->rowId();
    dm.DbGomast->refresh();
    if (id)
        dm.DbGomast->gotoRowId(id);
    if (dm.DbVisit)
        dm.DbVisit->refresh();
}
} // namespace

void SetProductSaleOpener(ProductSaleOpener opener)
{
    g_productSale = std::move(opener);
}

void CheckInMember(QWidget* owner, TDm& dm, bool canEnterData)
{
    Dataset* member = dm.DbGomast;
    if (!member || !member->isActive() || member->isEmpty())
        return;
    // The visit windows get only the member number and the database, so an edit in progress is
    // saved before they read the row.
    if (member->state() != Dataset::State::Browse)
        member->post();
    const Clock& clock = ProgramClock();
    BirthdayGreeting(owner, member->asString(QStringLiteral("Name")),
        member->asString(QStringLiteral("yBirthDay")), birthdayDays(dm), clock.today());

    const QString gubun = member->asString(QStringLiteral("Gubun"));
    const QString gono = member->asString(QStringLiteral("Gono"));
    if (gubun == QStringLiteral("일반회원")) {
        if (!canEnterData)
            ShowInfo(QStringLiteral("사용할 권한이 없습니다."));
        else if (g_productSale)
            g_productSale(owner, dm);
        return;
    }
    if (gubun == QStringLiteral("기간회원")) {
        if (!IsDateText(member->asString(QStringLiteral("StartDate")))) {
            ShowWarning(QStringLiteral("등록된 프로그램이 없거나.\r\r회원의 시작일에 문제가 있습니다."));
            return;
        }
        if (!IsDateText(member->asString(QStringLiteral("EndDate")))) {
            ShowWarning(QStringLiteral("등록된 프로그램이 없거나.\r\r회원의 종료일에 문제가 있습니다."));
            return;
        }
        TFrmVisit window(dm.database(), gono, clock, owner);
        // The global points at the window only while exec() runs, and is cleared before the local
        // window is destroyed.
        FrmVisit = &window;
        window.exec();
        FrmVisit = nullptr;
        reread(dm);
        return;
    }
    if (gubun == QStringLiteral("쿠폰회원")) {
        TFrmVisit2 window(dm.database(), gono, clock, owner);
        FrmVisit2 = &window;
        window.exec();
        FrmVisit2 = nullptr;
        reread(dm);
    }
}
