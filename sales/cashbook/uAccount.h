#pragma once
// "금전출납부": the cash book window. It opens on the current week; after a
// dialog it keeps the period the user chose and returns to the same entry.

#include "sales/cashbook/cashbook.h"

#include <QDialog>
#include <functional>

class DateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct ReportTable;
class TDm;

class TFrmAccount : public QDialog {
    Q_OBJECT
public:
    TFrmAccount(TDm& dm, QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    DateEdit* dtStart = nullptr;
    DateEdit* dtEnd = nullptr;
    QTableWidget* Grid = nullptr;
    QLineEdit* edtInSum = nullptr; // "수입"
    QLineEdit* edtOutSum = nullptr; // "지출"
    QLineEdit* edtDiff = nullptr; // "차액"
    QPushButton* btnInsert = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnTerm = nullptr;
    QPushButton* btnGaejung = nullptr;
    QPushButton* btnReFresh = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnAcDelete = nullptr;
    QPushButton* FlatSpeedButton1 = nullptr; // "저장"
    QPushButton* btnQuit = nullptr;

    // Lists the period; keeps the current entry when it is still listed.
    void Requery();
    const std::vector<AccountEntry>& rows() const { return m_rows; }
    qint64 currentNum() const;

    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnGaejungClick();
    void btnReFreshClick();
    void btnPrintClick();
    void btnAcDeleteClick();
    void FlatSpeedButton1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReportTable listedTable() const;
    TDm& m_dm;
    CashBook m_book;
    std::vector<AccountEntry> m_rows;
};

// The menu command "금전 출납".
void OpenAccount(QWidget* owner);
