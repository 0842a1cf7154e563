/*
 * Exercises the hotkey registry against a fake of the desktop's key service, which can refuse,
 * delay or change its answers. A registration gets an id, the service answers through the event
 * loop, and the caller is told the outcome; a press of a granted id then queues the callback. The
 * tests fix this order, the messages written to stderr, and what is given back when the registry
 * ends. Ids start at 1 in each new registry, and the presses below rely on that.
 */
#include "app/HotKey.h"
#include "support/FakeGlobalKeys.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>


namespace vantora {
namespace {

using test::FakeGlobalKeys;

// Key codes in the registry's own numbering, not Qt's: translate turns 34 into Key_I and 12 into
// Key_Q.
constexpr std::uint32_t keyI = 34;
constexpr std::uint32_t keyQ = 12;
// Becomes Ctrl, Alt and Meta in Qt, and is spelled Ctrl+Alt+Super in the messages.
constexpr std::uint32_t controlOptionCommand = HotKey::controlKey | HotKey::optionKey | HotKey::cmdKey;

// Registers and waits for the desktop's first answer.
std::optional<HotKey::Registration> registerKey(HotKey& registry, std::uint32_t keyCode, std::function<void()> onFire)
{
    std::optional<HotKey::Registration> answer;
    registry.registerKey(keyCode, controlOptionCommand, std::move(onFire),
                         [&answer](HotKey::Registration registration) { answer = registration; });
    // The answer must come from the event loop and not from inside the call, so it is still empty
    // here. The wait below then turns the loop for up to a second, and without an answer the
    // caller gets nullopt.
    EXPECT_EQ(answer, std::nullopt) << "answered before the loop turned";
    QTest::qWaitFor([&] { return answer.has_value(); }, 1000);
    return answer;
}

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

    keys.refuseNext = FakeGlobalKeys::badAccess;
    testing::internal::CaptureStderr();
    EXPECT_EQ(registerKey(registry, keyQ, [] {}), HotKey::Registration::taken);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: hotkey Ctrl+Alt+Super+Q is held by another program; use the menu until it lets go.\n");

    EXPECT_EQ(registerKey(registry, keyI, [] {}), HotKey::Registration::registered);
    EXPECT_EQ(keys.installs, 1);
    EXPECT_EQ(registry.registeredIds(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(keys.grabbed.size(), 1u);
}

TEST(HotKey, OnlyARefusalThatSaysSoCountsAsTaken)
{
    const struct
    {
        const char* label;
        int status; // of the service's refusal; 0: granted
        std::uint32_t keyCode;
        HotKey::Registration registration;
        const char* log;
    } cases[] = {
        {"granted", 0, keyI, HotKey::Registration::registered, ""},
        {"held by another client", FakeGlobalKeys::badAccess, keyI, HotKey::Registration::taken,
         "Vantora: hotkey Ctrl+Alt+Super+I is held by another program; use the menu until it lets go.\n"},
        {"no key for it", FakeGlobalKeys::badValue, keyI, HotKey::Registration::failed,
         "Vantora: hotkey Ctrl+Alt+Super+I could not be set up (status=2); use the menu.\n"},
        {"a key code the registry does not know", 0, 0x7A, HotKey::Registration::failed,
         "Vantora: hotkey with the unknown key code 122 not set up; use the menu.\n"},
    };
    // A fresh service and registry for each case keep ids, refusals and log state from leaking
    // into the next. In the last case the service would grant the key, but code 0x7A has no
    // translation, so registration fails and the message gives it in decimal as 122.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeGlobalKeys keys;
        HotKey registry(keys);
        keys.refuseNext = c.status;
        testing::internal::CaptureStderr();
        EXPECT_EQ(registerKey(registry, c.keyCode, [] {}), c.registration);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}

TEST(HotKey, RunsTheCallbackOnceAfterTheEventDispatchAndIgnoresUnknownIds)
{
    FakeGlobalKeys keys;
    HotKey registry(keys);
    int fired = 0;
    ASSERT_EQ(registerKey(registry, keyI, [&fired] { ++fired; }), HotKey::Registration::registered);

    // Id 1 is the key registered above, while 7 was never handed out. After the loop runs, a count
    // of exactly one shows that the first press fired once and the second was dropped.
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
        // The inner scope destroys the registry while the fake lives on to be inspected. Both
        // grabs must be released one by one, but the shared handler is removed only once.
        HotKey registry(keys);
        ASSERT_EQ(registerKey(registry, keyI, [] {}), HotKey::Registration::registered);
        ASSERT_EQ(registerKey(registry, keyQ, [] {}), HotKey::Registration::registered);
    }
    EXPECT_EQ(keys.released, (std::set<GlobalKeys::Ref>{101, 102}));
    EXPECT_EQ(keys.removals, 1);
}

TEST(HotKey, APressAfterTheRegistryEndedDoesNothing)
{
    FakeGlobalKeys keys;
    // Declared outside the inner scope so that a callback surviving the registry would still have
    // a live counter to raise, and the check would notice it.
    int fired = 0;
    {
        HotKey registry(keys);
        ASSERT_EQ(registerKey(registry, keyI, [&fired] { ++fired; }), HotKey::Registration::registered);
        keys.press(1); // scheduled, then the registry goes away
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);
}

// A desktop that asks the user first: the answer waits, presses count only
// once it grants, and each later answer reaches the caller.
TEST(HotKey, LaterAnswersReachTheCallerAndOnlyAGrantedKeyFires)
{
    FakeGlobalKeys keys;
    // From here the service answers only when the test calls answer(), so each state can be
    // examined by itself.
    keys.holdAnswers = true;
    HotKey registry(keys);
    std::vector<HotKey::Registration> answers;
    int fired = 0;
    registry.registerKey(keyI, controlOptionCommand, [&fired] { ++fired; },
                         [&answers](HotKey::Registration registration) { answers.push_back(registration); });

    using Kind = GlobalKeys::Answer::Kind;
    // Waiting is passed on to the caller but grants nothing: the id is not listed and the press is
    // dropped rather than kept for later, as the count of one after the grant confirms.
    keys.answer(1, {Kind::waiting});
    keys.press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0) << "not granted yet";
    EXPECT_TRUE(registry.registeredIds().empty());

    keys.answer(1, {Kind::granted});
    keys.press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(registry.registeredIds(), std::vector<std::uint32_t>{1});

    testing::internal::CaptureStderr();
    // A key already granted can be lost again. The id leaves the list, and the caller hears of it
    // through the same callback as the first answer.
    keys.answer(1, {Kind::taken, FakeGlobalKeys::badAccess});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: hotkey Ctrl+Alt+Super+I is held by another program; use the menu until it lets go.\n");
    EXPECT_EQ(answers, (std::vector{HotKey::Registration::waiting, HotKey::Registration::registered,
                                    HotKey::Registration::taken}));
    EXPECT_TRUE(registry.registeredIds().empty());

    // Let go by its holder and taken back: said once, with the service's
    // name of the key.
    testing::internal::CaptureStderr();
    // Only a grant that follows a loss is announced; a first grant is silent. The repeated grant
    // changes nothing and so adds no second line.
    keys.answer(1, {Kind::granted, 0, QStringLiteral("X keycode 31")});
    keys.answer(1, {Kind::granted, 0, QStringLiteral("X keycode 31")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vantora: hotkey Ctrl+Alt+Super+I (X keycode 31) is Vantora's again.\n");
    EXPECT_EQ(registry.registeredIds(), std::vector<std::uint32_t>{1});
}

} // namespace
} // namespace vantora
