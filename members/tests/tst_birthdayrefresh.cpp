#include <QtTest>

class Tst_birthdayrefresh : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Tst_birthdayrefresh)
#include "tst_birthdayrefresh.moc"
