/*
 * Implements the catalog window. The constructor builds the grid and buttons, routes both the
 * buttons and the grid's Insert, Enter and Delete signals to the same click handlers, binds the
 * dataset and attaches a DeskRefresh. The handlers skip editing and deleting on an empty or
 * missing dataset and hand the focus back to the grid. addRow, editRow and deleteRow are virtual
 * steps; runEntryDialog wraps a subclass's entry dialog and cancels any edit it leaves pending.
 * NextCode asks the table for the next numeric code.
 */
#include "widgets/catalogwindow.h"

#include "common/prompt.h"
#include "data/dataset.h"
#include "widgets/dbgrid.h"
#include "widgets/deskrefresh.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CatalogWindow::CatalogWindow(Dataset* dataset, const QStringList& fields, QWidget* parent)
    : QDialog(parent)
    , m_dataset(dataset)
{
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("dbGrid"));
    // dbGrid is a public alias of m_grid, the same widget.
    dbGrid = m_grid;

    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button(QStringLiteral("추가"), "btnAdd");
    btnEdit = button(QStringLiteral("수정"), "btnEdit");
    btnDelete = button(QStringLiteral("삭제"), "btnDelete");
    btnClose = button(QStringLiteral("닫기"), "btnClose");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &CatalogWindow::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &CatalogWindow::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &CatalogWindow::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &CatalogWindow::btnCloseClick);
    connect(m_grid, &DbGrid::insertPressed, this, &CatalogWindow::btnAddClick);
    connect(m_grid, &DbGrid::enterPressed, this, &CatalogWindow::btnEditClick);
    connect(m_grid, &DbGrid::deletePressed, this, &CatalogWindow::btnDeleteClick);

    // Without a dataset the grid stays unbound, and the handlers return early on their null
    // checks.
    if (m_dataset)
        m_grid->setDataset(m_dataset, fields);
    new DeskRefresh(this, { m_dataset });
    m_grid->setFocus();
    resize(420, 360);
}

CatalogWindow::~CatalogWindow() = default;

void CatalogWindow::setAddCaption(const QString& caption)
{
    btnAdd->setText(caption);
}

void CatalogWindow::setDeleteQuestion(const QString& question)
{
    m_deleteQuestion = question;
}

void CatalogWindow::btnAddClick()
{
    // Adding is not guarded by emptiness, so the first row can be added to an empty table.
    addRow();
    m_grid->setFocus();
}

void CatalogWindow::btnEditClick()
{
    if (!m_dataset || m_dataset->isEmpty())
        return;
    editRow();
    m_grid->setFocus();
}

void CatalogWindow::btnDeleteClick()
{
    if (!m_dataset || m_dataset->isEmpty())
        return;
    deleteRow();
    m_grid->setFocus();
}

void CatalogWindow::btnCloseClick()
{
    reject();
}

// With no entry dialog, runEntryDialog cancels the append that addRow made, so nothing is added.
QDialog* CatalogWindow::createEntryDialog(bool)
{
    return nullptr;
}

bool CatalogWindow::runEntryDialog(bool adding)
{
    QDialog* dialog = createEntryDialog(adding);
    // No dialog: a pending append or edit is cancelled and false is returned.
    if (!dialog) {
        if (m_dataset && m_dataset->state() != Dataset::State::Browse)
            m_dataset->cancel();
        return false;
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog is owned here and freed right after its modal run.
    delete dialog;
    // Whatever the dialog did, no change stays pending behind the grid.
    if (m_dataset && m_dataset->state() != Dataset::State::Browse)
        m_dataset->cancel();
    return accepted;
}

void CatalogWindow::addRow()
{
    if (!m_dataset)
        return;
    // Append and prepareNewRow share one try: a failure in either cancels the insert, shows the
    // error and skips the dialog.
    try {
        m_dataset->append();
        prepareNewRow();
    } catch (const DbError& e) {
        if (m_dataset->state() != Dataset::State::Browse)
            m_dataset->cancel();
        ShowError(e.message());
        return;
    }
    runEntryDialog(true);
}

void CatalogWindow::editRow()
{
    runEntryDialog(false);
}

void CatalogWindow::deleteRow()
{
    if (!m_dataset)
        return;
    // With no question set, the row is removed without asking.
    if (!m_deleteQuestion.isEmpty() && !AskYesNoDefaultNo(m_deleteQuestion))
        return;
    try {
        m_dataset->remove();
    } catch (const DbError& e) {
        // A failed remove shows the error; the row stays.
        ShowError(e.message());
    }
}

QString NextCode(Dataset& dataset, const QString& codeField)
{
    // CAST to INTEGER compares codes as numbers, so "0010" ranks above "0009". MAX is taken over
    // the whole table and is NULL when the table is empty, which counts as 0. Both identifiers are
    // quoted with Database::quote.
    const QVariant highest = dataset.database().scalar(
        QStringLiteral("SELECT MAX(CAST(%1 AS INTEGER)) FROM %2")
            .arg(Database::quote(codeField), Database::quote(dataset.tableName())));
    const qlonglong next = (highest.isNull() ? 0 : highest.toLongLong()) + 1;
    // Padded to four digits at least: a highest code of 42 gives "0043", 12345 gives "12346", and
    // an empty table gives "0001".
    return QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}
