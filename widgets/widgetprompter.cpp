/*
 * Implements the Prompter interface with Qt dialogs parented to whichever window is active.
 * message picks an icon from the message kind, adds custom-captioned buttons with roles, default
 * and Escape buttons for each Buttons layout, then maps the clicked button back to an Answer.
 * inputBox edits the caller's value in place only when accepted, and chooseFile opens either a
 * folder picker or a file picker. InstallWidgetPrompter registers a single function-static
 * instance through setPrompter.
 */
#include "widgets/widgetprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

// "\r\n" must be replaced before lone "\r", otherwise each pair would become two breaks;
// "a\r\nb\rc" becomes "a\nb\nc".
QString PromptDisplayText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

Answer WidgetPrompter::message(MsgKind kind, const QString& text, Buttons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Vigorant"));
    box.setText(PromptDisplayText(text));
    switch (kind) {
    case MsgKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }

    // Remain null for layouts lacking that button; only these two are compared with the clicked
    // button later.
    QPushButton* yes = nullptr;
    QPushButton* ok = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        box.setDefaultButton(ok);
        break;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo: {
        yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("아니오"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        // YesNoDefaultNo differs from YesNo only in which button Enter triggers.
        box.setDefaultButton(buttons == Buttons::YesNo ? yes : no);
        break;
    }
    case Buttons::OkCancel: {
        ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        box.setDefaultButton(ok);
        break;
    }
    case Buttons::Yes:
        yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
        box.setEscapeButton(yes);
        box.setDefaultButton(yes);
        break;
    }
    box.exec();

    // Single-button layouts return a fixed answer however the box closed; for the others, a null
    // or different clicked button yields No or Cancel.
    const auto* clicked = box.clickedButton();
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return clicked && clicked == yes ? Answer::Yes : Answer::No;
    case Buttons::OkCancel:
        return clicked && clicked == ok ? Answer::Ok : Answer::Cancel;
    case Buttons::Yes:
        return Answer::Yes;
    }
    return Answer::Cancel;
}

bool WidgetPrompter::inputBox(const QString& title, const QString& prompt, QString& value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(PromptDisplayText(prompt));
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("확인"));
    dialog.setCancelButtonText(QStringLiteral("취소"));
    // On cancel the caller's value is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString WidgetPrompter::chooseFile(
    FileDialog kind, const QString& title, const QString& dir, const QString& filter)
{
    // The filter only applies to the file picker; both pickers return an empty string when
    // cancelled.
    if (kind == FileDialog::Folder)
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, dir);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, dir, filter);
}

void InstallWidgetPrompter()
{
    // Constructed on the first call and kept until process exit, so the registered pointer stays
    // valid; later calls re-register the same object.
    static WidgetPrompter prompter;
    setPrompter(&prompter);
}
