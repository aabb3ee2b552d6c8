#pragma once
// The postal-code picker: a read-only grid over the rows of a postal-code
// search. Enter or a double-click in the grid picks the current row ("선택"),
// Esc closes.

#include "members/memberservice.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TFrmPostFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPostFind(const QList<PostcodeRow>& rows, QWidget* parent = nullptr);
    ~TFrmPostFind() override;

    // The chosen row after exec() returned Accepted.
    PostcodeRow selectedRow() const;

    void btnOkClick();
    void btnCancelClick();

    QTableWidget* PostGrid = nullptr;
    QPushButton* btnOk = nullptr; // "선택"
    QPushButton* btnCancel = nullptr; // "취소"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    Private* d;
};

// The picker while it is open.
extern TFrmPostFind* FrmPostFind;
