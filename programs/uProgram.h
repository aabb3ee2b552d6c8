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
    void deleteRow() override; // the question defaults to "아니오"

private:
    TDm& m_dm;
};

extern TFrmProgram* FrmProgram;
void OpenProgramCatalog(QWidget* owner);
