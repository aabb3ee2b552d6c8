#include <QtTest>

class Tst_memberservice : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Tst_memberservice)
#include "tst_memberservice.moc"
