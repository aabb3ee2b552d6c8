/*
 * A modal member search: five radio buttons pick the field, the box holds the text, and the result
 * is a separate cursor over the GoMast table shown in the grid. The member-number criterion skips
 * the grid and looks the number up directly through Dm; every other criterion fills the result for
 * the user to pick a row. Choosing a row sets Dm->DbGomast on that member and accepts the dialog,
 * so the caller reads the chosen member from that table's current row. done() closes the result
 * and saves the criterion, which the next instance restores.
 */
#include "members/uGoFind.h"

#include "common/appconfig.h"
#include "common/prompt.h"
#include "data/datasetmodel.h"
#include "data/dm.h"
#include "data/schema.h"
#include "members/memberservice.h"
#include "widgets/dbgrid.h"
#include "widgets/fieldlimit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// Set at the end of the constructor; the destructor clears it only while it still points at this
// instance.
TFrmGoFind* FrmGoFind = nullptr;

namespace {

// The button id of "고객번호", the fifth caption; this criterion never fills the result grid.
constexpr int NumberCriterion = 4;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TFrmGoFind::TFrmGoFind(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGoFind"));
    setWindowTitle(QStringLiteral("고객찾기"));
    setModal(true);

    rgFind = new QGroupBox(QStringLiteral("찾는 조건"), this);
    rgFind->setObjectName(QStringLiteral("rgFind"));
    FindGroup = new QButtonGroup(this);
    auto* criteria = new QHBoxLayout(rgFind);
    const QStringList captions { QStringLiteral("자택전화"), QStringLiteral("이동전화"),
        QStringLiteral("성명"), QStringLiteral("영문이름"), QStringLiteral("고객번호") };
    // Button ids equal caption positions 0 to 4, so criterion() and MemberSearchField(c) depend on
    // this caption order.
    for (int i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions.at(i), rgFind);
        rb->setObjectName(QStringLiteral("rbFind%1").arg(i));
        FindGroup->addButton(rb, i);
        criteria->addWidget(rb);
    }

    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    btnFind = new QPushButton(QStringLiteral("검색"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnSelect = new QPushButton(QStringLiteral("선택"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClose = new QPushButton(QStringLiteral("닫기"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With no auto-default button, Enter is not taken by a button; the event filter decides
    // whether it searches or selects.
    for (QPushButton* b : { btnFind, btnSelect, btnClose })
        b->setAutoDefault(false);

    // The result is a second cursor over the member table: rows are read as
    // the grid shows them, however many members match.
    FindSet = new Dataset(Dm->database(), QStringLiteral("GoMast"), this);
    FindSet->setObjectName(QStringLiteral("FindSet"));
    QStringList fields, titles;
    for (const auto& c : MemberSearchColumns()) {
        fields << c.field;
        titles << c.caption;
    }
    FindGrid = new DbGrid(this);
    FindGrid->setObjectName(QStringLiteral("FindGrid"));
    FindGrid->setDataset(FindSet, fields);
    FindModel = FindGrid->datasetModel();
    FindModel->setColumns(fields, titles);
    FindGrid->verticalHeader()->hide();

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(edtFind, 1);
    searchRow->addWidget(btnFind);
    searchRow->addWidget(btnSelect);
    searchRow->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgFind);
    layout->addLayout(searchRow);
    layout->addWidget(FindGrid, 1);

    edtFind->installEventFilter(this);
    FindGrid->installEventFilter(this);
    connect(FindGroup, &QButtonGroup::idClicked, this, [this] {
        limitFindBox();
        edtFind->setFocus();
    });
    connect(btnFind, &QPushButton::clicked, this, &TFrmGoFind::btnFindClick);
    connect(btnSelect, &QPushButton::clicked, this, &TFrmGoFind::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmGoFind::btnCloseClick);
    connect(FindGrid, &QTableView::doubleClicked, this, [this] { btnSelectClick(); });
    // Widths are set again after every model reset, so they hold across searches.
    connect(FindModel, &QAbstractItemModel::modelReset, this, &TFrmGoFind::applyColumnWidths);

    // Restores the criterion that done() saved last time; setCriterion also sets the box's length
    // limit.
    setCriterion(ReadLastSearchCriterion());
    applyColumnWidths();
    resize(640, 420);
    edtFind->setFocus();
    FrmGoFind = this;
}

TFrmGoFind::~TFrmGoFind()
{
    if (FrmGoFind == this)
        FrmGoFind = nullptr;
}

int TFrmGoFind::criterion() const
{
    // checkedId() is -1 when no button is checked, and that case counts as criterion 0.
    const int id = FindGroup->checkedId();
    return id < 0 ? 0 : id;
}

void TFrmGoFind::setCriterion(int index)
{
    // A saved value outside 0..4, such as 7 or -1, falls back to button 0.
    if (QAbstractButton* b = FindGroup->button(index < 0 || index > NumberCriterion ? 0 : index))
        b->setChecked(true);
    limitFindBox();
}

void TFrmGoFind::limitFindBox()
{
    // The box takes no more than the searched field holds: a longer text
    // could match nothing, and the engine refuses overlong patterns.
    const QString field = criterion() == NumberCriterion
        ? QStringLiteral("Gono")
        : MemberSearchFieldName(MemberSearchField(criterion()));
    const TableDef* def = Schema::table(QStringLiteral("GoMast"));
    const FieldDef* f = def ? def->field(field) : nullptr;
    // If the table or the field is not in the schema, the limit passed is 0.
    LimitBoxToBytes(edtFind, f ? f->size : 0);
}

void TFrmGoFind::applyColumnWidths()
{
    const int charWidth = FindGrid->fontMetrics().averageCharWidth();
    const auto& columns = MemberSearchColumns();
    for (int c = 0; c < columns.size() && c < FindModel->columnCount(); ++c)
        FindGrid->setColumnWidth(c, columns.at(c).widthChars * charWidth + 12);
}

void TFrmGoFind::btnFindClick()
{
    const QString text = CleanSearchText(edtFind->text());
    // The cleaned text is written back, so the box shows exactly what was searched.
    edtFind->setText(text);
    if (text.isEmpty() || !Dm)
        return;
    try {
        const int c = criterion();
        if (c == NumberCriterion) {
            if (const QString error = MemberNumberError(text); !error.isEmpty()) {
                ShowWarning(error);
                return;
            }
            // A found number already positions the member through Dm, so the dialog closes with no
            // grid selection.
            switch (LocateMemberByNumber(*Dm, text)) {
            case MemberLookup::Found:
                FindSet->close();
                accept();
                break;
            case MemberLookup::NotFound:
                ShowWarning(QStringLiteral("해당 회원번호가 없습니다."));
                break;
            case MemberLookup::InvalidNumber:
                ShowWarning(QStringLiteral("고객번호를 잘못 입력하였습니다."));
                break;
            }
            return;
        }
        SearchMembers(*FindSet, MemberSearchField(c), text);
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // Making the first row current and focusing the grid lets a following Enter select it.
    if (!FindSet->isEmpty()) {
        FindSet->first();
        FindGrid->setFocus();
        FindGrid->setCurrentIndex(FindModel->index(0, 0));
    }
}

void TFrmGoFind::btnSelectClick()
{
    // Nothing happens until a search has produced at least one row.
    if (!Dm || !FindSet->isActive() || FindSet->isEmpty())
        return;
    // The grid's current line is the result's current row.
    const QString gono = FindSet->asString(QStringLiteral("Gono"));
    try {
        // The index is chosen before findKey so that the key is matched against Gono; if no row
        // matches, the dialog stays open with no message.
        Dm->DbGomast->setIndexName(QStringLiteral("IGono"));
        if (!Dm->DbGomast->findKey({ gono }))
            return;
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    FindSet->close();
    accept();
}

void TFrmGoFind::btnCloseClick()
{
    reject();
}

void TFrmGoFind::done(int result)
{
    if (FindSet->isActive())
        FindSet->close();
    // Saved on every close, accepted or rejected, for the constructor of the next instance.
    WriteLastSearchCriterion(criterion());
    QDialog::done(result);
}

bool TFrmGoFind::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the box and the grid are handled; Escape rejects from either.
    if (event->type() == QEvent::KeyPress && (watched == edtFind || watched == FindGrid)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (isEnter(key)) {
            if (watched == edtFind) {
                btnFindClick();
                // The box is cleared after every Enter search, whether or not anything was found.
                edtFind->clear();
            } else {
                btnSelectClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
