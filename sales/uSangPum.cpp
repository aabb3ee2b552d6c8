/*
 * Implements the product catalog window, a CatalogWindow over DbSangMast showing SangCode,
 * SangPumName and Pay. TFrmSangpumInput is the entry dialog for both adding and editing.
 * prepareNewRow seeds a new row with the next code and a price of 0. The "검색" button and Space in
 * the grid both run btnFindClick, which moves to the product nearest a typed name through the
 * ISangPumName index. OpenSangPum shows the window modally, and FrmSangPum points at it only while
 * exec runs.
 */
#include "sales/uSangPum.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "sales/uSangpumInput.h"
#include "widgets/dbgrid.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

TFrmSangPum* FrmSangPum = nullptr;

TFrmSangPum::TFrmSangPum(TDm& dm, QWidget* parent)
    : CatalogWindow(dm.DbSangMast,
        { QStringLiteral("SangCode"), QStringLiteral("SangPumName"), QStringLiteral("Pay") }, parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSangPum"));
    setWindowTitle(QStringLiteral("상품등록"));
    setDeleteQuestion(QStringLiteral("상품을 삭제하시겠습니까?"));
    btnFind = new QPushButton(QStringLiteral("검색"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setAutoDefault(false);
    // The buttons sit in the window's last row; "검색" goes before "닫기".
    if (auto* rows = qobject_cast<QBoxLayout*>(layout()))
        if (auto* buttons = qobject_cast<QBoxLayout*>(rows->itemAt(rows->count() - 1)->layout()))
            buttons->insertWidget(buttons->indexOf(btnClose), btnFind);
    connect(btnFind, &QPushButton::clicked, this, &TFrmSangPum::btnFindClick);
    // Grid key presses reach eventFilter below, which is how Space runs the search.
    grid()->installEventFilter(this);
    resize(480, 420);
}

void TFrmSangPum::prepareNewRow()
{
    // The code comes from NextCode over the dataset's SangCode values.
    dataset()->setValue(QStringLiteral("SangCode"), NextCode(*dataset(), QStringLiteral("SangCode")));
    dataset()->setValue(QStringLiteral("Pay"), 0);
}

QDialog* TFrmSangPum::createEntryDialog(bool)
{
    // The adding flag is ignored; one dialog serves both cases.
    return new TFrmSangpumInput(m_dm, this);
}

bool TFrmSangPum::eventFilter(QObject* watched, QEvent* event)
{
    // Space on the grid is consumed (true) after searching; every other event goes to the base
    // filter.
    if (watched == grid() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        btnFindClick();
        return true;
    }
    return CatalogWindow::eventFilter(watched, event);
}

void TFrmSangPum::btnFindClick()
{
    bool ok = false;
    const QString name
        = InputBox(QStringLiteral("상품찾기"), QStringLiteral("상품명을 입력하세요"), QString(), &ok);
    // Cancelling or an empty name leaves the index and position unchanged; focus returns to the
    // grid either way.
    if (ok && !name.isEmpty()) {
        dataset()->setIndexName(QStringLiteral("ISangPumName"));
        // The key list holds just the name, matched against the ISangPumName index chosen above.
        dataset()->findNearest({ name });
    }
    grid()->setFocus();
}

void OpenSangPum(QWidget* owner)
{
    // Without Dm nothing opens.
    if (!Dm)
        return;
    // The window lives on the stack, and FrmSangPum is reset after exec returns, so it never
    // outlives the window.
    TFrmSangPum window(*Dm, owner);
    FrmSangPum = &window;
    window.exec();
    FrmSangPum = nullptr;
}
