#pragma once
// The user list ("관리자"): who may sign in, and with which level. Adding and
// deleting users need the level "제한없음"; other users may only change their
// own row, never their level. The master user "마스터" can never be deleted and
// its name and level never change.

#include "widgets/catalogwindow.h"

class TFrmUserList : public CatalogWindow {
    Q_OBJECT
public:
    explicit TFrmUserList(QWidget* parent = nullptr);
    ~TFrmUserList() override;

protected:
    void addRow() override;
    void editRow() override;
    void deleteRow() override;

private:
    // Runs the entry dialog on the current row with the given boxes enabled.
    void openEntry(bool nameEnabled, bool levelEnabled);
};

extern TFrmUserList* FrmUserList;
