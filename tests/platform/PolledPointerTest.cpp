/*
 * Drives the polling pointer with a reader function that the test controls, counting each read and
 * collecting each pushed sample. Comparing the two counts tells a poll that found nothing new from
 * no poll at all.
 */
#include "platform/PolledPointer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// The fallback where the window system cannot say when the pointer moves:
// polled while started, only changes pushed.
TEST(PolledPointer, PushesWhatChangedWhileStartedOnly)
{
    // The reader returns this variable by reference capture, so assigning to it moves the pointer
    // for the next poll; empty means no answer.
    std::optional<PointerSample> now = PointerSample{{10, 20}, Qt::NoModifier};
    int reads = 0;
    PolledPointer pointer([&] {
        ++reads;
        return now;
    });
    std::vector<PointerSample> pushed;
    QObject::connect(&pointer, &PointerSource::changed, [&](const PointerSample& s) { pushed.push_back(s); });

    QTest::qWait(3 * PolledPointer::interval.count());
    EXPECT_EQ(reads, 0) << "not asked before the start";

    pointer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 1u; }, 2000));
    const int readsThen = reads;
    // Further reads must happen first, or the unchanged push count would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads >= readsThen + 3; }, 2000));
    EXPECT_EQ(pushed.size(), 1u) << "the same sample is not pushed again";

    now.reset(); // the window system does not answer
    const int readsWithout = reads;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads >= readsWithout + 2; }, 2000));
    EXPECT_EQ(pushed.size(), 1u);

    // The position is the old one and only the modifier differs, so a change of modifier alone has
    // to be pushed.
    now = PointerSample{{10, 20}, Qt::AltModifier};
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 2u; }, 2000));
    EXPECT_EQ(pushed.back(), *now);
    EXPECT_EQ(pointer.current(), *now);

    pointer.stop();
    const int readsAtStop = reads;
    // A new sample lies ready, so a poll after the stop would show both as a read and as a third
    // push.
    now = PointerSample{{30, 40}, Qt::NoModifier};
    QTest::qWait(3 * PolledPointer::interval.count());
    EXPECT_EQ(reads, readsAtStop) << "not asked after the stop";
    EXPECT_EQ(pushed.size(), 2u);
}

} // namespace
} // namespace vantora
