/*
 * Caps a line edit at a CP949 byte count: setMaxLength bounds the characters, and a textChanged
 * handler cuts text whose encoded length still runs over.
 */
#include "programs/bytelimit.h"

#include "common/textutil.h"

#include <QLineEdit>

void LimitBytes(QLineEdit* box, int maxBytes)
{
    if (maxBytes <= 0)
        return;
    box->setMaxLength(maxBytes);
    QObject::connect(box, &QLineEdit::textChanged, box, [box, maxBytes](const QString& text) {
        if (Cp949Length(text) <= maxBytes)
            return;
        const int cursor = box->cursorPosition();
        box->setText(Cp949Truncate(text, maxBytes));
        box->setCursorPosition(qMin(cursor, int(box->text().size())));
    });
}
