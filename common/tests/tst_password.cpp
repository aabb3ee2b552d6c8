/*
 * Checks the password helpers: EncodePassword must give a string in the argon2id format that does
 * not contain the plain text, and PasswordMatches must accept only the password that was encoded.
 * An empty password encodes to an empty string, and that empty stored form matches only an empty
 * password. A stored value that is not a hash matches no password, not even its own text.
 */
#include "common/password.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class PasswordTest : public QObject {
    Q_OBJECT
private slots:
    void hashAndVerify();
    void emptyPassword();
};

void PasswordTest::hashAndVerify()
{
    const QString plain = u"비밀1234"_s;
    const QString stored = EncodePassword(plain);
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(plain));
    QVERIFY(stored.startsWith(u"$argon2id$"_s));
    QVERIFY(PasswordMatches(plain, stored));
    QVERIFY(!PasswordMatches(u"비밀1235"_s, stored));
    QVERIFY(!PasswordMatches(QString(), stored));

    // Salted: the same password never gives the same stored form twice.
    const QString again = EncodePassword(plain);
    QVERIFY(again != stored);
    QVERIFY(PasswordMatches(plain, again));
}

void PasswordTest::emptyPassword()
{
    QCOMPARE(EncodePassword(QString()), QString());
    QVERIFY(PasswordMatches(QString(), QString()));
    QVERIFY(!PasswordMatches(u"1111"_s, QString()));
    // A stored form that is no hash matches nothing.
    QVERIFY(!PasswordMatches(u"!"_s, u"!"_s));
    QVERIFY(!PasswordMatches(u"1111"_s, u"1111"_s));
}

QTEST_GUILESS_MAIN(PasswordTest)
#include "tst_password.moc"
