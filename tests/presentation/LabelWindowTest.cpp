/*
 * Checks a badge window that names one display: where it stands, how dragging moves it, what gets
 * stored, and when it lets clicks through. Tests start from fresh defaults, get a window from
 * windowOn, and compare its frame or the offset held in PositionStore, some after mouse events.
 * Positions are in the global space, where y grows upwards and a rectangle's origin is its bottom
 * left corner, whereas QTest points are local to the widget, with y growing downwards. Offsets
 * count from the origin of the display's frame, so on a display at 0,0 the stored offset equals
 * the badge's origin.
 */
#include "display/DisplayInfo.h"
#include "display/LabelModel.h"
#include "display/PositionStore.h"
#include "platform/Defaults.h"
#include "platform/GlobalSpace.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelView.h"
#include "presentation/LabelWindow.h"
#include "presentation/Theme.h"
#include "support/FakeScreens.h"
#include "support/FreshDefaults.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::makeScreen;

class LabelWindowTest : public testing::Test
{
protected:
    // Members are built before SetUp runs, so theme_ is made from test::defaults() ahead of this
    // call. Starting afresh keeps an offset saved by one test from placing the badge in the next,
    // since windowOn uses the same name and numbers, and hence the same key, for its screens.
    void SetUp() override
    {
        test::freshDefaults();
    }

    // The name and the three numbers at the end reappear in the key v610-m160-s0-Projector, under
    // which the tests read and write the offset; the id 5 does not. A second call replaces
    // screen_, even while a window from an earlier call is still open.
    std::unique_ptr<LabelWindow> windowOn(Rect frame, std::optional<Rect> visible = std::nullopt, bool compact = false)
    {
        screen_ = makeScreen(QStringLiteral("Projector"), 5, frame, {610, 160, 0});
        screen_->setVisibleFrame(visible);
        return std::make_unique<LabelWindow>(*DisplayInfo::make(screen_), compact, test::defaults(), theme_, clock_);
    }

    // Where the pointer is, in the global space, for the toolkit's cursor.
    static void movePointer(Point p) { QCursor::setPos(GlobalSpace::current().toQt({p.x, p.y, 0, 0}).topLeft().toPoint()); }

    // A move of the pointer to a point of the global space, as the window
    // system reports it to the window.
    static void sendMove(QWidget& window, Point to, Qt::KeyboardModifiers modifiers = Qt::AltModifier)
    {
        // A rectangle of no size stands for the point, so its top left corner is still that point
        // once y has been turned over.
        const QPointF global = GlobalSpace::current().toQt({to.x, to.y, 0, 0}).topLeft();
        // A move changes no button, but the left one is reported as held, which makes it part of a
        // drag.
        QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(&window, &move);
    }

    // Windows are given theme_ and clock_ and are locals of the tests, so they are gone before
    // these members are.
    std::shared_ptr<test::FakeScreen> screen_;
    Theme theme_{test::defaults()};
    FrameClock clock_;
};

TEST_F(LabelWindowTest, StandsInTheTopLeftCornerOfTheVisibleFrameWithoutARememberedPlace)
{
    // The visible frame reaches from y = 40 to 40 + 530 = 570, and the badge keeps 16 clear of its
    // left and top edges: the badge's top is at 554 and, being 40 high, its origin at 514. The
    // text still gives the full 800 by 600, not the visible part.
    auto window = windowOn({0, 0, 800, 600}, Rect{0, 40, 800, 530});
    const Rect frame = window->frame();
    EXPECT_EQ(frame.minX(), 16);
    EXPECT_EQ(frame.maxY(), 570 - 16);
    EXPECT_EQ(frame.height, 40);
    EXPECT_EQ(frame.width, window->view().fittingSize().width());
    EXPECT_EQ(window->badgeCenter(), frame.center());
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->model().text(), QStringLiteral("Projector \u00B7 #5 \u00B7 800\u00D7600"));
}

