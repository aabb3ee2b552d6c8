#pragma once
// Period dialog of the report commands ("기간설정"): opens on the first and
// last day of the current month.

#include <QDialog>
#include <QString>

class DateEdit;
class QPushButton;

class TFrmSelectDate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectDate(QWidget* parent = nullptr);
    ~TFrmSelectDate() override;

    DateEdit* StartDate = nullptr;
    DateEdit* EndDate = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    QString startDateText() const;
    QString endDateText() const;

    void btnOkClick();
};

// The open period dialog, null otherwise.
extern TFrmSelectDate* FrmSelectDate;

// Shared by the period dialogs: both boxes filled and in order, else a warning
// and false.
bool CheckPeriod(const DateEdit* start, const DateEdit* end);
