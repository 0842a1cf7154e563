/*
 * Drives a DisplayLabeler with fake screens, a fake pointer and a test defaults store, then
 * compares what its badges hold with worked-out values. The usual path is to set up the fakes,
 * call showWith(), feed samples through applyMouse() or the fake pointer, and check with
 * expectShown() or expectBadges(). The fakes belong to the fixture, so a test can change them
 * under a running labeler. The first sample is applied inside show(), so a test that looks at the
 * first picture places the pointer beforehand. Coordinates have y pointing up: a display at y 300
 * lies above one at y 0.
 */
#include "display/DisplayInfo.h"
#include "display/LabelModel.h"
#include "display/PositionStore.h"
#include "platform/Defaults.h"
#include "presentation/BadgeMoveBar.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/LabelView.h"
#include "presentation/LabelWindow.h"
#include "presentation/Theme.h"
#include "support/FakeDrawing.h"
#include "support/FakePointer.h"
#include "support/FakeScreens.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vantora {
namespace {

using test::FakePointer;
using test::FakeScreenList;
using test::makeScreen;

// What one badge shows after a sample.
struct Shown
{
    bool isHere;
    // Empty when this display holds the pointer, when no display does, and when the pointer's
    // position is not told.
    std::optional<QString> mouseOnName;
    // The pointer's distance from this display's frame as a share of the distance from that frame
    // to the farthest corner of the whole arrangement: 0 at the frame, 1 at that corner.
    double distanceFill;
    // Only whether there is an angle; its value is compared separately. A display holding the
    // pointer has none, nor has a badge that knows of no pointer.
    bool hasAngle;
};

class DisplayLabelerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The labeler is built later, in showWith() or in the test itself, so it starts from the
        // defaults as this call leaves them.
        test::freshDefaults();
    }

    void showWith(std::vector<ScreenPtr> screens)
    {
        screenList_.setScreens(std::move(screens));
        // On a second call the new labeler is built before the assignment destroys the old one, so
        // for a moment both exist on the same fakes.
        labeler_ = std::make_unique<DisplayLabeler>(screenList_, pointer_, test::defaults(), theme_);
        labeler_->show();
    }

    // Every badge, in the given form, takes the pointer or lets it through.
    void expectBadges(bool showPointer, bool takeInput) const
    {
        // Without a badge the loop below would pass without checking anything. The assertion
        // leaves only this helper, not the test that called it.
        ASSERT_FALSE(labeler_->windows().empty());
        for (const auto& window : labeler_->windows()) {
            EXPECT_EQ(window->view().showsPointer(), showPointer);
            EXPECT_EQ(window->ignoresMouseEvents(), !takeInput);
            // Taking input means two things together: clicks no longer fall through the window,
            // and a drag needs no key held.
            EXPECT_EQ(window->dragsWithoutKey(), takeInput);
        }
    }

    // Copies the values out of the live models, in window order, so a later sample cannot alter a
    // result already taken.
    std::vector<Shown> shown() const
    {
        std::vector<Shown> result;
        for (const auto& window : labeler_->windows()) {
            const LabelModel& m = window->model();
            result.push_back({m.isHere(), m.mouseOnName(), m.distanceFill(), m.arrowAngle().has_value()});
        }
        return result;
    }

    void expectShown(const std::vector<Shown>& expected) const
    {
        const auto actual = shown();
        // Guards the indexing below: with fewer badges than expected, actual[i] would read past
        // the end.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].isHere, expected[i].isHere);
            EXPECT_EQ(actual[i].mouseOnName, expected[i].mouseOnName);
            EXPECT_DOUBLE_EQ(actual[i].distanceFill, expected[i].distanceFill);
            EXPECT_EQ(actual[i].hasAngle, expected[i].hasAngle);
        }
    }

    FakeScreenList screenList_;
    FakePointer pointer_;
    Theme theme_{test::defaults()};
    // Declared last and so destroyed first, while the screens, pointer and theme it was given
    // still exist.
    std::unique_ptr<DisplayLabeler> labeler_;
};

