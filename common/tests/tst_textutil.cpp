/*
 * Table-driven checks for the text helpers, which measure, cut and search text in CP949 byte
 * units, where an ASCII character counts one byte and any other character two. They also cover
 * replacing and trimming repeats, integer and date parsing, weekday names, Korean phone numbers,
 * email checks, hex output and conversion to and from CP949 bytes. Each X_data slot builds rows
 * that QtTest feeds one at a time to the matching X slot, which checks each result with QTEST
 * against the named column.
 */
#include "common/textutil.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TextUtilTest : public QObject {
    Q_OBJECT
private slots:
    void leftRightPart_data();
    void leftRightPart();
    void posNth_data();
    void posNth();
    void replaceRemove_data();
    void replaceRemove();
    void trim_data();
    void trim();
    void isInteger_data();
    void isInteger();
    void dates_data();
    void dates();
    void weekdayName();
    void splitPhone_data();
    void splitPhone();
    void formatPhone_data();
    void formatPhone();
    void email_data();
    void email();
    void hexText();
    void cp949Length();
    void cp949Codec();
};

void TextUtilTest::leftRightPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // A count larger than the text's byte length gives an empty result rather than the whole text,
    // and so does a count of zero or less.
    QTest::newRow("shorter text is not returned whole") << u"abc"_s << 5 << QString() << QString();
    QTest::newRow("count zero") << u"abc"_s << 0 << QString() << QString();
    QTest::newRow("count negative") << u"abc"_s << -1 << QString() << QString();
    QTest::newRow("whole text") << u"abc"_s << 3 << u"abc"_s << u"abc"_s;
    QTest::newRow("part") << u"abc"_s << 2 << u"ab"_s << u"bc"_s;
    // 가나다 is 6 bytes; 2 bytes from the left give exactly 가, and 2 from the right give exactly 다.
    QTest::newRow("hangul counts two") << u"가나다"_s << 2 << u"가"_s << u"다"_s;
    // 3 bytes end halfway through the middle character, and a half character is dropped, so the
    // result is still 가 and 다.
    QTest::newRow("hangul not split") << u"가나다"_s << 3 << u"가"_s << u"다"_s;
    // a가b is 1+2+1 = 4 bytes, so 2 bytes from either end cut the hangul in half and leave only the
    // ASCII letter.
    QTest::newRow("mixed not split") << u"a가b"_s << 2 << u"a"_s << u"b"_s;
    QTest::newRow("mixed whole") << u"a가b"_s << 4 << u"a가b"_s << u"a가b"_s;
    QTest::newRow("mixed too long") << u"a가b"_s << 5 << QString() << QString();
    // The emoji is one code point even though QString stores it as two units, so it counts 2 bytes
    // like hangul.
    QTest::newRow("surrogate pair is one character") << u"😀x"_s << 2 << u"😀"_s << u"x"_s;
    QTest::newRow("empty text") << QString() << 1 << QString() << QString();
}

void TextUtilTest::leftRightPart()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QTEST(LeftPart(text, count), "left");
    QTEST(RightPart(text, count), "right");
}

void TextUtilTest::posNth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("rpos");

    // Positions are 1-based byte positions, and 0 means not found. After a match the search goes
    // on past its end, so aaaa holds aa only at 1 and 3, and from the right at 3 and then 1.
    QTest::newRow("first") << u"aaaa"_s << u"aa"_s << 1 << 1 << 3;
    QTest::newRow("second, not overlapping") << u"aaaa"_s << u"aa"_s << 2 << 3 << 1;
    QTest::newRow("fewer than n") << u"aaaa"_s << u"aa"_s << 3 << 0 << 0;
    // In abcabc, bc starts at 2 and at 5, so the second from the left is 5 and the second from the
    // right is 2.
    QTest::newRow("abcabc second") << u"abcabc"_s << u"bc"_s << 2 << 5 << 2;
    // The bytes of 가a가a are 가 at 1-2, a at 3, 가 at 4-5 and a at 6, so the second 가 from the left
    // is at 4 and the second from the right is at 1.
    QTest::newRow("hangul positions in bytes") << u"가a가a"_s << u"가"_s << 2 << 4 << 1;
    // Two 2-byte characters come before the a, putting it at byte 5.
    QTest::newRow("after hangul") << u"가나a"_s << u"a"_s << 1 << 5 << 5;
    // An empty pattern, n of zero, a pattern longer than the text and a pattern that is absent all
    // give 0.
    QTest::newRow("empty pattern") << u"abc"_s << QString() << 1 << 0 << 0;
    QTest::newRow("n zero") << u"abc"_s << u"a"_s << 0 << 0 << 0;
    QTest::newRow("pattern longer than text") << u"ab"_s << u"abc"_s << 1 << 0 << 0;
    QTest::newRow("not found") << u"abc"_s << u"x"_s << 1 << 0 << 0;
}

