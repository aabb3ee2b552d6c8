#pragma once
// The catalog window: a read-only grid over one table with the buttons
// "추가" (or "신규"), "수정", "삭제" and "닫기". In the grid Insert adds, Enter
// (and a double-click) edits, Delete deletes and Esc closes. Editing and
// deleting do nothing while the table is empty.
//
// Adding appends a row (prepareNewRow() fills it, e.g. with NextCode) and runs
// the entry dialog of createEntryDialog(); editing runs it on the current
// row. The default delete asks the question set by setDeleteQuestion() with
// "아니오" as the default button and removes the row on Yes. Windows with their own rules override addRow(),
// editRow() and deleteRow().

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class Dataset;
class DbGrid;
class QPushButton;

class CatalogWindow : public QDialog {
    Q_OBJECT
public:
    CatalogWindow(Dataset* dataset, const QStringList& fields = {}, QWidget* parent = nullptr);
    ~CatalogWindow() override;

    Dataset* dataset() const { return m_dataset; }
    DbGrid* grid() const { return m_grid; }

    void setAddCaption(const QString& caption); // "추가" (default) or "신규"
    void setDeleteQuestion(const QString& question);
    QString deleteQuestion() const { return m_deleteQuestion; }

    DbGrid* dbGrid = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

    // The buttons and their keys.
    void btnAddClick();
    void btnEditClick(); // only when the table has rows
    void btnDeleteClick(); // only when the table has rows
    void btnCloseClick();

protected:
    virtual void addRow();
    virtual void editRow();
    virtual void deleteRow();
    // Fills a freshly appended row (called in insert state).
    virtual void prepareNewRow() { }
    // The entry dialog bound to the current row; null when the window has none.
    // The caller runs it modally and deletes it.
    virtual QDialog* createEntryDialog(bool adding);

    // Runs the entry dialog modally and frees it; true when it was accepted.
    bool runEntryDialog(bool adding);

private:
    Dataset* m_dataset = nullptr;
    DbGrid* m_grid = nullptr;
    QString m_deleteQuestion;
};

// The next four-digit code of a catalog: the highest numeric value of
// `codeField` in the whole table plus one, as at least four digits ("0001"
// for an empty table).
QString NextCode(Dataset& dataset, const QString& codeField);
