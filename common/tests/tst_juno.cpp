/*
 * Table test of CheckJuno, which validates a text of six digits, a separator and seven digits and
 * reports the sex, birth date and age it encodes, measured against a fixed reference date so the
 * expected ages stay the same. Invalid rows expect valid false, an empty sex and birth date and
 * age 0.
 */
#include "common/juno.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class JunoTest : public QObject {
    Q_OBJECT
private slots:
    void checkJuno_data();
    void checkJuno();
};

void JunoTest::checkJuno_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("birthDate");
    QTest::addColumn<int>("age");

    // Sex digits 1 and 3 give 남, 2 and 4 give 여; 3 and 4 place the birth year in the 2000s, and 5
    // is rejected.
    QTest::newRow("man 1900s") << u"900101-1234568"_s << true << u"남"_s << u"1990-01-01"_s << 35;
    QTest::newRow("woman 1900s") << u"850315-2345678"_s << true << u"여"_s << u"1985-03-15"_s << 40;
    QTest::newRow("man 2000s") << u"030722-3123458"_s << true << u"남"_s << u"2003-07-22"_s << 22;
    // The expected age is the year difference plus one, whatever the day: this row gives 15
    // although the birthday is not yet reached in the reference year.
    QTest::newRow("woman 2000s") << u"101231-4987652"_s << true << u"여"_s << u"2010-12-31"_s << 15;
    QTest::newRow("spaces removed") << u" 900101 -1234 568 "_s << true << u"남"_s << u"1990-01-01"_s << 35;
    // Any single character may stand in the separator position, but the thirteen-digit form
    // without it and a full-width separator both fail.
    QTest::newRow("separator not examined")
        << u"900101x1234568"_s << true << u"남"_s << u"1990-01-01"_s << 35;
    QTest::newRow("bad check digit") << u"900101-1234567"_s << false << QString() << QString() << 0;
    QTest::newRow("sex digit 5") << u"900101-5123450"_s << false << QString() << QString() << 0;
    QTest::newRow("without separator") << u"9001011234568"_s << false << QString() << QString() << 0;
    QTest::newRow("too short") << u"900101-123456"_s << false << QString() << QString() << 0;
    QTest::newRow("too long") << u"900101-12345689"_s << false << QString() << QString() << 0;
    QTest::newRow("letter") << u"90010a-1234568"_s << false << QString() << QString() << 0;
    QTest::newRow("two-byte separator") << u"900101－1234568"_s << false << QString() << QString() << 0;
    QTest::newRow("empty") << QString() << false << QString() << QString() << 0;
}

void JunoTest::checkJuno()
{
    QFETCH(QString, text);
    const JunoInfo info = CheckJuno(text, QDate(2024, 6, 1));
    QTEST(info.valid, "valid");
    QTEST(info.sex, "sex");
    QTEST(info.birthDate, "birthDate");
    QTEST(info.age, "age");
}

QTEST_GUILESS_MAIN(JunoTest)
#include "tst_juno.moc"
