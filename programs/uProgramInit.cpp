/*
 * Shows the four base lists (classification, target, months, weekdays), each as a grid over its
 * own dataset with add, edit and delete buttons. A List value indexes every parallel array: the
 * datasets, grids, buttons and kLists texts. The buttons and the grid's Insert, Enter and Delete
 * keys call the same three handlers. Add and edit get their value through askValue, which checks
 * it in the way that list needs.
 */
#include "programs/uProgramInit.h"

#include "common/prompt.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "programs/baseitems.h"
#include "programs/registration.h"
#include "widgets/dbgrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmProgramInit* FrmProgramInit = nullptr;

namespace {

// Captions, field names and prompt texts of one list. kLists is indexed by List, so its order must
// stay Classification, Target, Months, Weekdays.
struct ListText {
    const char* caption;
    const char* codeField;
    const char* valueField;
    const char* addTitle;
    const char* addPrompt;
    const char* editTitle;
    const char* editPrompt;
    const char* question;
};

const ListText kLists[4] = {
    { "프로그램 분류", "GubunCode", "Gubun", "프로그램 분류", "프로그램명을 입력하세요", "프로그램 분류",
        "프로그램명을 입력하세요", "프로그램이 삭제 됩니다.\r\r 삭제할까요?" },
    { "프로그램 대상", "DaesangCode", "Daesang", "프로그램 대상", "프로그램 대상을 입력하세요",
        "프로그램 대상", "프로그램 대상을 입력하세요", "대상이 삭제 됩니다.\r\r 삭제할까요?" },
    { "프로그램 기간", "TimeCode", "ProgramTime", "프로그램 기간", "프로그램 기간(숫자만)을 입력하세요",
        "프로그램 기간", "프로그램 기간을 입력하세요", "기간이 삭제 됩니다.\r\r 삭제할까요?" },
    { "프로그램 요일", "WeekCode", "Week", "이용 요일", "이용가능한 요일을 입력하세요", "이용 요일",
        "이용가능한 요일을 입력하세요", "요일이 삭제 됩니다.\r\r 삭제할까요?" },
};

// The texts are UTF-8 source literals, so they are decoded as UTF-8.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TFrmProgramInit::TFrmProgramInit(TDm& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmProgramInit"));
    setWindowTitle(QStringLiteral("프로그램 기초 항목"));
    m_sets[Classification] = dm.DbGubun;
    m_sets[Target] = dm.DbDaesang;
    m_sets[Months] = dm.DbProgramTime;
    m_sets[Weekdays] = dm.DbWeek;

    // Suffixes for object names, e.g. gridTime and btnAddTime for Months.
    static const char* const names[4] = { "Gubun", "Daesang", "Time", "Week" };
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        const List list = static_cast<List>(i);
        auto* box = new QGroupBox(u(kLists[i].caption), this);
        auto* grid = new DbGrid(box);
        grid->setObjectName(QStringLiteral("grid%1").arg(QLatin1String(names[i])));
        grid->setDataset(m_sets[i], { u(kLists[i].codeField), u(kLists[i].valueField) });
        m_grids[i] = grid;
        auto button = [&](const QString& caption, const char* prefix) {
            auto* b = new QPushButton(caption, box);
            b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix), QLatin1String(names[i])));
            b->setAutoDefault(false);
            return b;
        };
        m_add[i] = button(QStringLiteral("추가"), "btnAdd");
        m_edit[i] = button(QStringLiteral("수정"), "btnEdit");
        m_delete[i] = button(QStringLiteral("삭제"), "btnDelete");
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_add[i]);
        buttons->addWidget(m_edit[i]);
        buttons->addWidget(m_delete[i]);
        auto* v = new QVBoxLayout(box);
        v->addWidget(grid, 1);
        v->addLayout(buttons);
        // Two boxes per grid row: i = 0 and 1 fill the first row, 2 and 3 the second.
        layout->addWidget(box, i / 2, i % 2);
        // Each lambda captures its own list value, so every connection reaches the handler for its
        // own list.
        connect(m_add[i], &QPushButton::clicked, this, [this, list] { btnAddClick(list); });
        connect(m_edit[i], &QPushButton::clicked, this, [this, list] { btnEditClick(list); });
        connect(m_delete[i], &QPushButton::clicked, this, [this, list] { btnDeleteClick(list); });
        connect(grid, &DbGrid::insertPressed, this, [this, list] { btnAddClick(list); });
        connect(grid, &DbGrid::enterPressed, this, [this, list] { btnEditClick(list); });
        connect(grid, &DbGrid::deletePressed, this, [this, list] { btnDeleteClick(list); });
    }
    resize(640, 520);
}

