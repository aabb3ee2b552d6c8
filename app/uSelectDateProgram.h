#pragma once
// Period dialog of the report "프로그램별  등록회원 현황": a period (first and
// last day of the current month at opening) and a program chosen from the
// catalog grid. The chosen program is the current row of Dm->DbProgram.

#include <QDialog>
#include <QString>

class DateEdit;
class DbGrid;
class QPushButton;

class TFrmSelectDateProgram : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectDateProgram(QWidget* parent = nullptr);
    ~TFrmSelectDateProgram() override;

    DateEdit* StartDate = nullptr;
    DateEdit* EndDate = nullptr;
    DbGrid* ProgramGrid = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    QString startDateText() const;
    QString endDateText() const;

    void btnOkClick();
};

// The open dialog, null otherwise.
extern TFrmSelectDateProgram* FrmSelectDateProgram;
