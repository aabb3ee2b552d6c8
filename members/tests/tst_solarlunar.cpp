#include <QtTest>

class Tst_solarlunar : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Tst_solarlunar)
#include "tst_solarlunar.moc"
