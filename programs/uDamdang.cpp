/*
 * Trainer list window: a CatalogWindow over dm.DbDamdang showing the trainer columns, which
 * numbers a new row with the next DamdangNo, edits rows in TFrmDamdangInput and removes a row only
 * after a yes to a question whose default is no.
 */
#include "programs/uDamdang.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "programs/uDamdangInput.h"

TFrmDamdang* FrmDamdang = nullptr;

TFrmDamdang::TFrmDamdang(TDm& dm, QWidget* parent)
    : CatalogWindow(dm.DbDamdang,
        { QStringLiteral("DamdangNo"), QStringLiteral("DamdangName"), QStringLiteral("Tel1"),
            QStringLiteral("Tel2"), QStringLiteral("Tel3"), QStringLiteral("Juno"),
            QStringLiteral("BirthDay"), QStringLiteral("Em"), QStringLiteral("yBirthDay"),
            QStringLiteral("Post1"), QStringLiteral("Juso1"), QStringLiteral("Juso2"),
            QStringLiteral("Pay") },
        parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmDamdang"));
    setWindowTitle(QStringLiteral("트레이너"));
    setAddCaption(QStringLiteral("신규"));
    setDeleteQuestion(QStringLiteral("선택된 트레이너를 삭제하시겠습니까?"));
    resize(760, 420);
}

void TFrmDamdang::prepareNewRow()
{
    dataset()->setValue(QStringLiteral("DamdangNo"), NextCode(*dataset(), QStringLiteral("DamdangNo")));
}

QDialog* TFrmDamdang::createEntryDialog(bool)
{
    return new TFrmDamdangInput(m_dm, this);
}

void TFrmDamdang::deleteRow()
{
    if (!AskYesNoDefaultNo(deleteQuestion()))
        return;
    try {
        dataset()->remove();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}

void OpenTrainers(QWidget* owner)
{
    if (!Dm)
        return;
    // FrmDamdang points at this stack window only while exec runs and is reset afterwards; nothing
    // opens while Dm is null.
    TFrmDamdang window(*Dm, owner);
    FrmDamdang = &window;
    window.exec();
    FrmDamdang = nullptr;
}
