#pragma once
// "프로그램 기초 항목": the four base lists programs are composed of.

#include <QDialog>

class Dataset;
class DbGrid;
class QPushButton;
class TDm;

class TFrmProgramInit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProgramInit(TDm& dm, QWidget* parent = nullptr);

    enum List { Classification = 0, Target = 1, Months = 2, Weekdays = 3 };

    DbGrid* grid(List list) const { return m_grids[list]; }
    QPushButton* addButton(List list) const { return m_add[list]; }
    QPushButton* editButton(List list) const { return m_edit[list]; }
    QPushButton* deleteButton(List list) const { return m_delete[list]; }

    void btnAddClick(List list);
    void btnEditClick(List list);
    void btnDeleteClick(List list);

private:
    // Asks for a value until it is acceptable or the box is cancelled.
    bool askValue(List list, bool adding, QString& value);

    TDm& m_dm;
    Dataset* m_sets[4] {};
    DbGrid* m_grids[4] {};
    QPushButton* m_add[4] {};
    QPushButton* m_edit[4] {};
    QPushButton* m_delete[4] {};
};

extern TFrmProgramInit* FrmProgramInit;
void OpenProgramInit(QWidget* owner);
