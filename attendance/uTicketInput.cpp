/*
 * Sets up the add/edit dialog of a ticket kind as a priced-item form over the ticket dataset,
 * given three field names and three Korean captions.
 */
#include "attendance/uTicketInput.h"

#include "data/dm.h"

TFrmTicketInput* FrmTicketInput = nullptr;

TFrmTicketInput::TFrmTicketInput(TDm& dm, QWidget* parent)
    : PricedItemInput(dm.DbTicket,
        { QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"), QStringLiteral("Pay"),
            QStringLiteral("코드"), QStringLiteral("프로그램명"), QStringLiteral("금액") },
        parent)
{
    setObjectName(QStringLiteral("FrmTicketInput"));
    setWindowTitle(QStringLiteral("입장권 [추가/수정]"));
}
