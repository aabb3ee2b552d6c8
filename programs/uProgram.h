#pragma once
// "프로그램  구성": the program catalog.

#include "widgets/catalogwindow.h"

class TDm;

class TFrmProgram : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmProgram(TDm& dm, QWidget* parent = nullptr);

protected:
    void prepareNewRow() override;
    QDialog* createEntryDialog(bool adding) override;

private:
    TDm& m_dm;
};

extern TFrmProgram* FrmProgram;
void OpenProgramCatalog(QWidget* owner);
