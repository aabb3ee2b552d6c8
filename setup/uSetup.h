#pragma once
// "기초설정": the club's installation settings of the setup row (card
// reader, receipt printer or caller-ID device, point rates, birthday window,
// automatic backup and its folder, repeat check-ins), this desk's day-ticket
// printer and the update check of Vigorant.ini. "적용" checks every field
// (setup/setupcheck.h), writes this desk's settings and posts the row;
// closing by any means writes the update check.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDm;

class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetup(TDm& dm, QWidget* parent = nullptr);

    QComboBox* cbReader = nullptr;
    QComboBox* cbPort = nullptr;
    QLineEdit* edReadStart = nullptr;
    QLineEdit* edReadEnd = nullptr;
    QLineEdit* edCashRate = nullptr;
    QLineEdit* edCreditRate = nullptr;
    QComboBox* cbPrinter = nullptr;
    QComboBox* cbPort2 = nullptr;
    QLineEdit* edBirthChk = nullptr;
    QLineEdit* edBackupChk = nullptr;
    QCheckBox* chkPrinterUse = nullptr;
    QLineEdit* edBackupPath = nullptr;
    QPushButton* btnBackupPath = nullptr;
    QCheckBox* chkAutoUpdate = nullptr;
    // The day-ticket printer of this desk (Vigorant.ini [TicketPrinter]).
    QComboBox* cbTicketOutput = nullptr; // print queue / receipt-printer device
    QComboBox* cbTicketQueue = nullptr; // item data: the queue name, "" the default
    QLineEdit* edTicketWidth = nullptr;
    QLineEdit* edTicketHeight = nullptr;
    QComboBox* cbTicketFont = nullptr;
    QComboBox* cbTicketDevice = nullptr;
    QComboBox* cbTicketBaud = nullptr;
    QLineEdit* edTicketTimeout = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormActivate();
    // True once FormActivate has run.
    bool activated() const { return m_formActivated; }
    void btnApplyClick();
    void btnBackupPathClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    QWidget* ticketGroup();
    void loadTicketPrinter();
    void ticketOutputChanged();
    QWidget* boxOf(const QString& field) const;

    TDm& m_dm;
    int m_storedReadEnd = 0;
    bool m_activated = false;
    bool m_formActivated = false;
};

// The menu command: the window over the data module's setup row, modal.
void OpenSetup(QWidget* owner);
