#pragma once
// The progress window of the cash book's full recomputation.

#include "sales/cashbook/cashbook.h"

#include <QProgressDialog>

class RecomputeProgress {
public:
    explicit RecomputeProgress(QWidget* parent);
    BookProgress callback();

private:
    QProgressDialog m_dialog;
};
