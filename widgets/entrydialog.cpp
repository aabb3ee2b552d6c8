/*
 * A modal dialog that edits one dataset row through bound boxes. setDataset() puts a browsing,
 * non-empty row into edit state, and bindField() records the box and field pairs. The first show
 * from the program installs Enter, Up and Down navigation and fills the boxes. postAndAccept()
 * writes the boxes into the row and posts it. Every end other than Accepted, whether by done() or
 * by destruction, cancels a pending edit or insert. Field limits are applied again both on
 * setDataset() and on bindField(), so bindings may come before or after the dataset.
 */
#include "widgets/entrydialog.h"

#include "common/prompt.h"
#include "data/dataset.h"
#include "widgets/dateedit.h"
#include "widgets/fieldlimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

EntryDialog::EntryDialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
}

EntryDialog::~EntryDialog()
{
    // Destroyed while open (or never run): the change was not confirmed.
    if (result() != QDialog::Accepted)
        cancelPending();
}

void EntryDialog::setDataset(Dataset* dataset)
{
    m_dataset = dataset;
    // An empty dataset is not edited. If edit() fails, the error is shown and postAndAccept()
    // tries edit() again.
    applyFieldLimits();
    if (m_dataset && m_dataset->isActive() && m_dataset->state() == Dataset::State::Browse
        && !m_dataset->isEmpty()) {
        try {
            m_dataset->edit();
        } catch (const DbError& e) {
            ShowError(e.message());
        }
    }
}

void EntryDialog::bindField(QWidget* editor, const QString& field)
{
    m_bindings.append({ editor, field });
    applyFieldLimits();
}

void EntryDialog::applyFieldLimits()
{
    if (!m_dataset)
        return;
    // Each call limits every binding again; LimitBoxToBytes() replaces an earlier limit instead of
    // adding another.
    for (const Binding& b : std::as_const(m_bindings))
        if (b.editor)
            LimitBoxToField(b.editor, m_dataset->fieldDef(b.field));
}

void EntryDialog::loadFields()
{
    if (!m_dataset)
        return;
    for (const Binding& b : std::as_const(m_bindings)) {
        QWidget* w = b.editor;
        if (!w)
            continue;
        const QString text = m_dataset->asString(b.field);
        // Stored values are shown as stored, past the limit of new input.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            SetBoxText(e, text);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // An editable list keeps the stored text even when it is not among its items. A list
            // that cannot be edited gets index -1 for a text it does not hold, and writeFields()
            // then leaves that field as stored.
            const int i = c->findText(text);
            if (c->isEditable())
                SetBoxText(c, text);
            if (i >= 0 || !c->isEditable())
                c->setCurrentIndex(i);
        } else if (auto* d = qobject_cast<DateEdit*>(w)) {
            d->setDateText(text);
        } else if (auto* qd = qobject_cast<QDateEdit*>(w)) {
            // A QDateEdit cannot be empty, so an empty or malformed stored date leaves the date it
            // already shows.
            const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (date.isValid())
                qd->setDate(date);
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            s->setValue(m_dataset->asInteger(b.field));
        } else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) {
            ds->setValue(m_dataset->asFloat(b.field));
        } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            cb->setChecked(m_dataset->asBoolean(b.field));
        } else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) {
            pt->setPlainText(text);
        }
    }
}

void EntryDialog::writeFields()
{
    if (!m_dataset)
        return;
    for (const Binding& b : std::as_const(m_bindings)) {
        QWidget* w = b.editor;
        // A disabled box is skipped, so its field keeps its stored value.
        if (!w || !w->isEnabled())
            continue;
        QVariant v;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            v = e->text();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (!c->isEditable() && c->currentIndex() < 0)
                continue; // nothing chosen: keep the stored value
            v = c->currentText();
        } else if (auto* d = qobject_cast<DateEdit*>(w)) {
            v = d->dateText();
        } else if (auto* qd = qobject_cast<QDateEdit*>(w)) {
            // A QDateEdit always writes a full date.
            v = qd->date().toString(QStringLiteral("yyyy-MM-dd"));
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            v = s->value();
        } else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) {
            v = ds->value();
        } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            v = cb->isChecked();
        } else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) {
            v = pt->toPlainText();
        } else {
            continue;
        }
        m_dataset->setValue(b.field, v);
    }
}

bool EntryDialog::postAndAccept()
{
    if (m_dataset) {
        try {
            // The row may still be browsing when edit() failed in setDataset() or after a conflict
            // was reloaded.
            if (m_dataset->state() == Dataset::State::Browse && !m_dataset->isEmpty())
                m_dataset->edit();
            writeFields();
            // A null dataset skips writing and posting, and the dialog just accepts.
            m_dataset->post();
        } catch (const DbError& e) {
            ShowError(e.message());
            if (e.kind() == DbError::Kind::Conflict)
                reloadAfterConflict();
            return false;
        }
    }
    accept();
    return true;
}

void EntryDialog::reloadAfterConflict()
{
    // Acts only when the failed post left a non-empty row browsing. The boxes are then filled from
    // the row as read again, which replaces what the user typed.
    if (!m_dataset || !m_dataset->isActive() || m_dataset->state() != Dataset::State::Browse
        || m_dataset->isEmpty())
        return;
    try {
        m_dataset->edit();
        loadFields();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
}

void EntryDialog::done(int result)
{
    // Cancelling comes before QDialog::done(), so Esc, Cancel and closing the window all drop the
    // pending change. Once the dialog is accepted, its result keeps the destructor from
    // cancelling.
    if (result != QDialog::Accepted)
        cancelPending();
    QDialog::done(result);
}

void EntryDialog::cancelPending()
{
    if (!m_dataset)
        return;
    const Dataset::State s = m_dataset->state();
    if (s == Dataset::State::Edit || s == Dataset::State::Insert)
        m_dataset->cancel();
}

void EntryDialog::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, as when a minimized dialog is restored.
    // Loading only on the first show from the program keeps a later show from overwriting what was
    // typed, and it runs after the subclass has created its boxes.
    if (m_firstShow && !event->spontaneous()) {
        m_firstShow = false;
        installNavigation();
        loadFields();
    }
    QDialog::showEvent(event);
}

void EntryDialog::addNavigation(QWidget* box)
{
    // The set keeps a box from getting the filter twice.
    if (!box || m_navigable.contains(box))
        return;
    m_navigable.insert(box);
    box->installEventFilter(this);
    // Editable combo boxes and spin boxes type into an inner line edit.
    if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
        addNavigation(c->lineEdit());
    // Covers QDateEdit and DateEdit as well, since both are spin boxes.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(box))
        for (QLineEdit* inner : s->findChildren<QLineEdit*>())
            addNavigation(inner);
}

void EntryDialog::installNavigation()
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children) {
        // A QPlainTextEdit is not included, so Enter in one still breaks a line.
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w))
            addNavigation(w);
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && !qobject_cast<QComboBox*>(e->parentWidget())
                 && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            addNavigation(w);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->installEventFilter(this);
    }
}

bool EntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a focused button presses it, as Space does: the dialogs keep
    // their buttons from being a default button so that Enter moves between boxes.
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (button && (k == Qt::Key_Return || k == Qt::Key_Enter) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && m_navigable.contains(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        // The key is consumed, so a spin box does not also step its value on Up or Down and a list
        // does not change its item.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            focusNextPrevChild(true);
            return true;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