const QString nameA = QStringLiteral("A");
const QString nameB = QStringLiteral("B");

TEST_F(DisplayLabelerTest, MarksTheHereDisplayAndGivesTheOthersNameFillAndAngle)
{
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    ASSERT_EQ(labeler_->windows().size(), 2u);

    labeler_->applyMouse({100, 150}, false);
    // The pointer is 300 left of B's frame, and the far side of the arrangement is 400 from B, so
    // B's fill is 300 / 400 = 0.75.
    expectShown({{true, std::nullopt, 0.0, false}, {false, nameA, 0.75, true}});

    const LabelWindow& b = *labeler_->windows()[1];
    // The angle starts at the centre of the badge, not of the display, so it depends on where the
    // window was placed.
    EXPECT_DOUBLE_EQ(*b.model().arrowAngle(), DisplayLabeler::arrowAngle({100, 150}, b.badgeCenter()));
    for (const auto& window : labeler_->windows())
        EXPECT_TRUE(window->ignoresMouseEvents());
}

TEST(DisplayLabeler, TheArrowPointsFromTheBadgeTowardThePointer)
{
    // From badge to pointer is -400 across and -120 up; atan2(-120, -400) is about 0.2915 - pi,
    // which gives -2.8501.
    EXPECT_NEAR(DisplayLabeler::arrowAngle({100, 150}, {500, 270}), -2.8501, 1e-4);
    EXPECT_DOUBLE_EQ(DisplayLabeler::arrowAngle({10, 0}, {0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(DisplayLabeler::arrowAngle({0, 10}, {0, 0}), M_PI / 2);
    // A pointer below the badge gives a negative angle, because y points up.
    EXPECT_DOUBLE_EQ(DisplayLabeler::arrowAngle({0, -10}, {0, 0}), -M_PI / 2);
}

// A frame holds its left and top edges but not its right and bottom ones. Two neighbours thus
// never both claim a shared edge, while the outermost right and bottom edges belong to no display.
TEST_F(DisplayLabelerTest, EdgesBelongToTheRightAndLowerDisplay)
{
    // A at the bottom left, B to its right, C above A.
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300}),
              makeScreen(QStringLiteral("C"), 3, {0, 300, 400, 300})});
    // Each display's farthest corner of the 800 x 600 arrangement is 500 away.
    const struct
    {
        const char* label;
        Point pointer;
        // In the order A, B, C. For the far corner, A is 400 and 300 away, so 500 / 500; B is 300
        // below it and C is 400 to its left.
        std::vector<Shown> expected;
    } cases[] = {
        {"shared vertical edge", {400, 150},
         {{false, nameB, 0.0, true}, {true, std::nullopt, 0.0, false}, {false, nameB, 150.0 / 500, true}}},
        {"shared horizontal edge", {100, 300},
         {{true, std::nullopt, 0.0, false}, {false, nameA, 300.0 / 500, true}, {false, nameA, 0.0, true}}},
        {"bottom edge of the lowest display", {100, 0},
         {{false, std::nullopt, 0.0, true}, {false, std::nullopt, 300.0 / 500, true},
          {false, std::nullopt, 300.0 / 500, true}}},
        {"far corner of the arrangement", {800, 600},
         {{false, std::nullopt, 1.0, true}, {false, std::nullopt, 300.0 / 500, true},
          {false, std::nullopt, 400.0 / 500, true}}},
    };
    // The cases run on one labeler, so each sample must also clear what the previous one marked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        labeler_->applyMouse(c.pointer, false);
        expectShown(c.expected);
    }
}

