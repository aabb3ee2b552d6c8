/*
 * Sells a day ticket from the ticket-kind grid. The chosen kind becomes a draft, and
 * TFrmDayInPrint confirms and stores it. Only a stored sale is printed, in the background through
 * PrintTicketLater, before the window closes.
 */
#include "attendance/uDayIn.h"

#include "attendance/ticketprint.h"
#include "attendance/uDayInPrint.h"
#include "data/dm.h"
#include "widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TFrmDayIn* FrmDayIn = nullptr;

TFrmDayIn::TFrmDayIn(TDm& dm, const Clock& clock, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("FrmDayIn"));
    setWindowTitle(QStringLiteral("입장권 발매"));
    dbGrid = new DbGrid(this);
    dbGrid->setObjectName(QStringLiteral("dbGrid"));
    dbGrid->setDataset(dm.DbTicket, { QStringLiteral("ProgramName"), QStringLiteral("Pay") });
    btnSale = new QPushButton(QStringLiteral("판매"), this);
    btnSale->setObjectName(QStringLiteral("btnSale"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default, so Enter acts only through the grid's enterPressed.
    btnSale->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSale);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbGrid, 1);
    layout->addLayout(buttons);
    connect(dbGrid, &DbGrid::enterPressed, this, &TFrmDayIn::btnSaleClick);
    connect(btnSale, &QPushButton::clicked, this, &TFrmDayIn::btnSaleClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    dbGrid->setFocus();
    resize(360, 320);
}

void TFrmDayIn::btnSaleClick()
{
    Dataset* kinds = m_dm.DbTicket;
    if (!kinds || kinds->isEmpty())
        return;
    TicketDraft draft;
    // Pay is read as a float and rounded to whole won, e.g. 4999.6 gives 5000.
    draft.choose(kinds->asString(QStringLiteral("ProgramCode")),
        kinds->asString(QStringLiteral("ProgramName")), std::llround(kinds->asFloat(QStringLiteral("Pay"))));
    TFrmDayInPrint confirm(m_dm, draft, m_clock, this);
    // The global points at the dialog only while it runs modally.
    FrmDayInPrint = &confirm;
    const bool sold = confirm.exec() == QDialog::Accepted;
    FrmDayInPrint = nullptr;
    if (!sold) {
        dbGrid->setFocus();
        return;
    }
    m_savedNo = confirm.savedNo();
    Database& db = m_dm.database();
    // The printer type, the club name and the printer settings are all read afresh at each sale.
    if (TicketPrinterTypePrints(ReadPrinterType(db))) {
        // Prints the values confirmed in the dialog, which may differ from the grid's price.
        const TicketDraft& t = confirm.ticket();
        PrintTicketLater({ t.sangPumName, t.danga, t.su, t.outPay, ReadClubName(db), m_clock.now() },
            TicketPrinterSettings::Load());
    }
    accept();
}
