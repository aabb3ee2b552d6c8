/*
 * Builds the entry form for one program row of DbProgram: a code, a name, four code/name pairs
 * taken from the base lists, and an amount. The kPairs table ties each code box to its name box,
 * its base-list dataset and its two field names. Binding, the Enter-key pick, the pick result and
 * the focus order all walk those same four entries. Picking fills both boxes of a pair and moves
 * on. On OK, Pay and the months are written by hand before EntryDialog posts.
 */
#include "programs/uProgramInPut.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "programs/picklist.h"
#include "programs/registration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmProgramInPut* FrmProgramInPut = nullptr;

namespace {
// Member pointers let one static table name both the boxes and the dataset; every use goes through
// this->* or m_dm.*.
struct Pair {
    QLineEdit* TFrmProgramInPut::*code;
    QLineEdit* TFrmProgramInPut::*name;
    Dataset* TDm::*table;
    const char* codeField;
    const char* nameField;
};
// The order matters: pick() moves focus from entry i to entry i+1, and from the last entry (Week)
// to the amount box.
const Pair kPairs[] = {
    { &TFrmProgramInPut::edtGubunCode, &TFrmProgramInPut::edtGubun, &TDm::DbGubun, "GubunCode", "Gubun" },
    { &TFrmProgramInPut::edtDaesangCode, &TFrmProgramInPut::edtDaesang, &TDm::DbDaesang, "DaesangCode",
        "Daesang" },
    { &TFrmProgramInPut::edtTimeCode, &TFrmProgramInPut::edtProgramTime, &TDm::DbProgramTime, "TimeCode",
        "ProgramTime" },
    { &TFrmProgramInPut::edtWeekCode, &TFrmProgramInPut::edtWeek, &TDm::DbWeek, "WeekCode", "Week" },
};
} // namespace