TEST_F(DisplayLabelerTest, OneDisplayAndTwinDisplays)
{
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300})});
    labeler_->applyMouse({10, 10}, false);
    expectShown({{true, std::nullopt, 0.0, false}});
    labeler_->applyMouse({500, 10}, false); // off the only display: D is 0
    // The pointer is 100 away, but the only frame is the whole arrangement and the divisor is 0.
    // The fill must come out as 0, not as infinity, while the arrow still gets its angle.
    expectShown({{false, std::nullopt, 0.0, true}});

    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {0, 0, 400, 300})});
    labeler_->applyMouse({10, 10}, false);
    // Both frames contain the pointer, so both badges are marked; the search must not stop at the
    // first match.
    expectShown({{true, std::nullopt, 0.0, false}, {true, std::nullopt, 0.0, false}});
}

TEST_F(DisplayLabelerTest, ADisplayWithoutBadgeStillHoldsThePointerAndWidensTheArrangement)
{
    // The second screen has no number and gets no badge, yet its frame counts in the arrangement.
    // Without it, A would have a divisor of 0 and no name to show.
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(QStringLiteral("Projector"), std::nullopt, {400, 0, 400, 300})});
    ASSERT_EQ(labeler_->windows().size(), 1u);
    labeler_->applyMouse({600, 150}, false);
    // 600 is 200 past A's right edge, and the arrangement reaches 400 past it.
    expectShown({{false, QStringLiteral("Projector"), 200.0 / 400.0, true}});
}

TEST_F(DisplayLabelerTest, AnIdenticalSampleDoesNothingAndCaptureOnlyTogglesClickThrough)
{
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    // Applied before the spies exist, so the changes of the first sample are not counted.
    labeler_->applyMouse({100, 150}, false);

    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& window : labeler_->windows()) {
        const LabelModel* model = &window->model();
        for (const auto signal : {QMetaMethod::fromSignal(&LabelModel::isHereChanged),
                                  QMetaMethod::fromSignal(&LabelModel::mouseOnNameChanged),
                                  QMetaMethod::fromSignal(&LabelModel::distanceFillChanged),
                                  QMetaMethod::fromSignal(&LabelModel::arrowAngleChanged)})
            spies.push_back(std::make_unique<QSignalSpy>(model, signal));
    }
    // Sums over every model and signal, so a single stray notification from any badge shows up.
    const auto notifications = [&] {
        int n = 0;
        for (const auto& spy : spies)
            n += int(spy->size());
        return n;
    };

    labeler_->applyMouse({100, 150}, false);
    EXPECT_EQ(notifications(), 0);

    // The position is the same but the capture flag differs, so the sample may not be dropped as
    // identical.
    labeler_->applyMouse({100, 150}, true);
    for (const auto& window : labeler_->windows())
        EXPECT_FALSE(window->ignoresMouseEvents());
    labeler_->applyMouse({100, 150}, false);
    for (const auto& window : labeler_->windows())
        EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_EQ(notifications(), 0) << "the same values again must not notify";
}

TEST_F(DisplayLabelerTest, RefreshRebuildsForTheCurrentDisplaysAndAppliesThePointerAtOnce)
{
    auto b = makeScreen(nameB, 2, {400, 0, 400, 300});
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), b});
    // refresh() takes its position from the fake, applyMouse() from its argument. Both name the
    // same point, so the rebuilt badges must be marked although the sample equals the last one
    // applied.
    pointer_.now.position = {500, 100};
    labeler_->applyMouse({500, 100}, false);

    // Pointer at rest: the fresh set is marked without waiting for a move.
    labeler_->refresh();
    ASSERT_EQ(labeler_->windows().size(), 2u);
    // The pointer is 100 inside B and so 100 from A, whose farthest corner is 400 away.
    expectShown({{false, nameB, 100.0 / 400.0, true}, {true, std::nullopt, 0.0, false}});

    // Keeps the same A and drops the display under the pointer, which still reports {500, 100}.
    screenList_.setScreens({screenList_.screens()[0]});
    labeler_->refresh();
    ASSERT_EQ(labeler_->windows().size(), 1u);
    EXPECT_EQ(labeler_->windows()[0]->info().name(), nameA);
}

