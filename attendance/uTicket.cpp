/*
 * Runs the day-ticket catalog as a modal CatalogWindow over the ticket dataset, filling each new
 * row with the next code and a zero price.
 */
#include "attendance/uTicket.h"

#include "attendance/uTicketInput.h"
#include "data/dm.h"

TFrmTicket* FrmTicket = nullptr;

TFrmTicket::TFrmTicket(TDm& dm, QWidget* parent)
    : CatalogWindow(dm.DbTicket,
        { QStringLiteral("ProgramCode"), QStringLiteral("ProgramName"), QStringLiteral("Pay") }, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmTicket"));
    setWindowTitle(QStringLiteral("입장권 등록"));
    setDeleteQuestion(QStringLiteral("입장권을 삭제히시겠습니까?"));
    resize(420, 360);
}

void TFrmTicket::prepareNewRow()
{
    dataset()->setValue(QStringLiteral("ProgramCode"), NextCode(*dataset(), QStringLiteral("ProgramCode")));
    dataset()->setValue(QStringLiteral("Pay"), 0);
}

// The same entry dialog serves both adding and editing.
QDialog* TFrmTicket::createEntryDialog(bool)
{
    return new TFrmTicketInput(m_dm, this);
}

void OpenTicketCatalog(QWidget* owner)
{
    // Nothing opens without the data module.
    if (!Dm)
        return;
    TFrmTicket window(*Dm, owner);
    // Set only while the window is open.
    FrmTicket = &window;
    window.exec();
    FrmTicket = nullptr;
}
