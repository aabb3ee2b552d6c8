/*
 * The cash book's account list and its add/edit dialog, both working on the data module's
 * DbGaejung dataset. TFrmGaejung shows the code, name and income/expense columns through
 * CatalogWindow. For a new row, prepareNewRow fills in the next code and the "지출" default, then
 * createEntryDialog opens TFrmGaejungInput, whose boxes are bound to the same three fields and
 * which posts the row on "확인". OpenGaejung runs the window modally.
 */
#include "sales/cashbook/uGaejung.h"

#include "data/dm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmGaejungInput::TFrmGaejungInput(TDm& dm, QWidget* parent)
    : EntryDialog(parent)
{
    setObjectName(QStringLiteral("FrmGaejungInput"));
    setWindowTitle(QStringLiteral("계정 [등록/수정]"));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // The code is assigned by prepareNewRow and never typed; ClickFocus keeps Tab from stopping on
    // the box.
    edtCode->setReadOnly(true);
    edtCode->setFocusPolicy(Qt::ClickFocus);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    cbInorOut = new QComboBox(this);
    cbInorOut->setObjectName(QStringLiteral("cbInorOut"));
    cbInorOut->addItems({ QStringLiteral("수입"), QStringLiteral("지출") });
    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off, neither button becomes the default when it takes focus, so Enter in a
    // box does not press one.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("계정코드"), edtCode);
    form->addRow(QStringLiteral("계정내용"), edtName);
    form->addRow(QStringLiteral("계정구분"), cbInorOut);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dataset is set first because the bindField calls below name its fields.
    setDataset(dm.DbGaejung);
    bindField(edtCode, QStringLiteral("GaejungCode"));
    bindField(edtName, QStringLiteral("GaejungName"));
    bindField(cbInorOut, QStringLiteral("InorOut"));
    connect(btnOk, &QPushButton::clicked, this, [this] { postAndAccept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmGaejung::TFrmGaejung(TDm& dm, QWidget* parent)
    : CatalogWindow(dm.DbGaejung,
        { QStringLiteral("GaejungCode"), QStringLiteral("GaejungName"), QStringLiteral("InorOut") }, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmGaejung"));
    setWindowTitle(QStringLiteral("계정"));
    setDeleteQuestion(QStringLiteral("계정코드를 삭제하시겠습니까?"));
    resize(420, 420);
}

void TFrmGaejung::prepareNewRow()
{
    // NextCode derives the code from the GaejungCode values already in the dataset, and a new
    // account starts as an expense.
    dataset()->setValue(QStringLiteral("GaejungCode"), NextCode(*dataset(), QStringLiteral("GaejungCode")));
    dataset()->setValue(QStringLiteral("InorOut"), QStringLiteral("지출"));
}

QDialog* TFrmGaejung::createEntryDialog(bool)
{
    return new TFrmGaejungInput(m_dm, this);
}

void OpenGaejung(QWidget* owner)
{
    // Without a data module nothing opens.
    if (!Dm)
        return;
    TFrmGaejung window(*Dm, owner);
    window.exec();
}