TEST_F(DisplayLabelerTest, ShowAppliesThePointerAtOnceEvenWhenItHasNotMoved)
{
    // Set before showWith(), since show() reads it and no move follows.
    pointer_.now.position = {500, 100};
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    const std::vector<Shown> pointerOnB{{false, nameB, 100.0 / 400.0, true}, {true, std::nullopt, 0.0, false}};
    expectShown(pointerOnB);

    // Shown again with the pointer where the last applied sample left it: the
    // tracker's samples equal that one, so only show() can light the badge.
    labeler_->hide();
    labeler_->show();
    expectShown(pointerOnB);
    // The equal sample that a tracker would send next must leave the lit badge as it is.
    labeler_->applyMouse({500, 100}, false);
    expectShown(pointerOnB);
}

TEST_F(DisplayLabelerTest, FollowsThePointerWhileShownAndLetsBadgesTakeInputWhileACaptureKeyIsHeld)
{
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    EXPECT_TRUE(pointer_.started);

    // Goes through the source that show() started, unlike applyMouse(), which calls the labeler
    // directly.
    pointer_.move({{500, 100}, Qt::NoModifier});
    expectShown({{false, nameB, 100.0 / 400.0, true}, {true, std::nullopt, 0.0, false}});

    // Only the modifier changes, so a check of the position alone would miss it.
    pointer_.move({{500, 100}, Qt::AltModifier});
    const auto takeInput = [&] {
        for (const auto& window : labeler_->windows()) {
            if (window->ignoresMouseEvents())
                return false;
        }
        return true;
    };
    // qWaitFor() runs the event loop until the condition holds or two seconds pass, so the change
    // may come with a later event.
    EXPECT_TRUE(QTest::qWaitFor(takeInput, 2000)) << "Alt held with the pointer still";
    pointer_.move({{500, 100}, Qt::NoModifier});
    EXPECT_TRUE(QTest::qWaitFor([&] { return labeler_->windows()[0]->ignoresMouseEvents(); }, 2000));

    labeler_->hide();
    EXPECT_FALSE(pointer_.started);
}

TEST_F(DisplayLabelerTest, HiddenBadgesAreGoneAndRefreshLeavesThemGone)
{
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300})});
    labeler_->hide();
    EXPECT_FALSE(labeler_->visible());
    EXPECT_TRUE(labeler_->windows().empty());

    // A refresh rebuilds only what is shown; it must not bring back badges that were hidden.
    labeler_->refresh();
    EXPECT_TRUE(labeler_->windows().empty());

    labeler_->show();
    EXPECT_EQ(labeler_->windows().size(), 1u);
}

TEST_F(DisplayLabelerTest, NoDisplaysMeansNoBadgesAndHarmlessSamples)
{
    showWith({});
    // With no frames there is no arrangement to measure and no window to toggle, even with the
    // capture flag set.
    labeler_->applyMouse({1, 1}, true);
    EXPECT_TRUE(labeler_->windows().empty());
}

TEST_F(DisplayLabelerTest, BadgesCarryTheContextMenuGivenBeforeTheirBuild)
{
    QMenu menu;
    screenList_.setScreens({makeScreen(nameA, 1, {0, 0, 400, 300})});
    // Built by hand because showWith() shows the badges at once, before a menu could be given.
    labeler_ = std::make_unique<DisplayLabeler>(screenList_, pointer_, test::defaults(), theme_);
    labeler_->setContextMenu(&menu);
    labeler_->show();
    EXPECT_EQ(labeler_->windows()[0]->contextMenu(), &menu);
}