TEST_F(LabelWindowTest, ARememberedOffsetIsUsedAndPulledBackIntoTheVisibleFrame)
{
    // The display starts at x = 1440, so an offset of 30,40 puts the origin at 1470,40.
    PositionStore::save(test::defaults(), {30, 40}, QStringLiteral("v610-m160-s0-Projector"));
    EXPECT_EQ(windowOn({1440, 0, 1280, 800})->frame().origin(), (Point{1470, 40}));

    // Far to the left: the centre ends on the left edge, half the badge outside.
    PositionStore::save(test::defaults(), {-5000, 40}, QStringLiteral("v610-m160-s0-Projector"));
    auto window = windowOn({1440, 0, 1280, 800});
    EXPECT_EQ(window->badgeCenter().x, 1440);
    // The stored offset is not rewritten by the clamp.
    EXPECT_EQ(PositionStore::savedOffset(test::defaults(), QStringLiteral("v610-m160-s0-Projector"), QString()),
              (Point{-5000, 40}));
}

TEST_F(LabelWindowTest, AltDragMovesFreelyThenClampsSavesAndSaysSo)
{
    auto window = windowOn({0, 0, 800, 800});
    window->show();
    // The spy records from here on, so it has to be in place before the press.
    QSignalSpy dropped(window.get(), &LabelWindow::dragFinished);
    const Point start = window->frame().origin();
    const Point centreBefore = window->badgeCenter();

    // Pressed 10 right of and 10 above the badge's origin.
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::AltModifier, QPoint(10, 30));
    // The pointer has gone on by the time the press is handled: the drag
    // still holds the badge where it was pressed.
    movePointer(start + Point{300, 300});
    // The badge is held 10,10 from its origin, so the origin is the pointer less that: -1990 - 10
    // = -2000 across and 10 - 10 = 0 up.
    sendMove(*window, start + Point{-1990, 10}); // far off the display, still 10 into the badge
    EXPECT_EQ(window->frame().origin(), (start + Point{-2000, 0})) << "no clamping while dragging";
    EXPECT_EQ(window->badgeCenter(), centreBefore) << "the centre moves only when dropped";

    // QTest wants a point local to the widget, hence the mapping. movePointer left the cursor 300
    // right of start, so a badge that followed the release would stand on the display; the centre
    // at x = 0 shows that the last move decides the place.
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::AltModifier, window->mapFromGlobal(QCursor::pos()));
    const Rect frame = window->frame();
    EXPECT_EQ(frame.center().x, 0) << "dropped off the display, the badge comes back to its edge";
    EXPECT_EQ(window->badgeCenter(), frame.center());
    EXPECT_EQ(PositionStore::savedOffset(test::defaults(), QStringLiteral("v610-m160-s0-Projector"), QString()),
              frame.origin());
    EXPECT_EQ(dropped.size(), 1);
}

TEST_F(LabelWindowTest, AnAltClickWithoutMovementStillSavesAndSaysSo)
{
    auto window = windowOn({0, 0, 800, 800});
    window->show();
    // The place is stored by the time the drop is announced.
    std::optional<Point> savedWhenDropped;
    QObject::connect(window.get(), &LabelWindow::dragFinished, [&] {
        savedWhenDropped =
            PositionStore::savedOffset(test::defaults(), QStringLiteral("v610-m160-s0-Projector"), QString());
    });
    // The click is a press and a release with no move between them, so the drop has to be
    // announced and stored without one.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::AltModifier, QPoint(5, 35));
    // The optional stays empty if the signal does not come, and the comparison then fails too.
    EXPECT_EQ(savedWhenDropped, window->frame().origin());
}

