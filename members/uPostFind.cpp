/*
 * Picks one postcode row from a modal, read-only grid with eight columns. The constructor copies
 * the rows into the private data and fills one grid row per entry. Enter on the grid, a
 * double-click and "선택" all go through btnOkClick, which stores the current row index and accepts;
 * "취소" rejects. selectedRow then returns the stored row. FrmPostFind points at the instance from
 * construction until its destruction.
 */
#include "members/uPostFind.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmPostFind* FrmPostFind = nullptr;

// chosen stays -1 until btnOkClick accepts a row, so after a cancel selectedRow returns an empty
// PostcodeRow.
struct TFrmPostFind::Private {
    QList<PostcodeRow> rows;
    int chosen = -1;
};

TFrmPostFind::TFrmPostFind(const QList<PostcodeRow>& rows, QWidget* parent)
    : QDialog(parent)
    , d(new Private)
{
    d->rows = rows;
    setObjectName(QStringLiteral("FrmPostFind"));
    setWindowTitle(QStringLiteral("우편번호 찾기(선택 후 엔터를 누르세요)"));
    setModal(true);

    const QStringList captions { QStringLiteral("우편번호"), QStringLiteral("시도"), QStringLiteral("시군구"),
        QStringLiteral("읍면동"), QStringLiteral("리"), QStringLiteral("도서"), QStringLiteral("번지"),
        QStringLiteral("대량발송처") };
    // The row count comes from rows and the column count from captions. The cells list below must
    // keep the same eight-field order as captions.
    PostGrid = new QTableWidget(int(rows.size()), int(captions.size()), this);
    PostGrid->setObjectName(QStringLiteral("PostGrid"));
    PostGrid->setHorizontalHeaderLabels(captions);
    PostGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PostGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PostGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PostGrid->verticalHeader()->setDefaultSectionSize(PostGrid->fontMetrics().height() + 6);
    PostGrid->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const PostcodeRow& row = rows.at(r);
        const QStringList cells { row.zipcode, row.sido, row.gugun, row.dong, row.ri, row.iland, row.bunji,
            row.abulk };
        for (int c = 0; c < cells.size(); ++c)
            PostGrid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    PostGrid->resizeColumnsToContents();
    PostGrid->horizontalHeader()->setStretchLastSection(true);
    // Enter on the grid is caught in eventFilter and picks the current row.
    PostGrid->installEventFilter(this);
    connect(PostGrid, &QTableWidget::cellDoubleClicked, this, [this] { btnOkClick(); });

    btnOk = new QPushButton(QStringLiteral("선택"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFrmPostFind::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPostFind::btnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PostGrid);
    layout->addLayout(buttons);
    resize(720, 400);

    // With rows, the first cell is made current so that Enter picks the first row at once. With
    // none, currentRow stays -1 and btnOkClick does nothing.
    if (!rows.isEmpty())
        PostGrid->setCurrentCell(0, 0);
    PostGrid->setFocus();
    FrmPostFind = this;
}

TFrmPostFind::~TFrmPostFind()
{
    if (FrmPostFind == this)
        FrmPostFind = nullptr;
    delete d;
}

PostcodeRow TFrmPostFind::selectedRow() const
{
    // The bounds check keeps an unset index from reading outside rows. For example, chosen is -1
    // after a cancel, so a default-constructed row is returned.
    return d->chosen >= 0 && d->chosen < d->rows.size() ? d->rows.at(d->chosen) : PostcodeRow();
}

void TFrmPostFind::btnOkClick()
{
    const int row = PostGrid->currentRow();
    // No current row, as with an empty list, leaves the dialog open and chosen unchanged.
    if (row < 0 || row >= d->rows.size())
        return;
    d->chosen = row;
    accept();
}

void TFrmPostFind::btnCancelClick()
{
    reject();
}

bool TFrmPostFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PostGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Return and keypad Enter pick the row; other keys pass on to the grid for moving.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