TEST_F(DisplayLabelerTest, WithoutThePointerTheBadgesOnlySayWhichDisplayIsWhich)
{
    pointer_.position = false;
    // The point lies on A, so a labeler that read it in spite of the missing ability would light
    // A's badge.
    pointer_.now.position = {100, 150};
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    EXPECT_EQ(pointer_.starts, 0) << "nothing follows a pointer the desktop does not tell of";
    expectBadges(false, false);
    // No angle either. That sets this state apart from a pointer off every display, which still
    // gives each badge an arrow.
    const std::vector<Shown> neutral{{false, std::nullopt, 0.0, false}, {false, std::nullopt, 0.0, false}};
    expectShown(neutral);

    labeler_->refresh();
    EXPECT_EQ(pointer_.starts, 0);
    expectBadges(false, false);
    expectShown(neutral);
}

TEST_F(DisplayLabelerTest, ASourceThatStopsOrStartsTellingChangesTheBadgesAndTheFollowing)
{
    // The pointer rests here throughout, so every change below comes from the abilities alone.
    pointer_.now.position = {100, 150};
    showWith({makeScreen(nameA, 1, {0, 0, 400, 300}), makeScreen(nameB, 2, {400, 0, 400, 300})});
    ASSERT_TRUE(pointer_.started);

    pointer_.setAbilities(false, false);
    EXPECT_FALSE(pointer_.started);
    expectBadges(false, false);
    expectShown({{false, std::nullopt, 0.0, false}, {false, std::nullopt, 0.0, false}});

    pointer_.setAbilities(true, false);
    EXPECT_TRUE(pointer_.started);
    expectBadges(true, false);
    // The position is applied as soon as it is told again, without waiting for a move.
    expectShown({{true, std::nullopt, 0.0, false}, {false, nameA, 0.75, true}});

    labeler_->hide();
    pointer_.setAbilities(false, false);
    // An ability that returns while the badges are hidden must neither start the source nor build
    // windows.
    pointer_.setAbilities(true, true);
    EXPECT_FALSE(pointer_.started) << "hidden badges follow nothing";
    EXPECT_TRUE(labeler_->windows().empty());
}

TEST_F(DisplayLabelerTest, MovingLetsEveryBadgeTakeThePointerUntilItEnds)
{
    // With no modifiers told, startMoving() is the one thing in this test that makes badges take
    // input.
    pointer_.modifiers = false;
    auto primary = makeScreen(nameA, 1, {0, 0, 400, 300});
    // Leaves 20 free at the top, so the bar's place shows whether the visible frame or the full
    // one was used.
    primary->setVisibleFrame(Rect{0, 0, 400, 280});
    showWith({primary, makeScreen(nameB, 2, {400, 0, 400, 300})});

    const struct
    {
        const char* label;
        std::function<void(BadgeMoveBar&)> end;
    } enders[] = {
        {"Done", [](BadgeMoveBar& bar) { bar.doneButton().click(); }},
        // The button holds the keyboard focus; Escape passes through it.
        {"Escape", [](BadgeMoveBar& bar) { QTest::keyClick(&bar.doneButton(), Qt::Key_Escape); }},
        {"refresh", [this](BadgeMoveBar&) { labeler_->refresh(); }},
        {"hide", [this](BadgeMoveBar&) { labeler_->hide(); }},
    };
    for (const auto& e : enders) {
        SCOPED_TRACE(e.label);
        // Lets the enders stand in any order, but the check after the loop relies on the last one
        // hiding the badges.
        if (!labeler_->visible())
            labeler_->show();
        labeler_->startMoving();
        ASSERT_TRUE(labeler_->isMoving());
        expectBadges(true, true);

        BadgeMoveBar* bar = labeler_->moveBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->frame().center().x, 200) << "centred on the primary display";
        // With y up, the bar's top edge lies 16 below the top of the visible frame: 280 - 16 =
        // 264.
        EXPECT_EQ(bar->frame().maxY(), 280 - 16) << "at the top of its free area";
        EXPECT_FALSE(bar->windowFlags() & Qt::WindowTransparentForInput);
        EXPECT_FALSE(bar->windowFlags() & Qt::WindowDoesNotAcceptFocus) << "it takes the keys";

        // Samples without capture keys, as where the position alone is told,
        // leave the badges movable; choosing the mode again changes nothing.
        pointer_.move({{500, 100}, Qt::NoModifier});
        labeler_->applyMouse({510, 100}, false);
        // A second call must keep the existing bar; a new one would leave two on screen or lose
        // the first.
        labeler_->startMoving();
        EXPECT_EQ(labeler_->moveBar(), bar);
        expectBadges(true, true);

        // Turns null when the bar is destroyed, which the raw pointer cannot tell.
        const QPointer<BadgeMoveBar> watched(bar);
        e.end(*bar);
        EXPECT_FALSE(labeler_->isMoving());
        EXPECT_EQ(labeler_->moveBar(), nullptr);
        // After hiding there are no windows, and expectBadges() fails on an empty set.
        if (labeler_->visible())
            expectBadges(true, false);
        // No event loop runs here, so a deletion left to it is carried out by hand. Deleting at
        // once would destroy the Done button during its own click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull()) << "the bar goes";
    }

    ASSERT_FALSE(labeler_->visible());
    labeler_->startMoving();
    EXPECT_FALSE(labeler_->isMoving()) << "no badges, nothing to move";
}

