#pragma once
// Boxes that take no more than their field stores.
//
// A text field holds a number of CP949 bytes (an ASCII character counts 1, a
// Hangul syllable or any other character 2), and the data layer cuts a longer
// value when it is written. A limited box stops typing and pasting at that
// size, so what the user sees is what is stored: a keystroke that does not fit
// is refused, a pasted or dropped text is cut at the last whole character that
// fits. Phone and fax boxes take digits and "-" only; other characters of a
// pasted number ("02) 123 4567") are left out.
//
// Only new input is limited: a stored value shown in the box stays as it is
// (even one written by an older program that does not fit the rule), and
// deleting from it is always possible.
//
// Entry dialogs (widgets/entrydialog.h) apply the limit to every box bound
// with bindField(); other windows call LimitBoxToField() or LimitBoxToBytes()
// once for each box, after creating it:
//
//     LimitBoxToField(edtName, Dm->DbGomast->fieldDef(u"Name"_s));
//     LimitBoxToBytes(edtNewNumber, 20);
//
// and fill a limited box with SetBoxText() when the text may not fit.

#include <QString>
#include <QValidator>

struct FieldDef;
class QLineEdit;
class QWidget;

enum class BoxChars {
    Any,
    Phone, // digits and "-"
};

// Validator of a limited line edit; installed by the functions below.
class FieldLimitValidator : public QValidator {
    Q_OBJECT
public:
    FieldLimitValidator(QLineEdit* edit, int maxBytes, BoxChars chars);

    int maxBytes() const { return m_maxBytes; }
    BoxChars chars() const { return m_chars; }

    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* m_edit;
    int m_maxBytes;
    BoxChars m_chars;
    QString m_accepted; // the box's text before the change being validated
};

// Limits a QLineEdit or the text of an editable QComboBox to maxBytes CP949
// bytes (maxBytes <= 0: no size limit) and the given characters. Other boxes
// are left alone. Calling it again replaces the earlier limit.
void LimitBoxToBytes(QWidget* box, int maxBytes, BoxChars chars = BoxChars::Any);
// The limit of a field's declaration: its size for a text field, digits and
// "-" for a phone or fax field (IsPhoneField). Boxes of other field types and
// a null field are left alone.
void LimitBoxToField(QWidget* box, const FieldDef* field);
// Phone and fax fields by name: "Tel", "Tel" followed by digits, "HandPhone",
// "Fax" (any letter case).
bool IsPhoneField(const QString& fieldName);
// Sets a box's text as it is, past its limit (a stored value is shown as it
// is stored); later typing is limited again. QLineEdit and editable QComboBox.
void SetBoxText(QWidget* box, const QString& text);
