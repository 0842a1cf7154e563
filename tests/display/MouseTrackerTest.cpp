/*
 * Drives the tracker with a fake pointer and checks what reaches its callback and when. A change
 * after a quiet spell goes on at once; further changes within the interval are merged into the
 * latest, which follows at the interval's end unless it equals the last update. Starting, stopping
 * and destroying the tracker must also start and stop the source. The waits use real time and run
 * the event loop, since a held-back update cannot arrive without it.
 */
#include "display/MouseTracker.h"
#include "support/FakePointer.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::FakePointer;

// One call of the callback. Position and capture both count for equality, so whole sequences can
// be compared.
struct Update
{
    Point position;
    bool capture = false;
    friend bool operator==(const Update&, const Update&) = default;
};

// GoogleTest finds this by argument-dependent lookup and prints (120, 80, capture) instead of raw
// bytes when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Update& u)
{
    return out << "(" << u.position.x << ", " << u.position.y << (u.capture ? ", capture)" : ")");
}

struct Updates
{
    std::vector<Update> seen;
    // Parallel to seen: at[i] is when seen[i] arrived.
    std::vector<qint64> at; // nanoseconds on the clock below
    QElapsedTimer clock;

    // The clock must run before the first callback, because reading an unstarted QElapsedTimer is
    // undefined.
    Updates() { clock.start(); }

    // The returned function holds a pointer to this object, so the object must stay where it is
    // while updates can still arrive.
    MouseTracker::Callback callback()
    {
        return [this](Point p, bool capture) {
            seen.push_back({p, capture});
            at.push_back(clock.nsecsElapsed());
        };
    }
};

// Without the last argument no key is held, so the same position sent again after a capture stands
// for the key's release.
PointerSample at(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {{x, y}, modifiers};
}

// Until nothing waits to be handed on, and then a still spell of one
// interval, after which a change goes on at once.
bool settles(const MouseTracker& tracker)
{
    if (!QTest::qWaitFor([&] { return tracker.isIdle(); }, 2000))
        return false;
    // Idle says only that nothing is waiting; the last update may still be less than an interval
    // old. The extra millisecond puts the next change past the interval's end.
    QTest::qWait(int(MouseTracker::interval.count()) + 1);
    return tracker.isIdle();
}

TEST(MouseTracker, CaptureIsAltOrCtrlWhateverElseIsHeld)
{
    // Alt with Shift still captures, so the test must be for the presence of a bit, not for
    // equality.
    const std::pair<Qt::KeyboardModifiers, bool> cases[] = {
        {Qt::NoModifier, false},
        {Qt::AltModifier, true},
        {Qt::ControlModifier, true},
        {Qt::AltModifier | Qt::ControlModifier, true},
        {Qt::AltModifier | Qt::ShiftModifier, true},
        {Qt::ShiftModifier, false},
        {Qt::MetaModifier, false},
        {Qt::KeypadModifier, false},
    };
    for (const auto& [modifiers, capture] : cases) {
        EXPECT_EQ(MouseTracker::isCapture(modifiers), capture) << modifiers.toInt();
        FakePointer pointer;
        pointer.now.modifiers = modifiers;
        EXPECT_EQ(MouseTracker::captureHeld(pointer), capture);
    }
}

TEST(MouseTracker, FollowsThePointerBetweenStartAndStopOnly)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Updates updates;

    tracker.stop(); // never started: nothing happens
    EXPECT_FALSE(tracker.isFollowing());
    tracker.start();
    tracker.start();
    EXPECT_EQ(pointer.starts, 1) << "a second start must not start the source again";

    pointer.move(at(5, 5));
    ASSERT_TRUE(settles(tracker));
    EXPECT_TRUE(updates.seen.empty()) << "without a callback nothing is handed on";

    tracker.setOnUpdate(updates.callback());
    // No event loop runs between the move and the check, so the update has to arrive from within
    // move() itself.
    pointer.move(at(10, 20));
    EXPECT_EQ(updates.seen, (std::vector<Update>{{{10, 20}, false}})) << "after a still spell, a change goes on at once";

    tracker.stop();
    EXPECT_FALSE(tracker.isFollowing());
    EXPECT_FALSE(pointer.started);
    Q_EMIT pointer.changed(at(30, 40)); // a source that pushes late is not heard
    QTest::qWait(3 * MouseTracker::interval.count());
    EXPECT_EQ(updates.seen.size(), 1u);

    tracker.start();
    // Sent to the place of the last update on purpose: without a restart in between it would count
    // as no change.
    pointer.move(at(10, 20));
    EXPECT_EQ(updates.seen.size(), 2u) << "after a start, the first sample goes on even where the last one was";
}

