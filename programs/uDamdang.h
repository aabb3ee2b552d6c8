#pragma once
// "트레이너": the trainer list.

#include "widgets/catalogwindow.h"

class TDm;

class TFrmDamdang : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmDamdang(TDm& dm, QWidget* parent = nullptr);

protected:
    void prepareNewRow() override;
    QDialog* createEntryDialog(bool adding) override;
    void deleteRow() override; // the question defaults to "아니오"

private:
    TDm& m_dm;
};

extern TFrmDamdang* FrmDamdang;
void OpenTrainers(QWidget* owner);
