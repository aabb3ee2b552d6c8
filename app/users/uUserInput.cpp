/*
 * Edits the name, level and password of the current DbUserList row through EntryDialog. The name
 * and level are bound to columns, while the password boxes are not bound and their text is written
 * encoded only when OK succeeds. The caller positions or appends the row and sets which boxes are
 * enabled before running the dialog. OK validates in order: name present, name unique, passwords
 * equal, and a password required when none is stored.
 */
#include "app/users/uUserInput.h"

#include "common/password.h"
#include "common/prompt.h"
#include "data/dm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmUserInput* FrmUserInput = nullptr;

namespace {

QLineEdit* passwordBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Longer input is cut off at 10 characters by the box itself.
    e->setMaxLength(10);
    e->setToolTip(QStringLiteral("영문,숫자 10자 이내"));
    return e;
}

} // namespace

TFrmUserInput::TFrmUserInput(QWidget* parent)
    : EntryDialog(parent)
{
    setObjectName(QStringLiteral("FrmUserInput"));
    setWindowTitle(QStringLiteral("사용자 [등록/수정]"));

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(20);

    cbLevel = new QComboBox(this);
    cbLevel->setObjectName(QStringLiteral("cbLevel"));
    // The first entry is the full-rights level checked by the user list window. The second is the
    // level that window gives to new rows.
    cbLevel->addItems({ QStringLiteral("제한없음"), QStringLiteral("기능제한"), QStringLiteral("최소권한") });

    edPassword1 = passwordBox(this, QStringLiteral("edPassword1"));
    edPassword2 = passwordBox(this, QStringLiteral("edPassword2"));

    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("성명"), this), 0, 0);
    form->addWidget(edName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("권한"), this), 1, 0);
    form->addWidget(cbLevel, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("비밀번호"), this), 2, 0);
    form->addWidget(edPassword1, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("비밀번호 확인"), this), 3, 0);
    form->addWidget(edPassword2, 3, 1);
    auto* hint = new QLabel(QStringLiteral("영문,숫자 10자 이내"), this);
    form->addWidget(hint, 4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(edName, cbLevel);
    setTabOrder(cbLevel, edPassword1);
    setTabOrder(edPassword1, edPassword2);
    setTabOrder(edPassword2, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(btnOk, &QPushButton::clicked, this, &TFrmUserInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUserInput::btnCancelClick);

    bindField(edName, QStringLiteral("dName"));
    bindField(cbLevel, QStringLiteral("Level"));
    // With no data module the dialog has no dataset, and then nameTaken reports no clash.
    if (Dm)
        setDataset(Dm->DbUserList);

    FrmUserInput = this;
}

TFrmUserInput::~TFrmUserInput()
{
    if (FrmUserInput == this)
        FrmUserInput = nullptr;
}

void TFrmUserInput::setNameEnabled(bool enabled)
{
    edName->setEnabled(enabled);
}

void TFrmUserInput::setLevelEnabled(bool enabled)
{
    cbLevel->setEnabled(enabled);
}

// A name the login box would find for another user: the first match in
// table order signs in, so a second user of that name could never sign in.
bool TFrmUserInput::nameTaken(const QString& name) const
{
    // A second dataset on the same table scans the rows, so the edited row's cursor and pending
    // edits stay untouched.
    Dataset* own = dataset();
    if (!own)
        return false;
    // A row being inserted has no row id yet, so 0 stands in for it and every stored row is
    // compared.
    const qint64 ownRow = own->state() == Dataset::State::Insert ? 0 : own->rowId();
    Dataset others(own->database(), own->tableName());
    others.open();
    for (others.first(); !others.eof(); others.next())
        if (others.rowId() != ownRow
            && others.asString(QStringLiteral("dName")).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TFrmUserInput::btnOkClick()
{
    // Surrounding blanks are dropped, and a name made only of blanks counts as empty.
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("사용자 이름을 입력하세요."));
        edName->setFocus();
        return;
    }
    try {
        // nameTaken reads the database and may throw, which is why it sits inside the try.
        if (nameTaken(name)) {
            ShowInfo(QStringLiteral("이미 등록된 사용자 이름입니다.\r\r다른 이름을 입력하세요.\r(대소문자는 "
                                    "구별하지 않습니다.)"));
            edName->setFocus();
            edName->selectAll();
            return;
        }
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    const QString first = edPassword1->text();
    const QString second = edPassword2->text();
    // The boxes are compared before checking for emptiness, so one filled box and one empty box is
    // reported as a mismatch.
    if (first != second) {
        ShowInfo(QStringLiteral("비밀번호가  일치 하지 않습니다."));
        return;
    }
    // Nobody signs in without a password: a user without a stored password
    // (a new one) must be given one.
    const bool hasPassword = dataset() && dataset()->state() != Dataset::State::Insert
        && !dataset()->asString(QStringLiteral("Passwd")).isEmpty();
    if (first.isEmpty() && !hasPassword) {
        ShowInfo(QStringLiteral("비밀번호를 입력하세요."));
        edPassword1->setFocus();
        return;
    }
    // Writing the trimmed name back into the bound box makes the posted value trimmed. A disabled
    // box, such as the master's, is left untouched.
    if (edName->isEnabled() && edName->text() != name)
        edName->setText(name);
    // Both empty: the stored password stays as it is.
    if (!first.isEmpty() && dataset())
        dataset()->setValue(QStringLiteral("Passwd"), EncodePassword(first));
    postAndAccept();
}

void TFrmUserInput::btnCancelClick()
{
    reject();
}
