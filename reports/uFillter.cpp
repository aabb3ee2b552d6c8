/*
 * Range-condition dialog with two line edits for the start and end, whose OK runs a
 * caller-supplied check that decides whether the dialog accepts. Return, Enter and Down move focus
 * from start to end to OK, and Up moves from end back to start, so a range can be entered from the
 * keyboard. Cancel rejects without running the check.
 */
#include "reports/uFillter.h"

#include "common/prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmFillter::TFrmFillter(const QString& caption, const QString& startText,
    std::function<QString(QString, QString)> check, QWidget* parent)
    : QDialog(parent)
    , m_check(std::move(check))
{
    setObjectName(QStringLiteral("FrmFillter"));
    setWindowTitle(QStringLiteral("조건지정 [ ") + caption + QStringLiteral(" ]"));
    edtStart = new QLineEdit(startText, this);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtEnd = new QLineEdit(this);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("시작 조건"), edtStart);
    form->addRow(QStringLiteral("종료 조건"), edtEnd);
    btnOk = new QPushButton(QStringLiteral("적용"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TFrmFillter::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtStart->installEventFilter(this);
    edtEnd->installEventFilter(this);
}

void TFrmFillter::btnOkClick()
{
    // With no check supplied every input is accepted. A non-empty result is shown as a warning and
    // the dialog stays open with both texts kept.
    const QString error = m_check ? m_check(edtStart->text(), edtEnd->text()) : QString();
    if (!error.isEmpty()) {
        ShowWarning(error);
        return;
    }
    accept();
}

bool TFrmFillter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            (watched == edtStart ? static_cast<QWidget*>(edtEnd) : btnOk)->setFocus();
            return true;
        }
        if (key == Qt::Key_Up && watched == edtEnd) {
            edtStart->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