TFrmProgramInPut::TFrmProgramInPut(TDm& dm, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmProgramInPut"));
    setWindowTitle(QStringLiteral("프로그램 [등록/수정]"));
    // A read-only box also loses focus, so Tab skips it and only typed fields are visited.
    auto edit = [this](const char* name, bool readOnly = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (readOnly) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    edtProgramCode = edit("edtProgramCode", true);
    edtProgramName = edit("edtProgramName");
    edtGubunCode = edit("edtGubunCode");
    edtGubun = edit("edtGubun", true);
    edtDaesangCode = edit("edtDaesangCode");
    edtDaesang = edit("edtDaesang", true);
    edtTimeCode = edit("edtTimeCode");
    edtProgramTime = edit("edtProgramTime", true);
    edtWeekCode = edit("edtWeekCode");
    edtWeek = edit("edtWeek", true);
    edtPay = edit("edtPay");
    for (QLineEdit* e : { edtGubunCode, edtDaesangCode, edtTimeCode, edtWeekCode })
        e->setMaxLength(4);
    lstPick = new PickList(this);
    lstPick->setObjectName(QStringLiteral("lstPick"));
    connect(lstPick, &PickList::picked, this, &TFrmProgramInPut::pick);

    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button is auto-default, so Return in a text box does not press 적용 by itself.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmProgramInPut::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    int row = 0;
    // Puts the caption in column 0. A single widget spans columns 1–2; a pair takes one column
    // each.
    auto addRow = [&](const QString& caption, QWidget* a, QWidget* b = nullptr) {
        form->addWidget(new QLabel(caption, this), row, 0);
        if (b) {
            form->addWidget(a, row, 1);
            form->addWidget(b, row, 2);
        } else {
            form->addWidget(a, row, 1, 1, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("프로그램 코드"), edtProgramCode);
    addRow(QStringLiteral("프로그램 이름"), edtProgramName);
    addRow(QStringLiteral("프로그램 분류"), edtGubunCode, edtGubun);
    addRow(QStringLiteral("프로그램 대상"), edtDaesangCode, edtDaesang);
    addRow(QStringLiteral("프로그램 기간"), edtTimeCode, edtProgramTime);
    addRow(QStringLiteral("프로그램 요일"), edtWeekCode, edtWeek);
    addRow(QStringLiteral("프로그램 금액"), edtPay);
    auto* hint = new QLabel(
        QStringLiteral("<- 왼쪽 입력란에서\r\n     엔터하면 선택할 \r\n     수 있습니다."), this);
    // The hint sits in column 3 beside rows 2 to 5, which are the four pair rows. The pick list
    // spans all seven rows in column 4.
    form->addWidget(hint, 2, 3, 4, 1);
    form->addWidget(lstPick, 0, 4, row, 1);
    lstPick->setMinimumWidth(220);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The tab order runs name, the four code boxes, amount, then the buttons.
    setTabOrder(edtProgramName, edtGubunCode);
    setTabOrder(edtGubunCode, edtDaesangCode);
    setTabOrder(edtDaesangCode, edtTimeCode);
    setTabOrder(edtTimeCode, edtWeekCode);
    setTabOrder(edtWeekCode, edtPay);
    setTabOrder(edtPay, btnOk);
    setTabOrder(btnOk, btnCancel);

    setDataset(dm.DbProgram);
    bindField(edtProgramCode, QStringLiteral("ProgramCode"));
    bindField(edtProgramName, QStringLiteral("ProgramName"));
    for (const Pair& p : kPairs) {
        bindField(this->*p.code, QString::fromLatin1(p.codeField));
        // Left unbound because showEvent reads this field into the box itself.
        if (this->*p.name != edtProgramTime) // a number, written by btnOkClick
            bindField(this->*p.name, QString::fromLatin1(p.nameField));
    }
    // Only the amount box is filtered here, so its commas can be stripped on focus.
    edtPay->installEventFilter(this);
}

void TFrmProgramInPut::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    // The box is filled only while it is empty, so text already typed survives a second show. Pay
    // is rounded to a whole number before WonText formats it, e.g. 12345.6 becomes 12346. A null
    // ProgramTime leaves its box as it is.
    if (Dataset* set = dataset(); set && edtPay->text().isEmpty()) {
        edtPay->setText(WonText(qRound64(set->asFloat(QStringLiteral("Pay")))));
        if (!set->isNull(QStringLiteral("ProgramTime")))
            edtProgramTime->setText(QString::number(set->asInteger(QStringLiteral("ProgramTime"))));
    }
    edtProgramName->setFocus();
}

// Opens the pick list on the matching pair's dataset with its code and name columns, tied to
// codeBox. A box that is not in kPairs opens nothing.
void TFrmProgramInPut::openPick(QLineEdit* codeBox)
{
    for (const Pair& p : kPairs)
        if (this->*p.code == codeBox)
            lstPick->open(m_dm.*p.table,
                { QString::fromLatin1(p.codeField), QString::fromLatin1(p.nameField) }, codeBox);
}

// The pair is found from the dataset the PickList reports, not from a box. A dataset that matches
// no pair is ignored.
void TFrmProgramInPut::pick(Dataset* set)
{
    for (size_t i = 0; i < std::size(kPairs); ++i) {
        const Pair& p = kPairs[i];
        if (m_dm.*p.table != set)
            continue;
        (this->*p.code)->setText(set->asString(QString::fromLatin1(p.codeField)));
        (this->*p.name)->setText(set->asString(QString::fromLatin1(p.nameField)));
        // E.g. a pick from DbDaesang (i = 1) moves focus to edtTimeCode, and a pick from DbWeek (i
        // = 3) moves it to edtPay.
        if (i + 1 < std::size(kPairs))
            (this->*kPairs[i + 1].code)->setFocus();
        else
            edtPay->setFocus();
        return;
    }
}

bool TFrmProgramInPut::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter both count. For a code box the press is consumed, so EntryDialog never
        // sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (const Pair& p : kPairs)
                if (watched == this->*p.code) {
                    openPick(this->*p.code);
                    return true;
                }
        }
    }
    // Stripping commas on focus leaves a plain number to edit, e.g. "12,000" becomes "12000". The
    // event still goes on to EntryDialog.
    if (watched == edtPay && event->type() == QEvent::FocusIn)
        edtPay->setText(edtPay->text().remove(QLatin1Char(',')));
    return EntryDialog::eventFilter(watched, event);
}

void TFrmProgramInPut::btnOkClick()
{
    // The amount is checked before anything touches the dataset, so a bad amount leaves the
    // record's state unchanged.
    const auto pay = ParseWon(edtPay->text());
    if (!pay) {
        ShowWarning(QStringLiteral("프로그램 금액을 숫자로 정확히 입력하세요."));
        edtPay->setFocus();
        return;
    }
    Dataset* set = dataset();
    // A code typed by hand is kept as typed; its name box is not filled.
    try {
        // An existing row enters edit mode only while browsing. A row already being appended or
        // edited keeps its state.
        if (set->state() == Dataset::State::Browse && !set->isEmpty())
            set->edit();
        set->setValue(QStringLiteral("Pay"), *pay);
        // The months are stored as a number; a picked value is always one.
        const QString months = edtProgramTime->text().trimmed();
        bool ok = false;
        // Any text that is not a whole number, including an empty box, stores null. E.g. " 6 "
        // stores 6, while "6개월" stores null.
        const int m = months.toInt(&ok);
        set->setValue(QStringLiteral("ProgramTime"), ok ? QVariant(m) : QVariant());
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Reached only when both values were set without a database error.
    postAndAccept();
}