TEST(MouseTracker, ABurstGoesOnByItsFirstAtOnceAndItsLastAfterTheInterval)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Updates updates;
    tracker.setOnUpdate(updates.callback());
    tracker.start();

    // The loop never returns to the event loop, so no timer can fire: 1 goes on, and 2 to 10
    // replace one another while waiting.
    for (int x = 1; x <= 10; ++x)
        pointer.move(at(x, 0));
    EXPECT_EQ(updates.seen, (std::vector<Update>{{{1, 0}, false}}));
    EXPECT_FALSE(tracker.isIdle());

    ASSERT_TRUE(settles(tracker));
    EXPECT_EQ(updates.seen, (std::vector<Update>{{{1, 0}, false}, {{10, 0}, false}}))
        << "the last of the burst, and nothing while the pointer is still";

    // A burst that ends where the last update was changes nothing.
    pointer.move(at(11, 0));
    // 11 has gone on already; 12 waits and is then replaced by 11, which equals the last update.
    // The total is therefore three: 1, 10 and 11.
    pointer.move(at(12, 0));
    pointer.move(at(11, 0));
    ASSERT_TRUE(settles(tracker));
    EXPECT_EQ(updates.seen.back(), (Update{{11, 0}, false}));
    EXPECT_EQ(updates.seen.size(), 3u);
}

TEST(MouseTracker, SteadyMovesGoOnAtMostOncePerIntervalInTheirOrder)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Updates updates;
    tracker.setOnUpdate(updates.callback());
    tracker.start();

    // A move every 5 ms, faster than the tracker may hand them on.
    int x = 0;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        pointer.move(at(++x, 0));
        if (x == 80)
            mover.stop();
    });
    mover.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mover.isActive(); }, 10000));
    ASSERT_TRUE(settles(tracker));

    // Three updates give the loop below at least two gaps to check.
    ASSERT_GE(updates.seen.size(), 3u);
    EXPECT_LT(updates.seen.size(), 80u) << "moves are coalesced";
    EXPECT_EQ(updates.seen.front().position.x, 1);
    EXPECT_EQ(updates.seen.back().position.x, 80) << "the last move always goes on";
    // The clock is read in the callback, a few microseconds after the
    // tracker's own; a millisecond covers that.
    const qint64 leastGap = std::chrono::nanoseconds(MouseTracker::interval - std::chrono::milliseconds(1)).count();
    for (std::size_t i = 1; i < updates.seen.size(); ++i) {
        EXPECT_GT(updates.seen[i].position.x, updates.seen[i - 1].position.x) << "in the order they came, at " << i;
        EXPECT_GE(updates.at[i] - updates.at[i - 1], leastGap) << "two updates within one interval, at " << i;
    }
}

TEST(MouseTracker, ACaptureKeyWithThePointerStillGoesOnAndOtherKeysDoNot)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Updates updates;
    tracker.setOnUpdate(updates.callback());
    tracker.start();
    const Update still{{120, 80}, false};
    const Update capturing{{120, 80}, true};

    pointer.move(at(120, 80));
    ASSERT_TRUE(settles(tracker));
    pointer.move(at(120, 80, Qt::ShiftModifier));
    ASSERT_TRUE(settles(tracker));
    EXPECT_EQ(updates.seen, (std::vector<Update>{still})) << "Shift alone is no capture";

    pointer.move(at(120, 80, Qt::AltModifier));
    EXPECT_EQ(updates.seen.back(), capturing) << "pressed after a still spell: on at once";
    // Adding Shift to Alt changes the modifiers but not the capture state, so the count stays at
    // two.
    pointer.move(at(120, 80, Qt::AltModifier | Qt::ShiftModifier));
    ASSERT_TRUE(settles(tracker));
    EXPECT_EQ(updates.seen.size(), 2u);

    // Pressed and released within one interval: the release is the last word.
    pointer.move(at(120, 80));
    ASSERT_TRUE(settles(tracker));
    // The press goes on at once and the release waits. It differs from the press, the last update
    // handed on, so it is not dropped as a repeat.
    pointer.move(at(120, 80, Qt::ControlModifier));
    pointer.move(at(120, 80));
    ASSERT_TRUE(settles(tracker));
    EXPECT_EQ(updates.seen, (std::vector<Update>{still, capturing, still, capturing, still}));
}

TEST(MouseTracker, KeepsFollowingWhileAMenuIsOpen)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Updates updates;
    tracker.setOnUpdate(updates.callback());
    tracker.start();

    QMenu menu;
    menu.addAction(QStringLiteral("Identify Displays"));
    int x = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] { pointer.move(at(++x, 0)); });
    mover.start(10);
    // Taken while the menu is still open, so updates that arrive after it closes cannot help the
    // test pass.
    std::size_t duringMenu = 0;
    QTimer::singleShot(400, &menu, [&] {
        duringMenu = updates.seen.size();
        menu.close();
    });
    // exec() blocks in an event loop of its own, and the tracker's timing has to work inside it.
    // The first move alone would give one update; four need held-back ones to be delivered too.
    menu.exec(QPoint(10, 10));
    EXPECT_GE(duringMenu, 4u);
}

TEST(MouseTracker, ATrackerThatIsGoneStopsItsSourceAndHandsOnNothingMore)
{
    FakePointer pointer;
    int calls = 0;
    {
        MouseTracker tracker(pointer);
        tracker.setOnUpdate([&calls](Point, bool) { ++calls; });
        tracker.start();
        pointer.move(at(1, 1));
        pointer.move(at(2, 2)); // waits for the interval's end
    }
    EXPECT_FALSE(pointer.started);
    Q_EMIT pointer.changed(at(3, 3));
    // Runs the event loop well past the moment when the second move would have been due. The count
    // stays at one, the first move.
    QTest::qWait(3 * MouseTracker::interval.count());
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vantora
