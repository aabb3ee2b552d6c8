/*
 * Dialog for adding or editing one Registration: it keeps a copy in m_reg, shows its values in the
 * boxes, and lets Enter on an empty program or trainer box open the PickList, whose picked signal
 * copies the chosen row into m_reg. On OK it gathers dates, hours, payment kind and trainer into a
 * further copy, checks it with RegistrationService::check and ParseWon, and saves it through
 * RegistrationService with the given clock. Only a successful save updates m_reg and m_savedNo and
 * accepts the dialog. The end date follows the start date by the program's month count.
 */
#include "programs/uProRegistry.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "programs/picklist.h"
#include "widgets/dateedit.h"
#include "widgets/fieldlimit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmProRegistry* FrmProRegistry = nullptr;

namespace {
// With the time mask an untouched box reads as a lone colon, which becomes empty text; a full time
// such as 09:00 is kept.
QString timeText(const QLineEdit* box)
{
    QString t = box->text().trimmed();
    return t == QStringLiteral(":") ? QString() : t;
}
} // namespace

TFrmProRegistry::TFrmProRegistry(
    TDm& dm, const Registration& registration, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
    , m_reg(registration)
{
    setObjectName(QStringLiteral("FrmProRegistry"));
    // Number 0 marks a registration not yet stored.
    setWindowTitle(registration.no == 0 ? QStringLiteral("프로그램 등록") : QStringLiteral("등록 내용 수정"));
    auto edit = [this](const char* name, bool readOnly = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (readOnly) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    auto date = [this](const char* name) {
        auto* d = new DateEdit(this);
        d->setObjectName(QLatin1String(name));
        return d;
    };
    edtGono = edit("edtGono", true);
    edtName = edit("edtName", true);
    dtGDate = date("dtGDate");
    dtGDate->setFocusPolicy(Qt::ClickFocus); // outside the tab order
    edtProgramName = edit("edtProgramName");
    // Read-only but still focusable, unlike the number and name boxes, so Enter reaches the event
    // filter that opens the program list.
    edtProgramName->setReadOnly(true);
    edtDamdangName = edit("edtDamdangName");
    // Typed trainer names are held to the DamdangName field of the registry table.
    LimitBoxToField(edtDamdangName, dm.DbRegistry->fieldDef(QStringLiteral("DamdangName")));
    dtStartDate = date("dtStartDate");
    dtEndDate = date("dtEndDate");
    edtStartTime = edit("edtStartTime");
    edtEndTime = edit("edtEndTime");
    for (QLineEdit* t : { edtStartTime, edtEndTime })
        t->setInputMask(QStringLiteral("90:00;_"));
    edtOutpay = edit("edtOutpay");
    cbPayGubun = new QComboBox(this);
    cbPayGubun->setObjectName(QStringLiteral("cbPayGubun"));
    cbPayGubun->addItems({ QStringLiteral("현금"), QStringLiteral("신용카드") });
    edtInPay = edit("edtInPay");
    edtMiPay = edit("edtMiPay");
    lstPick = new PickList(this);
    lstPick->setObjectName(QStringLiteral("lstPick"));
    lstPick->setMinimumWidth(260);
    connect(lstPick, &PickList::picked, this, &TFrmProRegistry::picked);
    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default push button by gaining focus.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmProRegistry::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    int row = 0;
    // Each row puts the caption in column 0, a in column 1 (spanning column 2 too when there is no
    // b), b in column 2 and an optional hint in column 3.
    auto addRow = [&](const QString& caption, QWidget* a, QWidget* b = nullptr, const QString& hint = {}) {
        form->addWidget(new QLabel(caption, this), row, 0);
        form->addWidget(a, row, 1, 1, b ? 1 : 2);
        if (b)
            form->addWidget(b, row, 2);
        if (!hint.isEmpty())
            form->addWidget(new QLabel(hint, this), row, 3);
        ++row;
    };
    addRow(QStringLiteral("회원번호"), edtGono, edtName);
    addRow(QStringLiteral("등 록 일"), dtGDate);
    addRow(QStringLiteral("프로그램"), edtProgramName, nullptr,
        QStringLiteral("<-- 공백상태에서 엔터하면\r\n      프로그램을 선택할 수 있습니다."));
    addRow(QStringLiteral("트레이너"), edtDamdangName, nullptr,
        QStringLiteral("<-- 공백상태에서 엔터하면\r\n      담당 트레이너를 선택할 수 있습니다."));
    addRow(QStringLiteral("유효기간"), dtStartDate, dtEndDate);
    addRow(QStringLiteral("이용시간"), edtStartTime, edtEndTime);
    addRow(QStringLiteral("금액"), edtOutpay);
    addRow(QStringLiteral("입금액"), cbPayGubun, edtInPay);
    addRow(QStringLiteral("잔금"), edtMiPay);
    // The pick list takes column 4 down all the rows.
    form->addWidget(lstPick, 0, 4, row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Tab runs from program to Cancel; member number, name and registration date are not in it.
    setTabOrder(edtProgramName, edtDamdangName);
    setTabOrder(edtDamdangName, dtStartDate);
    setTabOrder(dtStartDate, dtEndDate);
    setTabOrder(dtEndDate, edtStartTime);
    setTabOrder(edtStartTime, edtEndTime);
    setTabOrder(edtEndTime, edtOutpay);
    setTabOrder(edtOutpay, cbPayGubun);
    setTabOrder(cbPayGubun, edtInPay);
    setTabOrder(edtInPay, edtMiPay);
    setTabOrder(edtMiPay, btnOk);
    setTabOrder(btnOk, btnCancel);

    // When the window opens: the row's dates, hours and amounts.
    edtGono->setText(m_reg.gono);
    edtName->setText(m_reg.name);
    dtGDate->setDateText(m_reg.gdate);
    edtProgramName->setText(m_reg.programName);
    edtDamdangName->setText(m_reg.damdangName);
    dtStartDate->setDateText(m_reg.startDate);
    dtEndDate->setDateText(m_reg.endDate);
    edtStartTime->setText(m_reg.startTime);
    edtEndTime->setText(m_reg.endTime);
    // Amounts are shown with WonText and read back with ParseWon on OK.
    edtOutpay->setText(WonText(m_reg.outPay));
    const int pay = cbPayGubun->findText(m_reg.payGubun);
    // A payment kind that is not in the list falls back to the first item.
    cbPayGubun->setCurrentIndex(pay < 0 ? 0 : pay);
    edtInPay->setText(WonText(m_reg.inPay));
    edtMiPay->setText(WonText(m_reg.miPay));

    // These boxes get key and focus handling in eventFilter.
    for (QWidget* w : { static_cast<QWidget*>(edtProgramName), static_cast<QWidget*>(edtDamdangName),
             static_cast<QWidget*>(dtStartDate), static_cast<QWidget*>(edtOutpay),
             static_cast<QWidget*>(edtInPay) })
        w->installEventFilter(this);
    // Clicking or activating a day in the start date's calendar sets the end date.
    connect(dtStartDate->calendarWidget(), &QCalendarWidget::clicked, this, [this] { setEndFromStart(); });
    connect(dtStartDate->calendarWidget(), &QCalendarWidget::activated, this, [this] { setEndFromStart(); });
    edtProgramName->setFocus();
}

// Uses the program's month count from m_reg: a 3-month program from 2024-03-01 ends 2024-05-31.
// Start text that is not a date leaves the end as it is.
void TFrmProRegistry::setEndFromStart()
{
    const QString start = dtStartDate->dateText();
    if (!IsDateText(start))
        return;
    dtEndDate->setDateOrEmpty(PeriodEnd(DateFromText(start), m_reg.programTime));
}

void TFrmProRegistry::picked(Dataset* set)
{
    // The dataset pointer tells which list was used: a program row fills the program fields of
    // m_reg, a trainer row the trainer number and name.
    if (set == m_dm.DbProgram) {
        auto s = [set](const char* f) { return set->asString(QLatin1String(f)); };
        m_reg.programCode = s("ProgramCode");
        m_reg.programName = s("ProgramName");
        m_reg.gubunCode = s("GubunCode");
        m_reg.gubun = s("Gubun");
        m_reg.weekCode = s("WeekCode");
        m_reg.week = s("Week");
        m_reg.timeCode = s("TimeCode");
        m_reg.programTime = set->asInteger(QStringLiteral("ProgramTime"));
        m_reg.daesangCode = s("DaesangCode");
        m_reg.daesang = s("Daesang");
        edtProgramName->setText(m_reg.programName);
        // Pay is read as a float and rounded to whole won; the same figure goes into both the
        // amount and paid boxes, and the unpaid box is left as it was.
        const QString pay = WonText(qRound64(set->asFloat(QStringLiteral("Pay"))));
        edtOutpay->setText(pay);
        edtInPay->setText(pay);
        edtDamdangName->setFocus();
    } else if (set == m_dm.DbDamdang) {
        // btnOkClick drops this number again if the name box is later changed by hand.
        m_reg.damdangNo = set->asString(QStringLiteral("DamdangNo"));
        m_reg.damdangName = set->asString(QStringLiteral("DamdangName"));
        edtDamdangName->setText(m_reg.damdangName);
        dtStartDate->setFocus();
    }
}

bool TFrmProRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // The list opens only on an empty box and the key is consumed; Enter on a box with text
        // passes on.
        if (enter && watched == edtProgramName && edtProgramName->text().isEmpty()) {
            lstPick->open(m_dm.DbProgram,
                { QStringLiteral("ProgramName"), QStringLiteral("Pay"), QStringLiteral("Week"),
                    QStringLiteral("ProgramTime") },
                edtProgramName);
            return true;
        }
        if (enter && watched == edtDamdangName && edtDamdangName->text().isEmpty()) {
            lstPick->open(m_dm.DbDamdang, { QStringLiteral("DamdangNo"), QStringLiteral("DamdangName") },
                edtDamdangName);
            return true;
        }
        if (enter && watched == dtStartDate)
            setEndFromStart(); // then move on
        // Enter on the paid box recomputes the unpaid box, 300000 less 250000 giving 50000 shown
        // through WonText; an amount that does not parse leaves it alone.
        if (enter && watched == edtInPay) {
            const auto out = ParseWon(edtOutpay->text());
            const auto in = ParseWon(edtInPay->text());
            if (out && in)
                edtMiPay->setText(WonText(*out - *in));
        }
    }
    // Commas are dropped when the amount box gains focus, 100,000 becoming 100000; ParseWon reads
    // either form.
    if (watched == edtOutpay && event->type() == QEvent::FocusIn)
        edtOutpay->setText(edtOutpay->text().remove(QLatin1Char(',')));
    return EntryDialog::eventFilter(watched, event);
}

void TFrmProRegistry::btnOkClick()
{
    // Works on a copy, so a refused or failed save leaves m_reg as it was.
    Registration r = m_reg;
    r.gdate = dtGDate->dateText();
    r.startDate = dtStartDate->dateText();
    r.endDate = dtEndDate->dateText();
    r.startTime = timeText(edtStartTime);
    r.endTime = timeText(edtEndTime);
    r.payGubun = cbPayGubun->currentText();
    // A typed name replaces the picked trainer's name; the code stays only with it.
    if (edtDamdangName->text() != m_reg.damdangName)
        r.damdangNo.clear();
    r.damdangName = edtDamdangName->text();
    if (const QString message = RegistrationService::check(r); !message.isEmpty()) {
        ShowWarning(message);
        (IsDateText(r.startDate) ? dtEndDate : dtStartDate)->setFocus();
        return;
    }
    // The three amounts are parsed in this order; the first that fails gets the warning and focus,
    // and nothing is saved.
    const struct {
        QLineEdit* box;
        qint64* target;
        const char* message;
    } amounts[] = {
        { edtOutpay, &r.outPay, "금액을 숫자로 정확히 입력하세요." },
        { edtInPay, &r.inPay, "입금액을 숫자로 정확히 입력하세요." },
        { edtMiPay, &r.miPay, "잔금을 숫자로 정확히 입력하세요." },
    };
    for (const auto& a : amounts) {
        const auto v = ParseWon(a.box->text());
        if (!v) {
            ShowWarning(QString::fromUtf8(a.message));
            a.box->setFocus();
            return;
        }
        *a.target = *v;
    }
    // An InputError is shown as a warning and a DbError as an error; in both cases the dialog
    // stays open.
    try {
        m_savedNo = RegistrationService(m_dm.database(), m_clock).save(r);
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // m_reg takes the saved values and number, so a new registration now carries the number that
    // save returned.
    m_reg = r;
    m_reg.no = m_savedNo;
    accept();
}
