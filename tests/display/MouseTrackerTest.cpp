#include "display/MouseTracker.h"
#include "support/FakePointer.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::FakePointer;

struct Samples
{
    std::vector<std::pair<Point, bool>> seen;
    MouseTracker::Callback callback()
    {
        return [this](Point p, bool capture) { seen.emplace_back(p, capture); };
    }
};

TEST(MouseTracker, CaptureIsAltOrCtrlWhateverElseIsHeld)
{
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
        pointer.current.modifiers = modifiers;
        EXPECT_EQ(MouseTracker::captureHeld(pointer), capture);
    }
}

TEST(MouseTracker, StartAndStopAreIdempotent)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Samples samples;
    tracker.setOnUpdate(samples.callback());

    tracker.stop(); // never started: nothing happens
    EXPECT_FALSE(tracker.isSampling());

    tracker.start();
    tracker.start();
    tracker.stop();
    EXPECT_FALSE(tracker.isSampling()) << "a second start must not add a second timer";
    QTest::qWait(150);
    EXPECT_TRUE(samples.seen.empty());

    tracker.start();
    EXPECT_TRUE(tracker.isSampling());
    QTest::qWait(500);
    // About 15 ticks in half a second; wide bounds for a loaded machine.
    EXPECT_GE(samples.seen.size(), 5u);
    EXPECT_LE(samples.seen.size(), 17u);
}

TEST(MouseTracker, WithoutACallbackTheTicksDoNotEvenReadThePointer)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    tracker.start();
    QTest::qWait(150);
    EXPECT_EQ(pointer.reads, 0);
}

TEST(MouseTracker, ACaptureKeyPressedWithThePointerAtRestArrivesWithinATick)
{
    FakePointer pointer;
    pointer.current.position = {120, 80};
    MouseTracker tracker(pointer);
    Samples samples;
    tracker.setOnUpdate(samples.callback());
    tracker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !samples.seen.empty(); }, 1000));

    pointer.current.modifiers = Qt::AltModifier;
    const std::size_t before = samples.seen.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.seen.size() > before; }, 1000));
    EXPECT_EQ(samples.seen.back().first, (Point{120, 80}));
    EXPECT_TRUE(samples.seen.back().second);
}

TEST(MouseTracker, KeepsSamplingWhileAMenuIsOpen)
{
    FakePointer pointer;
    MouseTracker tracker(pointer);
    Samples samples;
    tracker.setOnUpdate(samples.callback());
    tracker.start();

    QMenu menu;
    menu.addAction(QStringLiteral("Identify Displays"));
    std::size_t duringMenu = 0;
    QTimer::singleShot(400, &menu, [&] {
        duringMenu = samples.seen.size();
        menu.close();
    });
    menu.exec(QPoint(10, 10));
    EXPECT_GE(duringMenu, 4u);
}

TEST(MouseTracker, ATrackerThatIsGoneStopsSampling)
{
    FakePointer pointer;
    int calls = 0;
    {
        MouseTracker tracker(pointer);
        tracker.setOnUpdate([&calls](Point, bool) { ++calls; });
        tracker.start();
        QTest::qWait(100);
    }
    const int atEnd = calls;
    QTest::qWait(100);
    EXPECT_EQ(calls, atEnd);
}

} // namespace
} // namespace vantora