void TextUtilTest::posNth()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, n);
    QTEST(PosNth(text, pattern, n), "pos");
    QTEST(RPosNth(text, pattern, n), "rpos");
}

void TextUtilTest::replaceRemove_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("removed");

    // Matches are taken left to right without overlap: the first aa of aaa becomes b, giving ba,
    // and removing leaves a.
    QTest::newRow("non-overlapping left to right") << u"aaa"_s << u"aa"_s << u"b"_s << u"ba"_s << u"a"_s;
    // The inserted text is not searched again, so replacing a by aa in aa gives aaaa and does not
    // go on growing.
    QTest::newRow("replacement not rescanned") << u"aa"_s << u"a"_s << u"aa"_s << u"aaaa"_s << QString();
    QTest::newRow("hangul") << u"가나가"_s << u"가"_s << u"다"_s << u"다나다"_s << u"나"_s;
    QTest::newRow("photo folder") << u"C:\\VIG\\DATA"_s << u"\\DATA"_s << u"\\Images\\"_s
                                  << u"C:\\VIG\\Images\\"_s << u"C:\\VIG"_s;
    // An empty pattern leaves the text unchanged for both helpers.
    QTest::newRow("empty pattern") << u"abc"_s << QString() << u"x"_s << u"abc"_s << u"abc"_s;
    // Matching is case sensitive, so DATA does not match Data.
    QTest::newRow("case sensitive") << u"Data"_s << u"DATA"_s << u"x"_s << u"Data"_s << u"Data"_s;
}

void TextUtilTest::replaceRemove()
{
    QFETCH(QString, text);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QTEST(ReplaceAll(text, oldText, newText), "replaced");
    QTEST(RemoveAll(text, oldText), "removed");
}

void TextUtilTest::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("trailing");

    // A count of zero or less strips every repeat of the pattern; a positive count strips at most
    // that many.
    QTest::newRow("no limit") << u"00120"_s << u"0"_s << 0 << u"120"_s << u"0012"_s;
    QTest::newRow("negative is no limit") << u"00120"_s << u"0"_s << -1 << u"120"_s << u"0012"_s;
    QTest::newRow("one") << u"00100"_s << u"0"_s << 1 << u"0100"_s << u"0010"_s;
    // Whole copies are removed one after another until none is left at that end.
    QTest::newRow("everything") << u"abab"_s << u"ab"_s << 0 << QString() << QString();
    QTest::newRow("absent") << u"123"_s << u"0"_s << 0 << u"123"_s << u"123"_s;
    QTest::newRow("empty pattern") << u"123"_s << QString() << 0 << u"123"_s << u"123"_s;
    QTest::newRow("hangul") << u"가가나가"_s << u"가"_s << 0 << u"나가"_s << u"가가나"_s;
}

void TextUtilTest::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, n);
    QTEST(TrimLeading(text, pattern, n), "leading");
    QTEST(TrimTrailing(text, pattern, n), "trailing");
}

void TextUtilTest::isInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // An optional sign and ASCII digits only, and the value must fit a 32-bit int.
    QTest::newRow("99") << u"99"_s << true;
    QTest::newRow("-1") << u"-1"_s << true;
    QTest::newRow("plus sign") << u"+5"_s << true;
    QTest::newRow("max") << u"2147483647"_s << true;
    QTest::newRow("min") << u"-2147483648"_s << true;
    QTest::newRow("overflow") << u"2147483648"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("sign only") << u"-"_s << false;
    QTest::newRow("decimal") << u"1.5"_s << false;
    QTest::newRow("leading space") << u" 1"_s << false;
    QTest::newRow("letters") << u"12a"_s << false;
    // A full-width digit is not an ASCII digit, so it is rejected.
    QTest::newRow("full-width digit") << u"１"_s << false;
}

void TextUtilTest::isInteger()
{
    QFETCH(QString, text);
    QTEST(IsInteger(text), "expected");
}

void TextUtilTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isDate");

    QTest::newRow("date") << u"2024-03-05"_s << true;
    // Spaces around the date are allowed, but the fields must be written with two digits and
    // joined with dashes.
    QTest::newRow("surrounding spaces") << u" 2024-03-05 "_s << true;
    QTest::newRow("leap day") << u"2024-02-29"_s << true;
    QTest::newRow("no leap day") << u"2023-02-29"_s << false;
    // Without spaces this is only 8 characters, so it fails the length check even though the
    // numbers form a real date.
    QTest::newRow("too short") << u"2024-3-5"_s << false;
    // A single space is how an unset date is written, and it is not a date.
    QTest::newRow("unset period date") << u" "_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("slashes") << u"2024/03/05"_s << false;
    QTest::newRow("trailing text") << u"2024-03-05x"_s << false;
    QTest::newRow("month 13") << u"2024-13-01"_s << false;
}

void TextUtilTest::dates()
{
    QFETCH(QString, text);
    QTEST(IsDateText(text), "isDate");
    // These two checks do not depend on the row: dates are written as yyyy-MM-dd and read back to
    // the same day.
    QCOMPARE(DateText(QDate(2024, 3, 5)), u"2024-03-05"_s);
    QCOMPARE(DateFromText(u"2024-03-05"_s), QDate(2024, 3, 5));
}

void TextUtilTest::weekdayName()
{
    // The names run Sunday first, and 2024-03-03 is a Sunday, so day i after it must give
    // names[i].
    const QStringList names = { u"일"_s, u"월"_s, u"화"_s, u"수"_s, u"목"_s, u"금"_s, u"토"_s };
    const QDate sunday(2024, 3, 3);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(WeekdayName(sunday.addDays(i)), names[i]);
    // An invalid date gives an empty name.
    QCOMPARE(WeekdayName(QDate()), QString());
}

void TextUtilTest::splitPhone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QString>("line");

    // Only digits are kept. The area code is 02 for Seoul, 0130 for anything starting with 013,
    // and otherwise the first three digits; the last four digits are the line, and what lies
    // between is the exchange.
    QTest::newRow("mobile") << u"010-2345-6789"_s << true << u"010"_s << u"2345"_s << u"6789"_s;
    QTest::newRow("seoul") << u"02 345 6789"_s << true << u"02"_s << u"345"_s << u"6789"_s;
    QTest::newRow("0130") << u"0130-345-6789"_s << true << u"0130"_s << u"345"_s << u"6789"_s;
    // A number with no leading zero has no area code, yet it is still valid with a 3-digit
    // exchange.
    QTest::newRow("no area") << u"3456789"_s << true << QString() << u"345"_s << u"6789"_s;
    // Six digits or fewer give empty parts that are not ok.
    QTest::newRow("six digits") << u"345678"_s << false << QString() << QString() << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString() << QString();
    QTest::newRow("brackets") << u"(031) 123-4567"_s << true << u"031"_s << u"123"_s << u"4567"_s;
    QTest::newRow("013 without 0130 keeps prefix")
        << u"0131234567"_s << false << u"0130"_s << u"013123"_s << u"4567"_s;
    // Parts are filled in even when the number is not ok; a 5-digit exchange fails the 3-or-4
    // rule.
    QTest::newRow("exchange too long") << u"02-12345-6789"_s << false << u"02"_s << u"12345"_s << u"6789"_s;
    // After 010, the four digits left all go to the line, so the exchange is empty.
    QTest::newRow("no exchange") << u"010-1234"_s << false << u"010"_s << QString() << u"1234"_s;
    // After 0130, only three digits are left, too few for a line, so they stay as the exchange.
    QTest::newRow("no line") << u"0130-123"_s << false << u"0130"_s << u"123"_s << QString();
}

void TextUtilTest::splitPhone()
{
    QFETCH(QString, text);
    const PhoneParts parts = SplitPhoneNumber(text);
    QTEST(parts.ok, "ok");
    QTEST(parts.area, "area");
    QTEST(parts.exchange, "exchange");
    QTEST(parts.line, "line");
}

