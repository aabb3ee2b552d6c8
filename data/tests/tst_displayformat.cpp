/*
 * Table-driven check of FormatNumber, which turns a double and a display pattern into text.
 * format_data supplies one row per case (value, pattern, expected), and QtTest runs format once
 * per row. The rows cover semicolon-separated sections for positive, negative and zero values,
 * comma grouping, rounding, quoted literal text, and an empty pattern that prints the plain
 * number.
 */
#include "data/displayformat.h"

#include <QTest>

class TestDisplayFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
};

void TestDisplayFormat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // A positive and a negative section, each grouping thousands and showing no decimals.
    const QString money = QStringLiteral(",0.;-,0.");
    const QString money2 = QStringLiteral(",0;-,0");
    QTest::newRow("money thousands") << 1234567.0 << money << QStringLiteral("1,234,567");
    QTest::newRow("money negative") << -1234567.0 << money << QStringLiteral("-1,234,567");
    QTest::newRow("money zero") << 0.0 << money << QStringLiteral("0");
    QTest::newRow("money small") << 999.0 << money << QStringLiteral("999");
    // Halves round away from zero: 1234.5 gives 1,235 and -2.5 gives -3.
    QTest::newRow("money rounds half up") << 1234.5 << money << QStringLiteral("1,235");
    QTest::newRow("money negative half away") << -2.5 << money << QStringLiteral("-3");
    // -0.4 rounds to 0, and the result shows no minus sign even though the value is negative.
    QTest::newRow("negative rounding to zero has no sign") << -0.4 << money << QStringLiteral("0");
    // 999999.5 rounds up to 1000000, which needs one more group separator than the input had.
    QTest::newRow("money2 carry into new group") << 999999.5 << money2 << QStringLiteral("1,000,000");
    QTest::newRow("money2 negative") << -1000.0 << money2 << QStringLiteral("-1,000");
    QTest::newRow("hash zero shows one digit") << 0.0 << QStringLiteral("###,##0") << QStringLiteral("0");
    QTest::newRow("hash format") << 1234567.0 << QStringLiteral("###,##0") << QStringLiteral("1,234,567");
    QTest::newRow("hash negative without section")
        << -12345.0 << QStringLiteral("###,##0") << QStringLiteral("-12,345");
    QTest::newRow("quoted suffix") << 1536.0 << QStringLiteral("#,###\" MB\"") << QStringLiteral("1,536 MB");
    // Only # digit places, so zero prints no digits and only the quoted suffix, with its leading
    // space, is left.
    QTest::newRow("quoted suffix zero") << 0.0 << QStringLiteral("#,###\" MB\"") << QStringLiteral(" MB");
    QTest::newRow("plain fraction") << 1234.5 << QString() << QStringLiteral("1234.5");
    QTest::newRow("plain integer") << 3.0 << QString() << QStringLiteral("3");
    QTest::newRow("plain negative") << -0.25 << QString() << QStringLiteral("-0.25");
    // The sum is 0.30000000000000004 as a double; rounding to 15 significant digits prints 0.3.
    QTest::newRow("plain 15 digits") << (0.1 + 0.2) << QString() << QStringLiteral("0.3");
    QTest::newRow("plain large") << 123456789012.0 << QString() << QStringLiteral("123456789012");
    QTest::newRow("decimals kept") << 1234.5 << QStringLiteral("#,##0.00") << QStringLiteral("1,234.50");
    // The double 1.005 lies just below 1.005, yet taken to 15 significant digits it still rounds
    // to 1.01.
    QTest::newRow("decimal half on 15 digits") << 1.005 << QStringLiteral("0.00") << QStringLiteral("1.01");
    QTest::newRow("optional decimals") << 0.5 << QStringLiteral("#.##") << QStringLiteral(".5");
    QTest::newRow("negative section with text") << -5.0 << QStringLiteral("0;(0)") << QStringLiteral("(5)");
    QTest::newRow("zero section") << 0.0 << QStringLiteral("0;-0;\"none\"") << QStringLiteral("none");
    // A semicolon inside quotes is literal text, not a section separator.
    QTest::newRow("semicolon inside quotes") << 7.0 << QStringLiteral("0\";\"") << QStringLiteral("7;");
    QTest::newRow("korean literal") << 15000.0 << QStringLiteral(",0원") << QStringLiteral("15,000원");
}

void TestDisplayFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(value, format), expected);
}

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
