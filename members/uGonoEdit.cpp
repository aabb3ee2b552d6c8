/*
 * Renumbers the current member of Dm->DbGomast through a modal dialog. On its first
 * non-spontaneous show it puts the current row's number in the old-number box and focuses the
 * new-number box. "변경" passes both texts to ChangeMemberNumber and acts on the GonoChange result:
 * it accepts only on Changed, after putting the member row back into edit state. An event filter
 * on all four widgets makes Enter move between the boxes or press a focused button. FrmGonoEdit
 * points at the dialog from construction until its destruction.
 */
#include "members/uGonoEdit.h"

#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "members/membernumber.h"
#include "members/memberservice.h"
#include "widgets/fieldlimit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Set in the constructor and cleared in the destructor only while it still points at that
// instance, so destroying an older dialog never clears a newer one.
TFrmGonoEdit* FrmGonoEdit = nullptr;

TFrmGonoEdit::TFrmGonoEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGonoEdit"));
    setWindowTitle(QStringLiteral("고객번호변경"));
    setModal(true);

    edtOldGono = new QLineEdit(this);
    edtOldGono->setObjectName(QStringLiteral("edtOldGono"));
    edtNewGono = new QLineEdit(this);
    edtNewGono->setObjectName(QStringLiteral("edtNewGono"));
    LimitBoxToBytes(edtOldGono, MemberNumberFieldSize);
    LimitBoxToBytes(edtNewGono, MemberNumberFieldSize);
    btnOk = new QPushButton(QStringLiteral("변경"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in the boxes moves on; on a focused button it presses that button.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("기존번호"), this), 0, 0);
    form->addWidget(edtOldGono, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("새번호"), this), 1, 0);
    form->addWidget(edtNewGono, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(edtOldGono, edtNewGono);
    setTabOrder(edtNewGono, btnOk);
    setTabOrder(btnOk, btnCancel);
    // The filter goes on the boxes and both buttons so that eventFilter sees Enter before these
    // widgets handle it themselves.
    for (QWidget* w : { static_cast<QWidget*>(edtOldGono), static_cast<QWidget*>(edtNewGono),
             static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnCancel) })
        w->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, &TFrmGonoEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmGonoEdit::btnCancelClick);
    adjustSize();
    FrmGonoEdit = this;
}

TFrmGonoEdit::~TFrmGonoEdit()
{
    if (FrmGonoEdit == this)
        FrmGonoEdit = nullptr;
}

void TFrmGonoEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_shown limits the fill and focus to one time per dialog. Spontaneous show events, sent when
    // the window system re-shows the window, are skipped so that text already typed is not
    // overwritten.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    // With no active, non-empty member table, the old-number box stays empty for the user to type.
    if (Dm && Dm->DbGomast && Dm->DbGomast->isActive() && !Dm->DbGomast->isEmpty())
        edtOldGono->setText(Dm->DbGomast->asString(QStringLiteral("Gono")));
    edtNewGono->setFocus();
}

bool TFrmGonoEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtOldGono || watched == edtNewGono) {
                // focusNextChild follows the tab order set in the constructor: the old box goes to
                // the new box, and the new box goes to "변경".
                focusNextChild();
                return true;
            }
            if (watched == btnOk || watched == btnCancel) {
                // Returning true keeps the key from the widget; click() runs the same slot as a
                // mouse press.
                static_cast<QPushButton*>(watched)->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGonoEdit::btnOkClick()
{
    if (!Dm)
        return;
    // Overwritten by the call's result; if the call throws, the function returns before the
    // switch.
    GonoChange result = GonoChange::Changed;
    try {
        result = ChangeMemberNumber(*Dm, edtOldGono->text(), edtNewGono->text(), App::ImagePath);
    } catch (const DbError& e) {
        // A database error keeps the dialog open with focus on the new number, ready for another
        // attempt.
        ShowError(e.message());
        edtNewGono->setFocus();
        return;
    }
    switch (result) {
    case GonoChange::Changed:
        // The entry window goes on editing the renumbered member.
        try {
            // A failing edit() is only reported; the dialog is still accepted because
            // ChangeMemberNumber already returned Changed.
            Dm->DbGomast->edit();
        } catch (const DbError& e) {
            ShowError(e.message());
        }
        accept();
        return;
    case GonoChange::NewNumberExists:
        // A notice with the single button Yes.
        prompts().message(MsgKind::Confirmation, GonoChangeMessage(result), Buttons::Yes);
        break;
    // Only this case sends focus back to the old box and returns. Every other refusal falls
    // through to select the new number.
    case GonoChange::UnknownOldNumber:
        ShowWarning(GonoChangeMessage(result));
        edtOldGono->setFocus();
        edtOldGono->selectAll();
        return;
    case GonoChange::EmptyNewNumber:
    case GonoChange::NewNumberTooLong:
    case GonoChange::UnsafeNewNumber:
        ShowWarning(GonoChangeMessage(result));
        break;
    }
    edtNewGono->setFocus();
    edtNewGono->selectAll();
}

void TFrmGonoEdit::btnCancelClick()
{
    reject();
}
