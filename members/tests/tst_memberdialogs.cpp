#include <QtTest>

class Tst_memberdialogs : public QObject {
    Q_OBJECT
};

QTEST_MAIN(Tst_memberdialogs)
#include "tst_memberdialogs.moc"
