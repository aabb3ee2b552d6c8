#pragma once
// Base of the small modal entry dialogs bound to one row of a table.
//
// - Enter moves to the next control, Up to the previous and Down to the next,
//   in every box (line edits, combo boxes, date and number boxes, check boxes);
//   on a button Enter still presses it.
// - The bound row is put into edit state when it is browsing (a row the
//   opener appended stays in insert state), and a pending change is cancelled
//   when the dialog closes without OK.
// - Boxes bound with bindField() are filled from the row when the dialog is
//   shown and written back by writeFields(); postAndAccept() writes, posts and
//   closes.
// - A bound line edit or editable list takes no more than its field stores
//   (CP949 bytes; phone and fax fields digits and "-" only), for typing and
//   pasting alike: see widgets/fieldlimit.h.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "data/dataset.h"

class EntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit EntryDialog(QWidget* parent = nullptr);
    ~EntryDialog() override;

    // The row being edited (the dataset's current row, or its pending insert).
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }

    // Binds a box to a field: QLineEdit, QComboBox (its text), DateEdit or
    // QDateEdit ("YYYY-MM-DD"), QSpinBox, QDoubleSpinBox, QCheckBox, QPlainTextEdit.
    void bindField(QWidget* editor, const QString& field);
    // Fills the bound boxes from the row.
    void loadFields();
    // Writes the enabled bound boxes into the row (which must be in edit or
    // insert state).
    void writeFields();
    // writeFields(), post and accept(). A database error is shown as an error
    // message and the dialog stays open with the change pending; returns false.
    bool postAndAccept();
    // After a post that another desk's change of the row refused: the boxes
    // show the row as read again and the row is in edit state again, so that
    // the next OK cannot write back what the other desk changed.
    void reloadAfterConflict();

    // Makes a box take part in Enter/Up/Down navigation (boxes created before
    // the dialog is first shown take part automatically).
    void addNavigation(QWidget* box);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFieldLimits();
    void cancelPending();
    void installNavigation();

    struct Binding {
        QPointer<QWidget> editor;
        QString field;
    };
    QPointer<Dataset> m_dataset;
    QList<Binding> m_bindings;
    QSet<QObject*> m_navigable;
    bool m_firstShow = true;
};
