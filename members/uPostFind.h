#pragma once
// The postal-code picker: a read-only grid over the rows of a postal-code
// search. Enter or a double-click in the grid picks the current row ("선택"),
// Esc closes.

#include "members/memberservice.h"

#include <QDialog>

class TFrmPostFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPostFind(const QList<PostcodeRow>& rows, QWidget* parent = nullptr);
    ~TFrmPostFind() override;

    // The chosen row after exec() returned Accepted.
    PostcodeRow selectedRow() const;

    void btnOkClick();
    void btnCancelClick();

private:
    struct Private;
    Private* d;
};
