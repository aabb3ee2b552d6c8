/*
 * Edits the single row of the User dataset. Each line edit is bound to a column by name through
 * EntryDialog, and Apply posts through postAndAccept. The constructor prepares the dataset's state
 * before passing it to setDataset.
 */
#include "app/users/uUser.h"

#include "common/prompt.h"
#include "data/dm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmUser* FrmUser = nullptr;

TFrmUser::TFrmUser(QWidget* parent)
    : EntryDialog(parent)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("사용자 정보"));

    // Creates a line edit, gives it the object name and binds it to the column.
    auto box = [this](const char* name, const QString& field) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        bindField(e, field);
        return e;
    };
    edSangho = box("edSangho", QStringLiteral("Sangho"));
    edSaNo = box("edSaNo", QStringLiteral("SaNo"));
    edUptae = box("edUptae", QStringLiteral("Uptae"));
    edJongmok = box("edJongmok", QStringLiteral("Jongmok"));
    edName = box("edName", QStringLiteral("Name"));
    edTel = box("edTel", QStringLiteral("Tel"));
    edFax = box("edFax", QStringLiteral("Fax"));
    edPost = box("edPost", QStringLiteral("Post"));
    edJuso1 = box("edJuso1", QStringLiteral("Juso1"));
    edJuso2 = box("edJuso2", QStringLiteral("Juso2"));
    edPost->setMaximumWidth(90);

    btnApply = new QPushButton(QStringLiteral("적용"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAutoDefault(false);

    auto* form = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* w) {
        form->addWidget(new QLabel(caption, this), row, 0);
        form->addWidget(w, row, 1);
        ++row;
    };
    addRow(QStringLiteral("상  호"), edSangho);
    addRow(QStringLiteral("등록번호"), edSaNo);
    addRow(QStringLiteral("업  태"), edUptae);
    addRow(QStringLiteral("종  목"), edJongmok);
    addRow(QStringLiteral("대  표"), edName);
    addRow(QStringLiteral("전  화"), edTel);
    addRow(QStringLiteral("팩  스"), edFax);
    // The address caption sits on the postal-code row. The two address lines follow in column 1
    // with no caption.
    addRow(QStringLiteral("주  소"), edPost);
    form->addWidget(edJuso1, row++, 1);
    form->addWidget(edJuso2, row++, 1);
    form->setColumnMinimumWidth(1, 320);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const QList<QWidget*> order { edSangho, edSaNo, edUptae, edJongmok, edName, edTel, edFax, edPost, edJuso1,
        edJuso2, btnApply };
    // Chains each widget to the next, in list order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnApply, &QPushButton::clicked, this, &TFrmUser::btnApplyClick);

    // An empty table gets a new row to fill in, and a browsing dataset is moved to its first row.
    // Any other state, such as an edit already open, is left as it is.
    if (Dm && Dm->DbUser) {
        Dataset* user = Dm->DbUser;
        try {
            if (user->isEmpty())
                user->append();
            else if (user->state() == Dataset::State::Browse)
                user->first();
        } catch (const DbError& e) {
            // The dataset is still attached after an error, so the dialog opens in whatever state
            // the dataset ended in.
            ShowError(e.message());
        }
        setDataset(user);
    }

    FrmUser = this;
}

TFrmUser::~TFrmUser()
{
    if (FrmUser == this)
        FrmUser = nullptr;
}

void TFrmUser::btnApplyClick()
{
    postAndAccept();
}
