/*
 * Edits one coupon sale of a member in a modal form and saves it through CouponService. The
 * constructor copies the given CouponSale and fills the boxes from it. btnOkClick builds a sale
 * from that copy plus the edited fields, checks the amount and count, and saves it. The number the
 * service returns is kept for savedNo, and the dialog closes only after a successful save.
 */
#include "programs/uRegistry2.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "widgets/dateedit.h"
#include "widgets/fieldlimit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmRegistry2* FrmRegistry2 = nullptr;

TFrmRegistry2::TFrmRegistry2(TDm& dm, const CouponSale& sale, const Clock& clock, QWidget* parent)
    : EntryDialog(parent)
    , m_dm(dm)
    , m_clock(clock)
    , m_sale(sale)
{
    setObjectName(QStringLiteral("FrmRegistry2"));
    setWindowTitle(QStringLiteral("쿠폰 판매"));
    auto edit = [this](const char* name, bool readOnly = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (readOnly) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    // The member number and name are only shown; they come from the sale and are never read back.
    edtGono = edit("edtGono", true);
    edtName = edit("edtName", true);
    dtGDate = new DateEdit(this);
    dtGDate->setObjectName(QStringLiteral("dtGDate"));
    edtSangPumName = edit("edtSangPumName");
    // The product name box is limited to what the SangPumName field of DbInout3 allows.
    LimitBoxToField(edtSangPumName, dm.DbInout3->fieldDef(QStringLiteral("SangPumName")));
    edtOutPay = edit("edtOutPay");
    edtCnt = edit("edtCnt");
    dtExpireDate = new DateEdit(this);
    dtExpireDate->setObjectName(QStringLiteral("dtExpireDate"));
    cbPayGubun = new QComboBox(this);
    cbPayGubun->setObjectName(QStringLiteral("cbPayGubun"));
    cbPayGubun->addItems({ QStringLiteral("현금"), QStringLiteral("신용카드") });
    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmRegistry2::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("고객번호"), edtGono);
    form->addRow(QStringLiteral("고객성명"), edtName);
    form->addRow(QStringLiteral("판 매 일"), dtGDate);
    form->addRow(QStringLiteral("상 품 명"), edtSangPumName);
    form->addRow(QStringLiteral("판매금액"), edtOutPay);
    form->addRow(QStringLiteral("이용횟수"), edtCnt);
    form->addRow(QStringLiteral("만 료 일"), dtExpireDate);
    form->addRow(QStringLiteral("입금구분"), cbPayGubun);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    edtGono->setText(m_sale.gono);
    edtName->setText(m_sale.name);
    // A new sale (no == 0) starts on today's date, while a stored one shows its own sale date.
    if (m_sale.no == 0)
        dtGDate->setDateOrEmpty(m_clock.today());
    else
        dtGDate->setDateText(m_sale.gdate);
    dtExpireDate->setDateText(m_sale.expireDate);
    edtSangPumName->setText(m_sale.sangPumName);
    edtOutPay->setText(WonText(m_sale.outPay));
    edtCnt->setText(QString::number(m_sale.cnt));
    // A stored kind that is not in the list, such as an empty one, selects the first item, 현금.
    const int pay = cbPayGubun->findText(m_sale.payGubun);
    cbPayGubun->setCurrentIndex(pay < 0 ? 0 : pay);
    // Both number boxes are filtered so that their commas vanish on focus.
    edtOutPay->installEventFilter(this);
    edtCnt->installEventFilter(this);
}

bool TFrmRegistry2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == edtOutPay || watched == edtCnt)) {
        // Only these two line edits reach this branch, so the cast holds. E.g. "1,500" becomes
        // "1500" for editing.
        auto* box = static_cast<QLineEdit*>(watched);
        box->setText(box->text().remove(QLatin1Char(',')));
    }
    return EntryDialog::eventFilter(watched, event);
}

void TFrmRegistry2::btnOkClick()
{
    // Starting from the stored copy keeps no, gono, name and any other field the form does not
    // edit.
    CouponSale c = m_sale;
    c.gdate = dtGDate->dateText();
    c.expireDate = dtExpireDate->dateText();
    c.sangPumName = edtSangPumName->text();
    c.payGubun = cbPayGubun->currentText();
    const auto pay = ParseWon(edtOutPay->text());
    if (!pay) {
        ShowWarning(QStringLiteral("판매금액을 숫자로 정확히 입력하세요."));
        edtOutPay->setFocus();
        return;
    }
    // The count uses the same parser as the amount and must then fit an int within ±2147483647, so
    // 3000000000 is refused.
    const auto cnt = ParseWon(edtCnt->text());
    if (!cnt || *cnt < -2147483647 || *cnt > 2147483647) {
        ShowWarning(QStringLiteral("이용횟수를 숫자로 정확히 입력하세요."));
        edtCnt->setFocus();
        return;
    }
    c.outPay = *pay;
    c.cnt = *cnt;
    try {
        // An InputError is shown as a warning and a DbError as an error. Either keeps the dialog
        // open and leaves savedNo unchanged.
        m_savedNo = CouponService(m_dm.database(), m_clock).save(c);
    } catch (const InputError& e) {
        ShowWarning(e.message());
        return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // accept() runs only after the save, so a caller that sees Accepted can read savedNo.
    accept();
}
