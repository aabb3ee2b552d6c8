/*
 * Keeps typed and pasted text in a line edit within a field's CP949 byte size, and to digits and
 * "-" for phone fields. It does this with a validator that compares each new text with the text
 * before the change and trims only the inserted part. m_accepted follows every textChanged, so it
 * is the baseline for the next validate(). SetBoxText() takes the validator off for a moment so
 * that a stored value is shown in full. LimitBoxToField() takes the size and character rule from a
 * FieldDef.
 */
#include "widgets/fieldlimit.h"

#include "common/textutil.h"
#include "data/schema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {

QLineEdit* lineEditOf(QWidget* box)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e;
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->lineEdit(); // null when the list is not editable
    return nullptr;
}

bool phoneChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

} // namespace

FieldLimitValidator::FieldLimitValidator(QLineEdit* edit, int maxBytes, BoxChars chars)
    : QValidator(edit)
    , m_edit(edit)
    , m_maxBytes(maxBytes)
    , m_chars(chars)
    , m_accepted(edit->text())
{
    // textChanged comes for program-set text too, so the baseline is always what the box shows.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
}

QValidator::State FieldLimitValidator::validate(QString& input, int& pos) const
{
    const QString& before = m_accepted;
    if (input == before)
        return Acceptable;

    // The new text is the old text with one part replaced; the cursor stands at
    // the end of what was put in (typed, pasted or dropped).
    const qsizetype newLen = input.size();
    const qsizetype oldLen = before.size();
    // The common prefix and suffix mark the replaced part. For "abcd" with X typed after "ab", the
    // input is "abXcd" with pos 3: prefix 2 and suffix 2, so the inserted part is "X".
    qsizetype prefix = 0;
    while (prefix < newLen && prefix < oldLen && input[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < newLen && suffix < oldLen && input[newLen - 1 - suffix] == before[oldLen - 1 - suffix])
        ++suffix;
    const qsizetype cursor = std::clamp<qsizetype>(pos, 0, newLen);
    // The cursor breaks ties over repeated characters. For "aa" with "a" typed at the end, pos 3
    // cuts the suffix to 0, so the new "a" counts as put at the end rather than the start.
    suffix = std::min(suffix, newLen - cursor);
    prefix = std::min({ prefix, newLen - suffix, oldLen - suffix });
    // Never split a surrogate pair.
    if (prefix > 0 && input[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && input[newLen - suffix].isLowSurrogate())
        --suffix;

    const QString head = input.left(prefix);
    const QString tail = input.right(suffix);
    QString inserted = input.mid(prefix, newLen - prefix - suffix);
    if (m_chars == BoxChars::Phone)
        inserted.removeIf([](QChar c) { return !phoneChar(c); });
    // A box already over its limit has no room, so it takes nothing new. With maxBytes 10 and 8
    // bytes around the change, room is 2.
    if (m_maxBytes > 0) {
        const int room = m_maxBytes - Cp949Length(head) - Cp949Length(tail);
        inserted = room > 0 ? Cp949Truncate(inserted, room) : QString();
    }

    const QString result = head + inserted + tail;
    // A pure deletion inserts nothing and arrives here unchanged, so deleting is always accepted.
    if (result == input)
        return Acceptable;
    // Nothing of an insertion fits: refuse the keystroke or paste as a whole.
    if (result == before)
        return Invalid;
    // The cursor is placed after whatever part of the insertion was kept.
    input = result;
    pos = static_cast<int>(prefix + inserted.size());
    return Acceptable;
}

void LimitBoxToBytes(QWidget* box, int maxBytes, BoxChars chars)
{
    QLineEdit* edit = lineEditOf(box);
    if (!edit)
        return;
    // Only an earlier FieldLimitValidator is deleted; a validator of another kind is just
    // replaced.
    if (auto* old = qobject_cast<const FieldLimitValidator*>(edit->validator())) {
        edit->setValidator(nullptr);
        delete old;
    }
    auto* validator = new FieldLimitValidator(edit, maxBytes, chars);
    if (auto* c = qobject_cast<QComboBox*>(box))
        c->setValidator(validator);
    else
        edit->setValidator(validator);
}

bool IsPhoneField(const QString& fieldName)
{
    // Anchored, so "Tel2" matches but "Telephone" does not.
    static const QRegularExpression phone(
        QStringLiteral("^(tel[0-9]*|handphone|fax)$"), QRegularExpression::CaseInsensitiveOption);
    return phone.match(fieldName).hasMatch();
}

void LimitBoxToField(QWidget* box, const FieldDef* field)
{
    // The field size is taken as the byte count; fields of other types are left alone.
    if (!field || field->type != FieldType::Alpha)
        return;
    LimitBoxToBytes(box, field->size, IsPhoneField(field->name) ? BoxChars::Phone : BoxChars::Any);
}

void SetBoxText(QWidget* box, const QString& text)
{
    QLineEdit* edit = lineEditOf(box);
    if (!edit)
        return;
    const QValidator* validator = edit->validator();
    // textChanged still fires while the validator is off, so m_accepted takes the stored text and
    // later input is measured against it.
    edit->setValidator(nullptr);
    if (auto* c = qobject_cast<QComboBox*>(box))
        c->setEditText(text);
    else
        edit->setText(text);
    edit->setValidator(validator);
}
