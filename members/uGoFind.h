#pragma once
// The member search: finds members by home phone, mobile phone, name or
// English name (containment), or by member number, and leaves Dm->DbGomast
// on the chosen member in member-number order. exec() returns Accepted when a
// member was chosen.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class Dataset;
class DatasetModel;
class DbGrid;

class TFrmGoFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGoFind(QWidget* parent = nullptr);
    ~TFrmGoFind() override;

    // "찾는 조건": 0 "자택전화", 1 "이동전화", 2 "성명", 3 "영문이름", 4 "고객번호".
    int criterion() const;
    void setCriterion(int index);

    QGroupBox* rgFind = nullptr; // radio buttons "rbFind0" .. "rbFind4"
    QButtonGroup* FindGroup = nullptr;
    QLineEdit* edtFind = nullptr;
    QPushButton* btnFind = nullptr; // "검색"
    QPushButton* btnSelect = nullptr; // "선택"
    QPushButton* btnClose = nullptr; // "닫기"
    DbGrid* FindGrid = nullptr;
    Dataset* FindSet = nullptr; // the search result: members in table order
    DatasetModel* FindModel = nullptr;

    void btnFindClick();
    void btnSelectClick();
    void btnCloseClick();

    // Closing in any way stores the criterion.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnWidths();
    void limitFindBox();
};

// The search while it is open.
extern TFrmGoFind* FrmGoFind;
