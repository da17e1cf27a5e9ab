// The draw's random source.

#include "draw/DrawRandom.h"

#include <QTest>

// Checks DrawRandom, which reseeds from a counter read through the function it is given (or from a
// tick count when that read yields nothing) and then gives an index below a range. The rows pin
// both the index and State() after one reseed and one Below, so any change to the seeding or the
// mapping shows here.
class RandomTest : public QObject {
    Q_OBJECT

private slots:
    void drawFromCounter_data();
    void drawFromCounter();
    void tickCountWhenTheCounterFails();
    void realCounterChangesBetweenDraws();
    void resultIsAlwaysBelowTheRange();
};

void RandomTest::drawFromCounter_data() {
    QTest::addColumn<quint64>("counter");
    QTest::addColumn<int>("range");
    QTest::addColumn<uint>("state");
    QTest::addColumn<int>("result");
    QTest::newRow("zero") << quint64(0) << 10 << 1u << 0;
    // Row "high bits dropped" expects this row's state and index, so only the counter's low 32
    // bits reach the state; "range 1" spells the state out as counter times 134775813 plus 1 in
    // uint arithmetic.
    QTest::newRow("123456789") << quint64(123456789) << 50 << 2335298922u << 27;
    QTest::newRow("2^32 - 1") << quint64(4294967295u) << 7 << 4160191484u << 6;
    QTest::newRow("1000000") << quint64(1000000) << 3 << 4034218817u << 2;
    QTest::newRow("high bits dropped") << (quint64(0xABCD) << 32 | 123456789) << 50 << 2335298922u << 27;
    QTest::newRow("range 1") << quint64(987654321) << 1 << 987654321u * 134775813u + 1u << 0;
    QTest::newRow("zero counter, big range") << quint64(0) << 2147483647 << 1u << 0;
    // The same state as the "2^32 - 1" row with range 7: the state after a draw does not depend on
    // the range.
    QTest::newRow("range 0 yields 0") << quint64(4294967295u) << 0 << 4160191484u << 0;
}

void RandomTest::drawFromCounter() {
    QFETCH(quint64, counter);
    QFETCH(int, range);
    QFETCH(uint, state);
    QFETCH(int, result);
    DrawRandom random([counter] { return std::optional<uint64_t>(counter); });
    // The second pass also expects the same state, so each reseed must replace the state rather
    // than mix into it.
    for (int twice = 0; twice < 2; ++twice) {  // the same counter gives the same index
        random.ReseedFromCounter();
        QCOMPARE(random.Below(range), result);
        QCOMPARE(random.State(), state);
    }
}

// 1000000 ticks give the state and index that counter 1000000 with range 3 gives in the table.
void RandomTest::tickCountWhenTheCounterFails() {
    uint32_t ticks = 1000000;
    DrawRandom random([] { return std::optional<uint64_t>(); }, [&] { return ticks; });
    random.ReseedFromCounter();
    QCOMPARE(random.Below(3), 2);
    random.ReseedFromCounter();
    QCOMPARE(random.Below(3), 2);  // within one tick: the same index
    QCOMPARE(random.State(), 4034218817u);
}

void RandomTest::realCounterChangesBetweenDraws() {
    const std::optional<uint64_t> first = DrawRandom::ReadCounter();
    const std::optional<uint64_t> second = DrawRandom::ReadCounter();
    QVERIFY(first && second);
    // Only the low 32 bits are compared, as only they reach the state.
    QVERIFY(uint32_t(*first) != uint32_t(*second));
}

void RandomTest::resultIsAlwaysBelowTheRange() {
    uint64_t counter = 0;
    DrawRandom random([&] { return std::optional<uint64_t>(counter); });
    for (const int32_t range : {1, 2, 3, 7, 100, 65536, 2147483647}) {
        for (counter = 0; counter < 5000; counter += 1) {
            random.ReseedFromCounter();
            const int32_t r = random.Below(range);
            QVERIFY(r >= 0 && r < range);
        }
        // The largest value the low 32 bits hold, tried at every range up to INT32_MAX.
        counter = 0xFFFFFFFFu;
        random.ReseedFromCounter();
        QVERIFY(random.Below(range) < range);
    }
}

QTEST_APPLESS_MAIN(RandomTest)
#include "tst_random.moc"
