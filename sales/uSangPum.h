#pragma once
// "상품등록": the product catalog, with "검색" (Space) to move to a product
// by the beginning of its name.

#include "widgets/catalogwindow.h"

class TDm;

class TFrmSangPum : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmSangPum(TDm& dm, QWidget* parent = nullptr);

    QPushButton* btnFind = nullptr; // "검색"
    void btnFindClick();

protected:
    void prepareNewRow() override;
    QDialog* createEntryDialog(bool adding) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDm& m_dm;
};

extern TFrmSangPum* FrmSangPum;
void OpenSangPum(QWidget* owner);