bool TFrmProgramInit::askValue(List list, bool adding, QString& value)
{
    const ListText& t = kLists[list];
    Dataset* set = m_sets[list];
    // The byte limit is applied only to the classification and target lists, and only when the
    // size is above 0.
    const int size = set->fieldSize(u(t.valueField));
    // A rejected value stays in value, so the box reopens showing what was typed.
    for (;;) {
        bool ok = false;
        value = InputBox(
            adding ? u(t.addTitle) : u(t.editTitle), adding ? u(t.addPrompt) : u(t.editPrompt), value, &ok);
        if (!ok)
            return false;
        QString message;
        if (list == Months) {
            // The stored text is replaced by the parsed number in digits, so a months entry is
            // always a plain number.
            if (const auto months = ParseMonths(value))
                value = QString::number(*months);
            else
                message = MonthsMessage();
        } else if (list == Weekdays) {
            value = value.trimmed();
            message = CheckWeekText(value);
        } else if (size > 0 && Cp949Length(value) > size) {
            message = QStringLiteral("%1바이트(한글 %2자)까지 입력할 수 있습니다.").arg(size).arg(size / 2);
        }
        if (message.isEmpty())
            return true;
        ShowWarning(message);
    }
}

void TFrmProgramInit::btnAddClick(List list)
{
    Dataset* set = m_sets[list];
    const ListText& t = kLists[list];
    try {
        // The next code is fetched before the box opens, so a failure there shows an error without
        // asking. A cancelled box adds no row.
        const QString code = NextBaseCode(m_dm.database(), set->tableName(), u(t.codeField));
        QString value;
        if (!askValue(list, true, value))
            return;
        set->append();
        set->setValue(u(t.codeField), code);
        set->setValue(u(t.valueField), value);
        set->post();
    } catch (const InputError& e) {
        ShowError(e.message());
    } catch (const DbError& e) {
        // A DbError also cancels a half-made row, so the dataset returns to browsing.
        if (set->state() != Dataset::State::Browse)
            set->cancel();
        ShowError(e.message());
    }
    // Focus returns to the list's grid on every path except a cancelled box.
    m_grids[list]->setFocus();
}

void TFrmProgramInit::btnEditClick(List list)
{
    Dataset* set = m_sets[list];
    // Editing does nothing on an empty list.
    if (set->isEmpty())
        return;
    const ListText& t = kLists[list];
    QString value = set->asString(u(t.valueField));
    // The box opens with the current value, and edit() is called only after it is accepted, so a
    // cancelled box leaves the dataset untouched.
    if (!askValue(list, false, value))
        return;
    try {
        set->edit();
        set->setValue(u(t.valueField), value);
        set->post();
    } catch (const DbError& e) {
        if (set->state() != Dataset::State::Browse)
            set->cancel();
        ShowError(e.message());
    }
    m_grids[list]->setFocus();
}

void TFrmProgramInit::btnDeleteClick(List list)
{
    Dataset* set = m_sets[list];
    // Deleting does nothing on an empty list.
    if (set->isEmpty())
        return;
    // The question defaults to No.
    if (!AskYesNoDefaultNo(u(kLists[list].question)))
        return;
    try {
        set->remove();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}

void OpenProgramInit(QWidget* owner)
{
    if (!Dm)
        return;
    TFrmProgramInit window(*Dm, owner);
    // As with the catalog, the global is set only while exec() runs.
    FrmProgramInit = &window;
    window.exec();
    FrmProgramInit = nullptr;
}
