#pragma once
// Period dialog of the clear-data commands ("자료 삭제 "). Both date boxes
// start empty.

#include <QDialog>
#include <QString>

class DateEdit;
class QGroupBox;
class QPushButton;

class TFrmSelecetVisitDelete : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelecetVisitDelete(QWidget* parent = nullptr);
    ~TFrmSelecetVisitDelete() override;

    QGroupBox* gbPeriod = nullptr;
    DateEdit* StartDate = nullptr;
    DateEdit* EndDate = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    QString startDateText() const;
    QString endDateText() const;

    void btnApplyClick();
};

// The open dialog, null otherwise.
extern TFrmSelecetVisitDelete* FrmSelecetVisitDelete;
