// Handing out many new keys in a row: FreeKeys against the probe it stands for.
#include "../support/RamTemp.h"
#include "store/mRecordKey.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

// Gives FreeKeys and the plain probe freeKey the same taken keys and the same row of starts, and
// wants the same key from both at each start. A key handed out is taken for the starts after it,
// so later answers depend on earlier ones and the order of starts matters.
class tst_recordKeys : public QObject {
    Q_OBJECT
private slots:
    void freeKeysTakeWhatTheProbeGives_data();
    void freeKeysTakeWhatTheProbeGives();
};

namespace {
constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
} // namespace

void tst_recordKeys::freeKeysTakeWhatTheProbeGives_data()
{
    QTest::addColumn<QList<qint32>>("taken");
    QTest::addColumn<QList<qint32>>("starts");
    QList<qint32> run, starts;
    for (qint32 k = 1; k <= 2000; ++k) run << k;
    for (qint32 k = 1; k <= 2000; ++k) starts << k;
    QTest::newRow("nothing taken") << QList<qint32>{} << QList<qint32>{5, 5, 0, 0, 1, -1, kMax, kMax};
    QTest::newRow("a run, every start inside it") << run << starts;
    QTest::newRow("a run, one start over and over") << run << QList<qint32>(500, 1);
    // The starts sit at the ends of the 32-bit range with both ends taken, so a search going up
    // from kMax has no larger number to step to.
    QTest::newRow("past the top") << QList<qint32>{kMax - 1, kMax, kMin} << QList<qint32>{kMax - 1, kMax, kMax, kMin};
    QTest::newRow("0 skipped") << QList<qint32>{-2, -1, 1} << QList<qint32>{-2, -1, 0, 0, 1};
    QList<qint32> scattered, random;
    // A fixed seed draws the same numbers on each run, so a failure can be repeated.
    QRandomGenerator gen(26);
    for (int i = 0; i < 3000; ++i) scattered << qint32(gen.bounded(-50, 4000));
    for (int i = 0; i < 3000; ++i) random << qint32(gen.bounded(-60, 4100));
    QTest::newRow("scattered") << scattered << random;
}

void tst_recordKeys::freeKeysTakeWhatTheProbeGives()
{
    QFETCH(QList<qint32>, taken);
    QFETCH(QList<qint32>, starts);
    QSet<qint32> used(taken.cbegin(), taken.cend());
    mRecordKey::FreeKeys keys;
    for (qint32 k : taken) keys.add(k);
    for (qint32 start : starts) {
        const qint32 want = mRecordKey::freeKey(used, start);
        QCOMPARE(keys.take(start), want);
        // Only the set is told of the key here; keys has to remember it from take() itself, or a
        // repeated start such as 5, 5 would part the two.
        used.insert(want);
    }
}

HALVORN_STORE_TEST_MAIN(tst_recordKeys)
#include "tst_recordKeys.moc"