void TextUtilTest::formatPhone_data()
{
    QTest::addColumn<QString>("defaultArea");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The default area is used only when the number has no area code of its own; without either,
    // only exchange-line is written.
    QTest::newRow("no default area") << QString() << u"3456789"_s << u"345-6789"_s;
    QTest::newRow("default area") << u"031"_s << u"3456789"_s << u"031-345-6789"_s;
    QTest::newRow("own area wins") << u"031"_s << u"010 2345 6789"_s << u"010-2345-6789"_s;
    QTest::newRow("seoul") << QString() << u"(02)345-6789"_s << u"02-345-6789"_s;
    // A number too short to split gives an empty string even when a default area is given.
    QTest::newRow("too short") << u"031"_s << u"345678"_s << QString();
}

void TextUtilTest::formatPhone()
{
    QFETCH(QString, defaultArea);
    QFETCH(QString, text);
    QTEST(FormatPhoneNumber(defaultArea, text), "expected");
}

void TextUtilTest::email_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // The domain must be at least four characters long and contain a dot, and neither its first,
    // last nor second-to-last character may be a dot. Both parts may hold only ASCII letters,
    // digits, dash, dot and underscore.
    QTest::newRow("plain") << u"kim@vigorant.co.kr"_s << true;
    QTest::newRow("all allowed characters") << u"first.last_x-9@mail.example.com"_s << true;
    QTest::newRow("four-character domain") << u"a@b.cc"_s << true;
    // Nothing is required before the at sign, so an empty local part passes.
    QTest::newRow("empty local part") << u"@abc.com"_s << true;
    QTest::newRow("three-character domain") << u"a@b.c"_s << false;
    QTest::newRow("domain ends with dot") << u"a@abc.com."_s << false;
    // The dot second to last would leave a one-letter ending, which is refused.
    QTest::newRow("dot second to last") << u"a@abcd.c"_s << false;
    QTest::newRow("two dots in a row") << u"a..b@abc.com"_s << false;
    QTest::newRow("domain starts with dot") << u"a@.abc.com"_s << false;
    QTest::newRow("no dot in domain") << u"a@abcdef"_s << false;
    QTest::newRow("no at") << u"abc.com"_s << false;
    // Only the first at sign splits the address, so a second one falls in the domain and fails the
    // character check.
    QTest::newRow("second at") << u"a@b@c.com"_s << false;
    QTest::newRow("space") << u"a b@abc.com"_s << false;
    QTest::newRow("hangul") << u"김@abc.com"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TextUtilTest::email()
{
    QFETCH(QString, text);
    QTEST(IsValidEmail(text), "valid");
}

void TextUtilTest::hexText()
{
    // Each byte becomes two upper-case hex digits, leading zero included.
    QCOMPARE(HexText(QByteArray("\x00\x0f\xab\xff\x10", 5)), u"000FABFF10"_s);
    QCOMPARE(HexText(QByteArray()), QString());
}

void TextUtilTest::cp949Length()
{
    QCOMPARE(Cp949Length(QString()), 0);
    // a counts 1, 가 counts 2, and the emoji, one code point, counts 2: 5 in all.
    QCOMPARE(Cp949Length(u"a가😀"_s), 5);
    // 다 would need bytes 5 and 6, so only 가나 fits in 5 bytes.
    QCOMPARE(Cp949Truncate(u"가나다"_s, 5), u"가나"_s);
    QCOMPARE(Cp949Truncate(u"abc"_s, 5), u"abc"_s);
    // A 2-byte character cannot be cut to 1 byte, so nothing is left.
    QCOMPARE(Cp949Truncate(u"가"_s, 1), QString());
    QCOMPARE(Cp949Truncate(u"abc"_s, 0), QString());
}

void TextUtilTest::cp949Codec()
{
    QCOMPARE(ToCp949(u"a가똠"_s), QByteArray("a\xB0\xA1\x8C\x63"));
    // The bytes that ToCp949 writes must decode back to the same text.
    QCOMPARE(FromCp949(QByteArray("a\xB0\xA1\x8C\x63")), u"a가똠"_s);
    // A character that CP949 cannot hold becomes a single question mark, and conversion goes on
    // with the rest.
    QCOMPARE(ToCp949(u"x😀y"_s), QByteArray("x?y"));
    // The literal is split because a hex escape takes in every hex digit after it, and b is a hex
    // digit; an invalid byte decodes to U+FFFD and the rest is still read.
    QCOMPARE(FromCp949(QByteArray("a\xFF"
                                  "b")),
        u"a\uFFFDb"_s);
    QCOMPARE(ToCp949(QString()), QByteArray());
}

QTEST_GUILESS_MAIN(TextUtilTest)
#include "tst_textutil.moc"
