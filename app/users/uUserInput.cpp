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

void TFrmUserInput::btnOkClick()
{
    const QString first = edPassword1->text();
    const QString second = edPassword2->text();
    if (first != second) {
        ShowInfo(QStringLiteral("비밀번호가  일치 하지 않습니다."));
        return;
    }
    // Both empty: the stored password stays as it is.
    if (!first.isEmpty() && dataset())
        dataset()->setValue(QStringLiteral("Passwd"), EncodePassword(first));
    postAndAccept();
}

void TFrmUserInput::btnCancelClick()
{
    reject();
}
