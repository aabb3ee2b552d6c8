/*
 * Shows the program catalog over DbProgram in a modal window that lists six of its columns. A new
 * row gets the next ProgramCode and a Pay of 0. Adding and editing go through TFrmProgramInPut.
 * Deletion asks first, with No as the default answer.
 */
#include "programs/uProgram.h"

#include "common/prompt.h"
#include "data/dm.h"
#include "programs/uProgramInPut.h"

TFrmProgram* FrmProgram = nullptr;

TFrmProgram::TFrmProgram(TDm& dm, QWidget* parent)
    : CatalogWindow(dm.DbProgram,
        { QStringLiteral("ProgramName"), QStringLiteral("Pay"), QStringLiteral("Daesang"),
            QStringLiteral("Gubun"), QStringLiteral("Week"), QStringLiteral("ProgramTime") },
        parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmProgram"));
    setWindowTitle(QStringLiteral("프로그램  구성"));
    setDeleteQuestion(QStringLiteral("선태된 프로그램이 삭제 됩니다.\r\r 삭제할까요?"));
    resize(640, 420);
}

void TFrmProgram::prepareNewRow()
{
    dataset()->setValue(QStringLiteral("ProgramCode"), NextCode(*dataset(), QStringLiteral("ProgramCode")));
    dataset()->setValue(QStringLiteral("Pay"), 0);
}

QDialog* TFrmProgram::createEntryDialog(bool)
{
    return new TFrmProgramInPut(m_dm, this);
}

void TFrmProgram::deleteRow()
{
    if (!AskYesNoDefaultNo(deleteQuestion()))
        return;
    try {
        dataset()->remove();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}

void OpenProgramCatalog(QWidget* owner)
{
    // Does nothing when no data module exists.
    if (!Dm)
        return;
    TFrmProgram window(*Dm, owner);
    // The global points at the window on the stack only while exec() runs, and is reset right
    // after it returns.
    FrmProgram = &window;
    window.exec();
    FrmProgram = nullptr;
}
