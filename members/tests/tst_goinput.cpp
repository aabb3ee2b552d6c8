#include <QtTest>

class Tst_goinput : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Tst_goinput)
#include "tst_goinput.moc"
