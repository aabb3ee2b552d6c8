/*
 * Entry dialog for one trainer row of dm.DbDamdang: most boxes are bound to fields with bindField,
 * while the birth date is read from BirthDay when the dialog is shown and written back by
 * btnOkClick before posting. Typing a resident number adds the hyphen after six characters.
 * Leaving the box, or Enter on a valid number, fills the birth date from CheckJuno and moves to
 * the calendar list, and picking 양 or 음 there fills this year's birthday through CalcYBirthDay.
 */
#include "programs/uDamdangInput.h"

#include "common/juno.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "members/solarlunar.h"
#include "programs/clock.h"
#include "widgets/dateedit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmDamdangInput* FrmDamdangInput = nullptr;

TFrmDamdangInput::TFrmDamdangInput(TDm& dm, QWidget* parent)
    : EntryDialog(parent)
{
    setObjectName(QStringLiteral("FrmDamdangInput"));
    setWindowTitle(QStringLiteral("트레이너 [추가/수정]"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtDamdangName = edit("edtDamdangName");
    edtJuno = edit("edtJuno");
    edtJuno->setMaxLength(14);
    dtBirthDay = new DateEdit(this);
    dtBirthDay->setObjectName(QStringLiteral("dtBirthDay"));
    // Starts empty; showEvent fills it from the row.
    dtBirthDay->clear();
    cbEm = new QComboBox(this);
    cbEm->setObjectName(QStringLiteral("cbEm"));
    cbEm->addItems({ QStringLiteral("양"), QStringLiteral("음") });
    // No calendar is chosen, so cbEmChange does nothing until one is picked.
    cbEm->setCurrentIndex(-1);
    edtYBirthDay = edit("edtYBirthDay");
    edtYBirthDay->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    edtTel1 = edit("edtTel1");
    edtTel2 = edit("edtTel2");
    edtTel3 = edit("edtTel3");
    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default push button by gaining focus.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("담당성명"), edtDamdangName);
    form->addRow(QStringLiteral("주민번호"), edtJuno);
    auto* birth = new QHBoxLayout;
    birth->addWidget(dtBirthDay, 1);
    birth->addWidget(cbEm);
    form->addRow(QStringLiteral("생년월일"), birth);
    form->addRow(QStringLiteral("금년생일"), edtYBirthDay);
    form->addRow(QStringLiteral("전화번호"), edtTel1);
    form->addRow(QStringLiteral("전화번호"), edtTel2);
    form->addRow(QStringLiteral("이동전화"), edtTel3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // BirthDay is left unbound and carried by hand through showEvent and btnOkClick.
    setDataset(dm.DbDamdang);
    bindField(edtDamdangName, QStringLiteral("DamdangName"));
    bindField(edtJuno, QStringLiteral("Juno"));
    bindField(cbEm, QStringLiteral("Em"));
    bindField(edtYBirthDay, QStringLiteral("yBirthDay"));
    bindField(edtTel1, QStringLiteral("Tel1"));
    bindField(edtTel2, QStringLiteral("Tel2"));
    bindField(edtTel3, QStringLiteral("Tel3"));

    // textEdited fires only for typing, not for setText, so adding the hyphen does not call
    // edtJunoChange again.
    connect(edtJuno, &QLineEdit::textEdited, this, &TFrmDamdangInput::edtJunoChange);
    connect(cbEm, &QComboBox::activated, this, &TFrmDamdangInput::cbEmChange);
    connect(btnOk, &QPushButton::clicked, this, &TFrmDamdangInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtJuno->installEventFilter(this);
}

void TFrmDamdangInput::showEvent(QShowEvent* event)
{
    EntryDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only
    // the program's own show reloads the date, so typed changes survive.
    if (Dataset* set = dataset(); set && !event->spontaneous())
        dtBirthDay->setDateText(set->asString(QStringLiteral("BirthDay")));
    edtDamdangName->setFocus();
}

void TFrmDamdangInput::edtJunoChange(const QString& text)
{
    // On six characters a hyphen is added, 900101 becoming 900101-, with the cursor at the end;
    // deleting the hyphen leaves six characters, so it returns. Seven or more characters are left
    // alone.
    if (text.size() == 6) {
        edtJuno->setText(text + QLatin1Char('-'));
        edtJuno->setCursorPosition(edtJuno->text().size());
    } else if (text.size() < 6) {
        edtJuno->setCursorPosition(text.size());
    }
}

void TFrmDamdangInput::edtJunoExit()
{
    const JunoInfo info = CheckJuno(edtJuno->text(), ProgramClock().today());
    // An unreadable number leaves the date and calendar untouched.
    if (!info.valid)
        return;
    dtBirthDay->setDateText(info.birthDate);
    cbEm->setFocus();
}

void TFrmDamdangInput::cbEmChange()
{
    const QString birth = dtBirthDay->dateText();
    // Needs a full date and a chosen calendar; a result without a birthday leaves the box as it
    // is.
    if (!IsDateText(birth) || cbEm->currentIndex() < 0)
        return;
    const YBirthDayResult r = CalcYBirthDay(birth, cbEm->currentText(), ProgramClock().today());
    if (r.hasYBirthDay)
        edtYBirthDay->setText(r.yBirthDay);
}

bool TFrmDamdangInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtJuno && event->type() == QEvent::FocusOut)
        edtJunoExit();
    // Enter leaves the box as well: a valid number goes on to the calendar list.
    if (watched == edtJuno && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A valid number on Enter is taken here and the key consumed; moving focus to cbEm then
        // sends a FocusOut, which runs edtJunoExit once more with the same text. Enter on an
        // invalid number passes on to the base filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && CheckJuno(edtJuno->text(), ProgramClock().today()).valid) {
            edtJunoExit();
            return true;
        }
    }
    return EntryDialog::eventFilter(watched, event);
}

void TFrmDamdangInput::btnOkClick()
{
    if (Dataset* set = dataset()) {
        try {
            // A row in browse state is put into edit before BirthDay is written; a DbError here is
            // dropped and postAndAccept still runs.
            if (set->state() == Dataset::State::Browse && !set->isEmpty())
                set->edit();
            set->setValue(QStringLiteral("BirthDay"), dtBirthDay->dateText());
        } catch (const DbError&) {
        }
    }
    postAndAccept();
}
