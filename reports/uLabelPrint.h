#pragma once
// "DM 라벨 출력": address labels for the mailing list of a report, with a
// number of label positions to skip on a partly used sheet.

#include "data/query.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QSpinBox;

class TFrmLabelPrint : public QDialog {
    Q_OBJECT
public:
    TFrmLabelPrint(Query& list, QWidget* parent = nullptr);
    ~TFrmLabelPrint() override;

    QSpinBox* edtSkip = nullptr; // "라벨 공란수"
    QProgressBar* ProgressBar1 = nullptr; // members
    QProgressBar* ProgressBar2 = nullptr; // skipped positions
    QPushButton* btnPrint = nullptr; // "출력"
    QPushButton* btnClose = nullptr; // "닫기"

    void btnPrintClick();

private:
    Query& m_list;
};

// Opens the label window on a mailing list with rows; the list is closed when it closes.
void OpenLabelPrint(QWidget* owner, Query& list);
