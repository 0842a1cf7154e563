/*
 * Runs a HotKey registry against a FakeGlobalKeys, which lets a test press keys, refuse a grab and
 * read back what was installed, grabbed or released. The fake is declared before the registry, so
 * it is still there when the registry gives its grabs back on ending. A press only schedules the
 * callback on the Qt event loop, so a test has to call processEvents before it can see the effect.
 */
#include "hotkeys/HotKey.h"
#include "support/FakeGlobalKeys.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>


namespace vantora {
namespace {

using test::FakeGlobalKeys;

constexpr std::uint32_t keyI = 34;
constexpr std::uint32_t keyQ = 12;
constexpr std::uint32_t controlOptionCommand = HotKey::controlKey | HotKey::optionKey | HotKey::cmdKey;

TEST(HotKey, TranslatesKeyCodesAndModifierMasks)
{
    EXPECT_EQ(HotKey::translate(keyI, controlOptionCommand),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_I));
    EXPECT_EQ(HotKey::translate(keyQ, HotKey::shiftKey), QKeyCombination(Qt::ShiftModifier, Qt::Key_Q));
    EXPECT_EQ(HotKey::translate(0x1D, 0), QKeyCombination(Qt::Key_0));
    EXPECT_FALSE(HotKey::translate(0x7A, controlOptionCommand)); // a function key the registry does not know
}

TEST(HotKey, CountsIdsFromOneInstallsTheHandlerOnceAndNeverReusesARefusedId)
{
    FakeGlobalKeys keys;
    HotKey registry(keys);

    // The refused registration still uses up id 1, which is why the successful one below is
    // registered under id 2.
    keys.refuseNext = 10;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.registerKey(keyQ, controlOptionCommand, [] {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: hotkey registration failed (status=10, keyCode=12) \u2014 skipping; use the menu.\n");

    EXPECT_TRUE(registry.registerKey(keyI, controlOptionCommand, [] {}));
    EXPECT_EQ(keys.installs, 1);
    EXPECT_EQ(registry.registeredIds(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(keys.grabbed.size(), 1u);
}

TEST(HotKey, RunsTheCallbackOnceAfterTheEventDispatchAndIgnoresUnknownIds)
{
    FakeGlobalKeys keys;
    HotKey registry(keys);
    int fired = 0;
    ASSERT_TRUE(registry.registerKey(keyI, controlOptionCommand, [&fired] { ++fired; }));

    // The registration above got id 1, while 7 was not given out; the count therefore ends at 1,
    // not 2.
    keys.press(1);
    keys.press(7);
    EXPECT_EQ(fired, 0) << "the callback must not run inside the dispatch";
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

TEST(HotKey, ReleasesEveryGrabAndTheHandlerWhenItEnds)
{
    FakeGlobalKeys keys;
    {
        HotKey registry(keys);
        ASSERT_TRUE(registry.registerKey(keyI, controlOptionCommand, [] {}));
        ASSERT_TRUE(registry.registerKey(keyQ, controlOptionCommand, [] {}));
    }
    // Readable here because the inner scope ended the registry but not the fake.
    EXPECT_EQ(keys.released, (std::set<GlobalKeys::Ref>{101, 102}));
    EXPECT_EQ(keys.removals, 1);
}

TEST(HotKey, APressAfterTheRegistryEndedDoesNothing)
{
    FakeGlobalKeys keys;
    int fired = 0;
    {
        HotKey registry(keys);
        ASSERT_TRUE(registry.registerKey(keyI, controlOptionCommand, [&fired] { ++fired; }));
        keys.press(1); // scheduled, then the registry goes away
    }
    // Runs whatever is still queued; fired lives in the outer scope so that a late callback would
    // be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace vantora
