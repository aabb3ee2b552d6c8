/*
 * Builds the locker rental dialog, fills it for a free or a rented locker, and turns its buttons
 * into one call of the locker service. setRent or setRented sets the mode and the button captions,
 * and btnOkClick and btnSecondClick dispatch by mode to rent, takeBack, change or reject. rent and
 * change first read the boxes through draft, which checks the period and both amounts. commit then
 * runs the service call, keeps the dialog open on an input or database error, and closes it with
 * the outcome otherwise.
 */
#include "lockers/lockerdialog.h"

#include "common/prompt.h"
#include "data/database.h"
#include "programs/registration.h"
#include "widgets/dateedit.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString amountMessage(const QString& what)
{
    return what + QStringLiteral(" 원 단위 숫자로 입력하세요.\r\r(예: 30,000 또는 30000, 12자리까지)");
}

} // namespace

LockerRentalDialog::LockerRentalDialog(Database& db, LockerSide side, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_service(db, side, clock)
    , m_clock(clock)
{
    setWindowTitle(SideTexts(side).caption);
    // Read-only boxes also take no focus, so Tab moves only between the dates and the amounts.
    auto box = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (readOnly) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    edtRacaNo = box("edtRacaNo", true);
    edtGono = box("edtGono", true);
    edtName = box("edtName", true);
    dtStart = new DateEdit(this);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new DateEdit(this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    edtPay = box("edtPay", false);
    edtPrePay = box("edtPrePay", false);
    for (QLineEdit* e : { edtPay, edtPrePay }) {
        e->setAlignment(Qt::AlignRight);
        // The dialog filters both amount boxes so that eventFilter can strip separators when they
        // gain focus.
        e->installEventFilter(this);
    }
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnSecond = new QPushButton(this);
    btnSecond->setObjectName(QStringLiteral("btnSecond"));
    // With autoDefault off, a button does not become the default just because it had focus, so
    // Enter does not press it.
    for (QPushButton* b : { btnOk, btnSecond })
        b->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &LockerRentalDialog::btnOkClick);
    connect(btnSecond, &QPushButton::clicked, this, &LockerRentalDialog::btnSecondClick);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("라카번호"), edtRacaNo);
    form->addRow(QStringLiteral("회원번호"), edtGono);
    form->addRow(QStringLiteral("회원성명"), edtName);
    form->addRow(QStringLiteral("대여시작"), dtStart);
    form->addRow(QStringLiteral("대여만료"), dtEnd);
    form->addRow(QStringLiteral("대여료"), edtPay);
    form->addRow(QStringLiteral("보증금"), edtPrePay);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnSecond);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void LockerRentalDialog::show(const Locker& locker)
{
    // The locker is kept as well as shown: draft and takeBack read its number and holder from
    // m_locker, not from the read-only boxes.
    m_locker = locker;
    edtRacaNo->setText(QString::number(locker.racaNo));
    edtGono->setText(locker.gono);
    edtName->setText(locker.name);
    edtPay->setText(LockerAmountText(locker.pay));
    edtPrePay->setText(LockerAmountText(locker.prePay));
}

void LockerRentalDialog::setRent(
    const Locker& locker, const QString& gono, const QString& name, const RentalPeriod& period)
{
    m_mode = Mode::Rent;
    Locker draft = locker;
    draft.gono = gono;
    draft.name = name;
    // A new rental starts with zero fee and deposit; amounts stored on the free locker are not
    // offered.
    draft.pay = 0;
    draft.prePay = 0;
    show(draft);
    dtStart->setDateText(period.start);
    dtEnd->setDateText(period.end);
    btnOk->setText(QStringLiteral("부여"));
    btnSecond->setText(QStringLiteral("취소"));
}

void LockerRentalDialog::setRented(const Locker& locker)
{
    m_mode = Mode::Rented;
    show(locker);
    dtStart->setDateText(locker.sDate);
    dtEnd->setDateText(locker.eDate);
    btnOk->setText(QStringLiteral("회수"));
    btnSecond->setText(QStringLiteral("변경"));
}

bool LockerRentalDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An amount is edited without its separators.
    if (event->type() == QEvent::FocusIn && (watched == edtPay || watched == edtPrePay)) {
        auto* e = static_cast<QLineEdit*>(watched);
        // Only an amount that parses is rewritten, so a mistyped entry stays as typed; for example
        // "30,000" becomes "30000".
        if (ParseLockerAmount(e->text()))
            e->setText(e->text().remove(QLatin1Char(',')).trimmed());
    }
    // The event is always passed on, so the box still receives its focus.
    return EntryDialog::eventFilter(watched, event);
}

std::optional<Rental> LockerRentalDialog::draft()
{
    Rental r;
    r.racaNo = m_locker.racaNo;
    r.gono = m_locker.gono;
    r.start = dtStart->dateText();
    r.end = dtEnd->dateText();
    // CheckRentalPeriod returns an empty message for a valid period; the StartDate message puts
    // focus on the start date, any other message on the end date.
    if (const QString m = CheckRentalPeriod(r.start, r.end); !m.isEmpty()) {
        ShowWarning(m);
        (m == LockerMessages::StartDate ? dtStart : dtEnd)->setFocus();
        return std::nullopt;
    }
    // Both amounts go through one loop; the first that fails to parse gets the message, the focus
    // and a full selection, and a later one is not read.
    const struct {
        QLineEdit* box;
        const char* what;
        qint64* value;
    } amounts[] = { { edtPay, "대여료를", &r.pay }, { edtPrePay, "보증금을", &r.prePay } };
    for (const auto& a : amounts) {
        const auto v = ParseLockerAmount(a.box->text());
        if (!v) {
            ShowWarning(amountMessage(QString::fromUtf8(a.what)));
            a.box->setFocus();
            a.box->selectAll();
            return std::nullopt;
        }
        *a.value = *v;
    }
    return r;
}

void LockerRentalDialog::btnOkClick()
{
    if (m_mode == Mode::Rent)
        rent();
    else
        takeBack();
}

void LockerRentalDialog::btnSecondClick()
{
    if (m_mode == Mode::Rent)
        reject();
    else
        change();
}

void LockerRentalDialog::commit(const std::function<Outcome()>& work)
{
    // Only InputError and DbError are caught; the dialog stays open after either, and m_outcome
    // keeps its earlier value.
    try {
        m_outcome = work();
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // None means the user called the work off, so the dialog closes as rejected without any
    // message.
    if (m_outcome == Outcome::None)
        reject();
    else
        accept();
}

void LockerRentalDialog::rent()
{
    if (const std::optional<Rental> r = draft())
        commit([this, &r] {
            m_service.rent(*r);
            return Outcome::Rented;
        });
}

void LockerRentalDialog::takeBack()
{
    commit([this] {
        // When the holder is missing, the take-back is called again with true only after the user
        // answers Yes. A No returns None, so the dialog closes as rejected.
        if (m_service.takeBack(m_locker.racaNo) == TakeBackResult::HolderMissing) {
            if (!AskYesNo(LockerMessages::HolderMissing, MsgKind::Warning))
                return Outcome::None;
            m_service.takeBack(m_locker.racaNo, true);
        }
        return Outcome::TakenBack;
    });
}

void LockerRentalDialog::change()
{
    if (const std::optional<Rental> r = draft())
        commit([this, &r] {
            // A change keeps the dialog's mode as Rented; only the draft's period and amounts are
            // passed to the service.
            m_service.change(*r);
            return Outcome::Changed;
        });
}
