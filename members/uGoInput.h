#pragma once
// Member record entry: edits the current row of Dm->DbGomast (a member being
// registered, appended by NewMemberByName / NewMemberByNumber, or an existing
// member put into edit state by EditCurrentMember). F9 confirms, Esc or the
// close box cancel the pending change.

#include "widgets/entrydialog.h"

#include <QDate>
#include <QList>
#include <QVariant>

class DateEdit;
class DateTextEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFrmGoInput : public EntryDialog {
    Q_OBJECT
public:
    explicit TFrmGoInput(QWidget* parent = nullptr);
    ~TFrmGoInput() override;

    // Read-only state of the period boxes, the coupon expiry box and the
    // remaining-uses box (true for the "기능제한" level when editing).
    void setRestrictedFields(bool readOnly);
    // A new member whose number was given out by the program (not read from a
    // card or typed): when another desk stores that number first, the next
    // free one is taken at "확인".
    void setNumberGivenOut(bool given) { m_numberGivenOut = given; }

    QTabWidget* pgMain = nullptr;

    // "신 상"
    QLineEdit* edtGono = nullptr; // read-only
    QPushButton* btnGonoEdit = nullptr; // "변경"
    QComboBox* cbGubun = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtNameEng = nullptr;
    QLineEdit* edtTel1 = nullptr;
    QLineEdit* edtHandPhone = nullptr;
    QLineEdit* edtJuno = nullptr;
    QComboBox* cbSex = nullptr;
    // Typed as text: a lunar birthday may be no solar date (the 30th of a
    // lunar month); the "양음" box decides which dates it takes.
    DateTextEdit* dtBirthDay = nullptr;
    QComboBox* cbBEm = nullptr;
    QLineEdit* edtYBirthDay = nullptr;
    QLineEdit* edtNai = nullptr;
    QLineEdit* edtPost1 = nullptr;
    QLabel* lblPostHint = nullptr;
    QLineEdit* edtJuso11 = nullptr;
    QLineEdit* edtJuso12 = nullptr;
    QLineEdit* edtEmail = nullptr;

    // "직 장"
    QLineEdit* edtJikup = nullptr;
    QLineEdit* edtCompany = nullptr;
    QLineEdit* edtBuseo = nullptr;
    QLineEdit* edtJikwi = nullptr;
    QLineEdit* edtTel2 = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtPost2 = nullptr;
    QLineEdit* edtJuso21 = nullptr;
    QLineEdit* edtJuso22 = nullptr;

    // "거래/담당"
    QLineEdit* edtOutPay = nullptr;
    QLineEdit* edtMiPay = nullptr;
    QLineEdit* edtBonusJanPay = nullptr;
    QLineEdit* edtIncount = nullptr;
    QLineEdit* edtFirstDate = nullptr;
    QLineEdit* edtLastDate = nullptr;
    QComboBox* cbDmto = nullptr;
    QComboBox* cbDmyn = nullptr;
    DateEdit* dtStartDate = nullptr;
    DateEdit* dtEndDate = nullptr;
    QLineEdit* edtStartTime = nullptr;
    QLineEdit* edtEndTime = nullptr;
    QLineEdit* edtOutcount = nullptr;
    QLineEdit* edtJancount = nullptr;
    DateEdit* dtExpireDate = nullptr;
    QComboBox* cbDamdangName = nullptr;

    // "라커/취미"
    QLineEdit* edtRacaNo = nullptr; // read-only
    QLineEdit* edtChuimi = nullptr;
    QPlainTextEdit* mmMemo = nullptr;

    QPushButton* btnOk = nullptr; // "적용(F9)"
    QPushButton* btnCancel = nullptr; // "취소(ESC)"

    void btnOkClick();
    void btnCancelClick();
    void btnGonoEditClick();
    void edtJunoChange();
    void edtJunoExit();
    void cbBEmSelect();
    // Postal-code lookup for the home (1) or work (2) address.
    void PostLookup(int which);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool postNewMember(Dataset& ds);
    struct NumberBox {
        QLineEdit* box;
        QString field;
        QString loaded; // text shown on load: unchanged text keeps the stored value
    };
    QLineEdit* addNumberBox(QWidget* parent, const QString& name, const QString& field);
    void loadExtraFields();
    // Writes the boxes into the pending row (edit state when browsing).
    void writeAllFields();
    void installKeys();
    // Enter (and the arrows outside lists) move between the data boxes in
    // reading order, across the tabs; buttons are reached with Tab.
    bool moveBetweenBoxes(QObject* watched, int key);
    void numberFocus(QLineEdit* box, bool in);

    QList<NumberBox> m_numbers;
    QList<QWidget*> m_boxOrder;
    // The memo as stored and as shown: an untouched memo keeps its stored
    // value (line breaks, no memo at all).
    QVariant m_memoStored;
    QString m_memoShown;
    bool m_firstShow = true;
    bool m_numberGivenOut = false;
};

extern TFrmGoInput* FrmGoInput;

// Registers a member under the next member number with the given name and
// the defaults of a new member, and runs the entry window. True when the
// member was confirmed.
bool NewMemberByName(QWidget* parent, const QString& name);
// The same with the given member number and an empty name.
bool NewMemberByNumber(QWidget* parent, const QString& gono);
// Edits the current member (read-only period, expiry and remaining-uses boxes
// for the "기능제한" level). True when the change was confirmed; false at
// once when there is no member.
bool EditCurrentMember(QWidget* parent);
