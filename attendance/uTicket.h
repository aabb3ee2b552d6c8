/*
 * Declares the ticket catalog window, which overrides only CatalogWindow's new-row defaults and
 * its entry dialog.
 */
#pragma once
// "입장권 등록": the catalog of day-ticket kinds.

#include "widgets/catalogwindow.h"

class TDm;

class TFrmTicket : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmTicket(TDm& dm, QWidget* parent = nullptr);

protected:
    void prepareNewRow() override;
    QDialog* createEntryDialog(bool adding) override;

private:
    TDm& m_dm;
};

extern TFrmTicket* FrmTicket;
void OpenTicketCatalog(QWidget* owner);