TEST_F(LabelWindowTest, APlainDragMovesOnlyAMovableBadgeAndStoresItAsAltDragDoes)
{
    const QString key = QStringLiteral("v610-m160-s0-Projector");
    // The Alt-drag comes first because its result becomes the reference, altDropped, which the
    // plain drag of a movable badge must match. The last case must leave the badge and the store
    // as they were.
    const struct
    {
        const char* label;
        Qt::KeyboardModifiers modifiers;
        bool movable;
    } cases[] = {
        {"Alt-drag", Qt::AltModifier, false},
        {"plain drag, movable", Qt::NoModifier, true},
        {"plain drag", Qt::NoModifier, false},
    };
    std::optional<Point> altDropped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the offset saved by the pass before would shift the next window's start
        // and would still be found in the pass that expects nothing saved.
        test::freshDefaults();
        auto window = windowOn({0, 0, 800, 800});
        window->setDragsWithoutKey(c.movable);
        window->show();
        QSignalSpy dropped(window.get(), &LabelWindow::dragFinished);
        const Point start = window->frame().origin();

        // Dropped far off the display: the clamp brings it back.
        QTest::mousePress(window.get(), Qt::LeftButton, c.modifiers, QPoint(10, 30));
        // Held 10,10 from its origin, the badge goes 2000 left of and 300 above start until the
        // release.
        sendMove(*window, start + Point{-1990, 310}, c.modifiers);
        QTest::mouseRelease(window.get(), Qt::LeftButton, c.modifiers, QPoint(10, 30));

        const std::optional<Point> saved = PositionStore::savedOffset(test::defaults(), key, QString());
        if (c.modifiers == Qt::NoModifier && !c.movable) {
            EXPECT_EQ(window->frame().origin(), start);
            EXPECT_FALSE(saved);
            EXPECT_EQ(dropped.size(), 0);
            continue;
        }
        EXPECT_EQ(saved, window->frame().origin());
        EXPECT_EQ(dropped.size(), 1);
        if (!altDropped)
            altDropped = saved;
        // The first pass compares the value with itself; the check tells something from the second
        // on.
        EXPECT_EQ(saved, altDropped) << "the same place under the same key";
    }
}

TEST_F(LabelWindowTest, CtrlClickOpensTheMenuAndWinsOverAlt)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Identify Displays"));
    // The window is given the address of menu, which is declared first and so outlives it.
    auto window = windowOn({0, 0, 800, 800});
    window->setContextMenu(&menu);
    window->show();
    const Point origin = window->frame().origin();

    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(5, 5));
    // Polled for up to a second, so the menu may open after the click has been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 1000));
    menu.close();
    EXPECT_EQ(window->frame().origin(), origin);
    // An Alt-click stores the place even without movement, so an empty store shows that Ctrl kept
    // this one from counting as such.
    EXPECT_FALSE(PositionStore::savedOffset(test::defaults(), QStringLiteral("v610-m160-s0-Projector"), QString()));

    // Without a menu, a Ctrl-click does nothing at all.
    window->setContextMenu(nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(window->frame().origin(), origin);
    EXPECT_FALSE(PositionStore::savedOffset(test::defaults(), QStringLiteral("v610-m160-s0-Projector"), QString()));
}

TEST_F(LabelWindowTest, FollowsTheViewsWidthFromTheNearerSide)
{
    auto left = windowOn({0, 0, 800, 800});
    const Rect before = left->frame();
    // The window has to follow within this call, as the frame is read with no turn of the event
    // loop between. The badge stands near the left edge, so that side stays and the growth goes
    // right.
    left->model().update(false, QStringLiteral("A display with a rather long name"), 0.5, 0.0);
    const Rect after = left->frame();
    EXPECT_GT(after.width, before.width);
    EXPECT_EQ(after.minX(), before.minX());
    EXPECT_EQ(after.maxY(), before.maxY());
    EXPECT_EQ(left->width(), int(after.width));

    // An offset of 700 on a display 800 wide puts the badge in the right half, so its right edge
    // has to stay and the growth goes left.
    PositionStore::save(test::defaults(), {700, 700}, QStringLiteral("v610-m160-s0-Projector"));
    auto right = windowOn({0, 0, 800, 800});
    const Rect r0 = right->frame();
    right->model().update(false, QStringLiteral("A display with a rather long name"), 0.5, 0.0);
    EXPECT_EQ(right->frame().maxX(), r0.maxX());
}

TEST_F(LabelWindowTest, ClickThroughIsWrittenOnTheNativeWindow)
{
    auto window = windowOn({0, 0, 800, 800});
    // The native window that windowHandle() returns is there once the widget is shown. Its flags
    // are read rather than the widget's own, which could change without it; changing them through
    // QWidget::setWindowFlags would hide the window.
    window->show();
    window->setIgnoresMouseEvents(false);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->isVisible()) << "the window must not be hidden by the change";
    window->setIgnoresMouseEvents(true);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(LabelWindowTest, CompactBadgesAre42By40)
{
    auto window = windowOn({0, 0, 800, 800}, std::nullopt, /*compact=*/true);
    // The widget's size and the frame in the global space are separate values that have to agree.
    EXPECT_EQ(window->size(), QSize(42, 40));
    EXPECT_EQ(window->frame().size(), (Size{42, 40}));
}

} // namespace
} // namespace vantora
