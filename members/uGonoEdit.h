#pragma once
// Member number change: gives the current member of Dm->DbGomast a new number
// and carries it through every table that stores it. Opened from the member
// entry window; the member row is left in edit state on the renumbered member.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrmGonoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGonoEdit(QWidget* parent = nullptr);
    ~TFrmGonoEdit() override;

    QLineEdit* edtOldGono = nullptr; // "기존번호"
    QLineEdit* edtNewGono = nullptr; // "새번호"
    QPushButton* btnOk = nullptr; // "변경"
    QPushButton* btnCancel = nullptr; // "취소"

    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_shown = false;
};

// The dialog while it is open.
extern TFrmGonoEdit* FrmGonoEdit;
