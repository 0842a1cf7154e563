/*
 * Checks the clock that drives animated views, and the tweens whose values they show. Clients ask
 * for frames with wake(); each tick first advances the waiting clients and then lets them present,
 * and a client whose advance() returns false drops out after that frame. Most tests put in a time
 * source of their own and call tick() by hand, while the threading test lets the clock run in real
 * time on its own thread and on the main one.
 */
#include "presentation/FrameClock.h"
#include "presentation/Tween.h"

#include <QEasingCurve>
#include <QTest>
#include <QThread>
#include <QPointF>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace vantora {
namespace {

// Records what the clock asks of it into a log shared with other clients.
struct Recorder final : FrameClock::Client
{
    // The log is kept by reference and must outlive the recorder; several recorders share one to
    // show their order.
    Recorder(std::string name, std::vector<std::string>& log, int frames)
        : name(std::move(name))
        , log(log)
        , framesLeft(frames)
    {
    }

    bool advance(double now) override
    {
        log.push_back(name + " advances to " + std::to_string(int(now)));
        // With 2 frames the first call returns true and the second false, so the count includes
        // the last frame.
        return --framesLeft > 0;
    }
    void presentFrame() override { log.push_back(name + " presents"); }

    std::string name;
    std::vector<std::string>& log;
    int framesLeft;
};

TEST(FrameClock, EveryClientAdvancesBeforeAnyPresentsAndOnlyWhileItAnimates)
{
    double now = 0;
    FrameClock clock([&now] { return now; });
    std::vector<std::string> log;
    // b asks for one frame only, yet it still presents after its final advance, as the expected
    // log shows.
    Recorder a("a", log, 2), b("b", log, 1);
    EXPECT_FALSE(clock.isTicking()) << "nothing to show, nothing ticks";

    clock.wake(a);
    clock.wake(b);
    clock.wake(a); // twice is once
    EXPECT_TRUE(clock.isTicking());
    now = 17;
    clock.tick();
    now = 34;
    clock.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a advances to 17", "b advances to 17", "a presents", "b presents",
                                             "a advances to 34", "a presents"}));
    EXPECT_FALSE(clock.isTicking()) << "the clock stops with the last change";

    log.clear();
    now = 51;
    // No client is left, so a late tick must do nothing.
    clock.tick();
    EXPECT_TRUE(log.empty());
}

TEST(FrameClock, AClientGoneIsNeverCalledAgain)
{
    double now = 0;
    FrameClock clock([&now] { return now; });
    std::vector<std::string> log;
    auto gone = std::make_unique<Recorder>("gone", log, 5);
    Recorder stays("stays", log, 5);
    clock.wake(*gone);
    clock.wake(stays);
    // Done before the client is destroyed, because wake() took it by reference and the clock does
    // not own it.
    clock.forget(*gone);
    gone.reset();
    clock.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"stays advances to 0", "stays presents"}));
}

TEST(FrameClock, TicksNoFasterThanTheDisplayRefreshes)
{
    FrameClock clock;
    const struct
    {
        double hertz;
        // In whole milliseconds, rounded up: 30 Hz gives 33.3 and so 34. Rates of zero, below zero
        // or NaN count as 60 Hz, 1000 / 60 = 16.7 and so 17.
        int interval;
    } cases[] = {{60, 17}, {59.94, 17}, {144, 7}, {30, 34}, {0, 17}, {-5, 17}, {std::nan(""), 17}};
    for (const auto& c : cases) {
        clock.setRefreshRate(c.hertz);
        EXPECT_EQ(clock.interval(), c.interval) << c.hertz << " Hz";
    }
}

// Counts its frames and where they were made, for a few frames.
struct Counter final : FrameClock::Client
{
    explicit Counter(FrameClock& clock)
        : clock(clock)
    {
    }

    bool advance(double) override
    {
        threads.insert(QThread::currentThread());
        // Asks for more after the first and second frame and ends with the third.
        return ++frames < 3;
    }
    void presentFrame() override {}

    FrameClock& clock;
    // Atomic because the test polls it from the main thread without taking the lock.
    std::atomic<int> frames = 0;
    std::set<QThread*> threads; // read under the clock's lock
};

TEST(FrameClock, OnAThreadOfItsOwnItTicksThereAndOnlyWhileNeeded)
{
    FrameClock clock;
    clock.setPacing(FrameClock::Pacing::ownThread);
    Counter counter(clock);
    clock.wake(counter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.frames >= 3; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock.isTicking(); }, 1000)) << "idle once the change has ended";
    // Long enough for several ticks at 17 ms, so a clock that failed to stop would push the count
    // past 3.
    QTest::qWait(100);
    EXPECT_EQ(counter.frames, 3) << "no tick without a change";
    {
        const std::lock_guard held(clock.lock());
        EXPECT_EQ(counter.threads.size(), 1u);
        EXPECT_NE(*counter.threads.begin(), QThread::currentThread());
    }

    // Woken again, and back on the main thread.
    counter.frames = 0;
    clock.setPacing(FrameClock::Pacing::mainThread);
    clock.wake(counter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.frames >= 3; }, 2000));
    const std::lock_guard held(clock.lock());
    EXPECT_TRUE(counter.threads.count(QThread::currentThread()));
    // The counter is destroyed before the clock, so it has to be taken off first.
    clock.forget(counter);
}

TEST(Tween, FollowsItsCurveFromStartToEnd)
{
    QEasingCurve reference(QEasingCurve::BezierSpline);
    reference.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    // From 10 to 20, starting at 100 and lasting 150: halfway, at 175, the value is 15.
    const Tween easeInOut{10, 20, 100, 150, Curve::easeInOut};
    const Tween linear{1, -1, 100, 80, Curve::linear};
    for (const double t : {0.0, 0.1, 0.25, 0.5, 0.7, 0.9, 1.0}) {
        EXPECT_NEAR(easeInOut.valueAt(100 + 150 * t), 10 + 10 * reference.valueForProgress(t), 1e-3) << t;
        EXPECT_NEAR(linear.valueAt(100 + 80 * t), 1 - 2 * t, 1e-9) << t;
    }
    EXPECT_TRUE(linear.runsAt(179.9));
    // The end, 100 + 80, is already outside the run, so a client stops on exactly that frame.
    EXPECT_FALSE(linear.runsAt(180));
    EXPECT_EQ(linear.valueAt(500), -1) << "ends on its goal exactly";
    // The goal must come without dividing by the duration of 0.
    EXPECT_EQ(Tween({3, 7, 0, 0, Curve::linear}).valueAt(0), 7) << "a change of no duration is at once";
}

} // namespace
} // namespace vantora
