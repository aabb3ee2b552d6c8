/*
 * Lists DbUserList by name and level and applies rights rules to add, edit and delete. Only
 * full-rights users may add or delete. Other users may edit only their own row, with the level
 * locked. The master row can be neither renamed nor deleted. Entries open in a modal TFrmUserInput
 * on the dataset's current row.
 */
#include "app/users/uUserList.h"

#include "app/users/uUserInput.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"

TFrmUserList* FrmUserList = nullptr;

namespace {

const QString MasterName = QStringLiteral("마스터");
const QString FullLevel = QStringLiteral("제한없음");

const QString NoRightsAdmin
    = QStringLiteral("사용할 권한이 없습니다.\r\r기능제한이 없는 관리자만 허용되는 기능입니다.");
const QString NoRightsOwn = QStringLiteral("사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다.");
const QString MasterUndeletable = QStringLiteral("마스터 관리자는  삭제 할 수 없습니다.");
const QString DeleteQuestion = QStringLiteral("선택된 관리자가 삭제됩니다.\r\r관리자를 삭제할까요?");

bool hasFullRights()
{
    // An exact string match against the full-rights level.
    return App::CurrentLevel == FullLevel;
}

} // namespace

TFrmUserList::TFrmUserList(QWidget* parent)
    : CatalogWindow(
        Dm ? Dm->DbUserList : nullptr, { QStringLiteral("dName"), QStringLiteral("Level") }, parent)
{
    setObjectName(QStringLiteral("FrmUserList"));
    setWindowTitle(QStringLiteral("관리자"));
    setDeleteQuestion(DeleteQuestion);
    FrmUserList = this;
}

TFrmUserList::~TFrmUserList()
{
    if (FrmUserList == this)
        FrmUserList = nullptr;
}

void TFrmUserList::openEntry(bool nameEnabled, bool levelEnabled)
{
    // The dialog works on the row the dataset is on at this moment, and it is deleted as soon as
    // exec returns.
    auto* dialog = new TFrmUserInput(this);
    dialog->setNameEnabled(nameEnabled);
    dialog->setLevelEnabled(levelEnabled);
    dialog->exec();
    delete dialog;
}

void TFrmUserList::addRow()
{
    if (!hasFullRights()) {
        ShowWarning(NoRightsAdmin);
        return;
    }
    Dataset* users = dataset();
    try {
        users->append();
        // New rows default to the restricted level before the dialog opens. On failure the pending
        // append is cancelled.
        users->setValue(QStringLiteral("Level"), QStringLiteral("기능제한"));
    } catch (const DbError& e) {
        if (users->state() != Dataset::State::Browse)
            users->cancel();
        ShowError(e.message());
        return;
    }
    openEntry(true, true);
}

void TFrmUserList::editRow()
{
    Dataset* users = dataset();
    const QString name = users->asString(QStringLiteral("dName"));
    if (!hasFullRights()) {
        // The signed-in name is kept as typed at login, where letter case does not count.
        if (name.compare(App::CurrentUser, Qt::CaseInsensitive) != 0) {
            ShowWarning(NoRightsOwn);
            return;
        }
        openEntry(true, false);
        return;
    }
    // Even a full-rights user edits the master row with the name and level locked.
    if (name == MasterName)
        openEntry(false, false);
    else
        openEntry(true, true);
}

void TFrmUserList::deleteRow()
{
    Dataset* users = dataset();
    // The master check comes first, so every user who tries to delete the master row gets this
    // error rather than the rights warning.
    if (users->asString(QStringLiteral("dName")) == MasterName) {
        ShowError(MasterUndeletable);
        return;
    }
    if (!hasFullRights()) {
        ShowWarning(NoRightsAdmin);
        return;
    }
    CatalogWindow::deleteRow();
}