TEST_F(DisplayLabelerTest, ADesktopThatDrawsGetsTheBadgesAndTheProgramFollowsNoPointerMeanwhile)
{
    test::FakeDrawing drawing;
    const auto a = makeScreen(nameA, 1, {0, 0, 400, 300});
    const auto b = makeScreen(nameB, 2, {400, 0, 400, 300});
    // Saved before the labeler exists, under the key made from the same screen, so B's badge
    // starts with an offset and A's has none.
    PositionStore::save(test::defaults(), {30, 40}, DisplayInfo::make(b)->stableKey());
    screenList_.setScreens({a, b});
    labeler_ = std::make_unique<DisplayLabeler>(screenList_, pointer_, test::defaults(), theme_);
    labeler_->setDrawing(&drawing);
    labeler_->show();

    EXPECT_TRUE(labeler_->windows().empty());
    EXPECT_FALSE(pointer_.started);
    ASSERT_EQ(drawing.badges.size(), 2u);
    EXPECT_EQ(drawing.badges[0].name, nameA);
    EXPECT_EQ(drawing.badges[0].label, DisplayInfo::make(a)->badgeText());
    EXPECT_FALSE(drawing.badges[0].offset);
    EXPECT_EQ(drawing.badges[1].offset, (Point{30, 40}));
    // The placeholder must arrive unfilled, because the display's name changes as the pointer
    // moves.
    EXPECT_TRUE(drawing.settings.mouseOn.contains(QStringLiteral("%1")));

    // A colour chosen reaches it; a drop there is remembered and counted.
    theme_.setActive(QColor(0, 128, 255));
    EXPECT_EQ(drawing.settings.colour, QColor(0, 128, 255));
    QSignalSpy dragged(labeler_.get(), &DisplayLabeler::badgeDragged);
    // Stands for the user dropping A's badge on the desktop's side.
    Q_EMIT drawing.badgeMoved(a, {12, 700});
    EXPECT_EQ(dragged.count(), 1);
    EXPECT_EQ(PositionStore::savedOffset(test::defaults(), DisplayInfo::make(a)->stableKey(), {}), (Point{12, 700}));

    // Switched off: the program's own badges, following the pointer; on
    // again: the desktop's, and the program's windows go.
    drawing.setOn(false);
    EXPECT_EQ(labeler_->windows().size(), 2u);
    EXPECT_TRUE(pointer_.started);
    drawing.setOn(true);
    EXPECT_TRUE(labeler_->windows().empty());
    EXPECT_FALSE(pointer_.started);
    // Switching on again sends the full set once more, one badge for each display and not four.
    EXPECT_EQ(drawing.badges.size(), 2u);

    labeler_->hide();
    // Counts the whole test: switching off and on above did not add a hide of its own.
    EXPECT_EQ(drawing.hides, 1);
}

} // namespace
} // namespace vantora
