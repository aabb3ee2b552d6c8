#pragma once
// The rental dialog of one locker, shared by the men's (TFrmManRaca, "라카")
// and the women's side (TFrmWomanRaca, "여성라카"). It holds a draft: nothing
// is written before "부여", "회수" or "변경", and each of them is one unit of
// work of the locker service. Closing the dialog any other way writes nothing.
//
// Modes, chosen by the map before the dialog is shown:
// - a free locker: "부여" rents it to the member, "취소" closes;
// - a rented locker: "회수" takes it back, "변경" stores period, fee and
//   deposit.

#include "lockers/lockerservice.h"
#include "widgets/entrydialog.h"

#include <functional>

class Database;
class DateEdit;
class QLineEdit;
class QPushButton;

class LockerRentalDialog : public EntryDialog {
    Q_OBJECT
public:
    enum class Mode { Rent, Rented };
    enum class Outcome { None, Rented, TakenBack, Changed };

    LockerRentalDialog(Database& db, LockerSide side, const Clock& clock, QWidget* parent = nullptr);

    // A free locker for the member `gono`, with the period to offer.
    void setRent(const Locker& locker, const QString& gono, const QString& name, const RentalPeriod& period);
    // A rented locker, with its own period and amounts.
    void setRented(const Locker& locker);

    Mode mode() const { return m_mode; }
    Outcome outcome() const { return m_outcome; }
    const Locker& locker() const { return m_locker; }

    QLineEdit* edtRacaNo = nullptr; // "라카번호"
    QLineEdit* edtGono = nullptr; // "회원번호"
    QLineEdit* edtName = nullptr; // "회원성명"
    DateEdit* dtStart = nullptr; // "대여시작"
    DateEdit* dtEnd = nullptr; // "대여만료"
    QLineEdit* edtPay = nullptr; // "대여료"
    QLineEdit* edtPrePay = nullptr; // "보증금"
    QPushButton* btnOk = nullptr; // "부여" / "회수"
    QPushButton* btnSecond = nullptr; // "취소" / "변경"

    void btnOkClick();
    void btnSecondClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const Locker& locker);
    // The typed rental, or nothing after a message (the box keeps its text).
    std::optional<Rental> draft();
    // Runs a unit of work of the service: its refusal or error is shown and
    // the dialog stays open; otherwise the dialog closes with its outcome
    // (None: the user called it off).
    void commit(const std::function<Outcome()>& work);
    void rent();
    void takeBack();
    void change();

    LockerService m_service;
    const Clock& m_clock;
    Mode m_mode = Mode::Rent;
    Outcome m_outcome = Outcome::None;
    Locker m_locker;
};
