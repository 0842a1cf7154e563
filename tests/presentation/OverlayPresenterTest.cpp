/*
 * Checks overlays that flash a card with name, id and size on the screens that have an id, and the
 * painting of that card. A flash makes a set of transparent windows, brings them up one per turn
 * of the event loop, fades them in together, and after the visible time fades them out and deletes
 * them. windows() lists the current set without those fading out, so tests keep QPointers to tell
 * fading from gone. Another flash replaces the current set at once but leaves a fading one alone.
 * If a desktop drawing is set and on, it gets the cards instead of windows.
 */
#include "presentation/OverlayPresenter.h"
#include "presentation/OverlayView.h"
#include "presentation/OverlayWindow.h"
#include "support/FakeDrawing.h"
#include "support/FakeScreens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using test::FakeScreenList;
using test::makeScreen;

using Tracked = std::vector<QPointer<const OverlayWindow>>;

// Every overlay window that still exists, whoever owns it.
int liveOverlays()
{
    // Hidden and fading windows are top-level widgets too, so they count; the cast gives null for
    // widgets of other types.
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<OverlayWindow*>(widget) != nullptr;
    return count;
}

bool allGone(const Tracked& windows)
{
    // A QPointer turns null when its object is destroyed. An empty list passes here and in
    // allAlive as well, which is why the sets of a second flash are asserted to hold three windows
    // before allAlive is asked about them.
    return std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); });
}

bool allAlive(const Tracked& windows)
{
    return std::none_of(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); });
}

// Timings below are checked as "not before" the scheduled moment, which
// timers guarantee, and "before the next thing that could explain it", with
// hundreds of milliseconds to spare.
class OverlayPresenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        ASSERT_NE(primary, nullptr);
        // The expected window geometries below are worked out for this primary.
        ASSERT_EQ(primary->geometry(), QRect(0, 0, 800, 800));
        // A window left over from an earlier test would spoil the counts made in this one.
        ASSERT_EQ(liveOverlays(), 0);
    }

    void TearDown() override
    {
        // Windows still fading belong to the presenter's animations.
        presenter_.reset();
        // Resetting the presenter here rather than leaving it to the fixture's destructor lets
        // this count show that no overlay outlived it.
        EXPECT_EQ(liveOverlays(), 0);
    }

    // The raw pointers of windows() would dangle once a window is deleted; these turn null
    // instead. Call it right after flash, since the list is empty from the start of the fade-out.
    Tracked track() const
    {
        Tracked result;
        for (const OverlayWindow* window : presenter_->windows())
            result.emplace_back(window);
        return result;
    }

    void flashSilently()
    {
        // gtest allows one capture of stderr at a time, so the two calls have to stay paired
        // around flash. The captured text is dropped.
        testing::internal::CaptureStderr();
        presenter_->flash();
        testing::internal::GetCapturedStderr();
    }

    void useThreeScreens()
    {
        // No id is missing, so window i belongs to screen i. The third screen lies below the first
        // and sticks out to its left, which brings negative coordinates into the geometry.
        screens_.setScreens({
            makeScreen(QStringLiteral("Main"), 1, {0, 0, 800, 800}),
            makeScreen(QStringLiteral("Right"), 2, {800, 0, 1024, 768}),
            makeScreen(QStringLiteral("Below"), 3, {-100, -480, 640, 480}),
        });
    }

    // Flashes three screens; the second overlay cannot be drawn until held_
    // lets it, as when its display is slow to take it or has just gone.
    void flashWithTheSecondHeld()
    {
        useThreeScreens();
        presenter_->flash();
        shown_ = presenter_->windows();
        // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_EQ(shown_.size(), 3u);
        // windows() gives const pointers, so the same widget is looked up among the top-level ones
        // to get a pointer through which it can be changed.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget == shown_[1])
                held_ = widget;
        }
        ASSERT_NE(held_, nullptr);
        // With updates off the widget gets no paint event. This has to come before the event loop
        // turns, or the window might be drawn already.
        held_->setUpdatesEnabled(false);
    }

    // Shorter than the program's, to keep the waits short, with each step
    // still hundreds of milliseconds clear of the next.
    static constexpr OverlayTimings quick{.visible = 1000ms, .fade = 200ms, .drawWait = 300ms};

    // Declared ahead of presenter_, which is given a reference to it, so that it is built first
    // and destroyed last.
    FakeScreenList screens_;
    std::unique_ptr<OverlayPresenter> presenter_ = std::make_unique<OverlayPresenter>(screens_, quick);
    std::vector<const OverlayWindow*> shown_;
    QWidget* held_ = nullptr;
};

TEST_F(OverlayPresenterTest, FlashCoversEveryScreenWithAClickThroughWindow)
{
    useThreeScreens();
    QElapsedTimer clock;
    clock.start();
    presenter_->flash();

    const auto windows = presenter_->windows();
    ASSERT_EQ(windows.size(), 3u);
    // Screens are given with y growing upwards, window geometry with y growing downwards from the
    // top of the primary, which is 800 high. The top of Right is at 768, so it lands at 800 - 768
    // = 32; the top of Below is at -480 + 480 = 0, so it lands at 800.
    const struct
    {
        const char* title;
        const char* subtitle;
        QRect geometry;
    } expected[] = {
        {"Main", "ID 1  •  800×800", {0, 0, 800, 800}},
        {"Right", "ID 2  •  1024×768", {800, 32, 1024, 768}},
        {"Below", "ID 3  •  640×480", {-100, 800, 640, 480}},
    };
    // No screen is skipped here, so window i takes palette slot i. The event loop has not turned
    // since flash, so the opacity must still be zero.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        const OverlayWindow& window = *windows[i];
        EXPECT_EQ(window.view().title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(window.view().subtitle(), QString::fromUtf8(expected[i].subtitle));
        EXPECT_EQ(window.view().accent(), OverlayPresenter::palette()[i]);
        EXPECT_EQ(window.geometry(), expected[i].geometry);
        EXPECT_TRUE(window.isWindow());
        EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);

        const Qt::WindowFlags flags = window.windowFlags();
        for (const Qt::WindowType flag : {Qt::WindowTransparentForInput, Qt::WindowStaysOnTopHint,
                                          Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus})
            EXPECT_TRUE(flags.testFlag(flag)) << std::hex << flag;
        EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    }
    EXPECT_EQ(liveOverlays(), 3);
    // On screen one per turn of the event loop.
    EXPECT_TRUE(windows.front()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(windows.begin(), windows.end(), [](auto* w) { return w->isVisible(); });
    }, 1000));

    // Fade-in to full opacity, taking its time.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(windows.begin(), windows.end(), [](auto* w) { return w->windowOpacity() == 1.0; });
    }, 1200));
    // The clock started before the flash, so it must show at least the fade's 200 ms, less 10 ms
    // of tolerance: 190.
    EXPECT_GE(clock.elapsed(), (quick.fade - 10ms).count());
    for (const OverlayWindow* window : windows)
        EXPECT_EQ(window->view().geometry(), window->rect()); // the view fills its window
    EXPECT_EQ(presenter_->windows().size(), 3u);
}

TEST_F(OverlayPresenterTest, TheSetFadesInTogetherOnceAllOfItIsDrawn)
{
    // The program's timings: the first frames of its fade are sampled.
    presenter_ = std::make_unique<OverlayPresenter>(screens_);
    ASSERT_NO_FATAL_FAILURE(flashWithTheSecondHeld());
    const auto opacities = [&] {
        std::vector<double> now;
        for (const OverlayWindow* window : shown_)
            now.push_back(window->windowOpacity());
        return now;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(shown_.begin(), shown_.end(), [](auto* w) { return w->isVisible(); });
    }, 1000));
    // Several frames of a fade, far less than the wait for a window that
    // never shows anything.
    QTest::qWait(100);
    EXPECT_EQ(opacities(), std::vector<double>(3, 0.0)) << "the fade began before the whole set was drawn";

    held_->setUpdatesEnabled(true);
    std::vector<double> first;
    // The predicate runs at each poll: it compares the three opacities and keeps the first sample
    // above zero. That sample dates the start of the fade. Had it begun while the second overlay
    // was still held, the opacity would be well on its way by now, not below 0.3.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto now = opacities();
        EXPECT_TRUE(now[0] == now[1] && now[1] == now[2]) << "the set fades in together";
        if (first.empty() && now[0] > 0)
            first = now;
        return now[0] == 1.0;
    }, 1500));
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first[0], 0.3) << "the fade was under way before the last overlay was drawn";
}

TEST_F(OverlayPresenterTest, AnOverlayThatIsNeverDrawnHoldsTheSetBackOnlyForAWhile)
{
    ASSERT_NO_FATAL_FAILURE(flashWithTheSecondHeld());
    // The second overlay stays held to the end. The wait of 300 ms and the fade of 200 ms add up
    // to about 500 ms, well before the fade-out at 1000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown_[0]->windowOpacity() == 1.0; }, 1500));
    EXPECT_EQ(shown_[2]->windowOpacity(), 1.0);
}

TEST_F(OverlayPresenterTest, PaletteSlotFollowsTheScreenIndex)
{
    // Each window as (index of its screen, palette slot of its card).
    using Shown = std::pair<std::size_t, std::size_t>;
    // An id of nullopt marks a screen that gets no overlay. The slot is the screen's place in the
    // list modulo 8, skipped screens included: with ids 1, nullopt, 3 the second window shows S2
    // in slot 2, and the ninth screen, at index 8, has slot 8 mod 8 = 0.
    const struct
    {
        const char* label;
        std::vector<std::optional<std::uint32_t>> ids;
        std::vector<Shown> shown;
    } cases[] = {
        {"a skipped screen keeps its slot", {1, std::nullopt, 3}, {{0, 0}, {2, 2}}},
        {"the first screen skipped", {std::nullopt, 2}, {{1, 1}}},
        {"the ninth screen starts over",
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 0}}},
        {"no usable screen", {std::nullopt}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ScreenPtr> list;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            list.push_back(makeScreen(QStringLiteral("S%1").arg(i), c.ids[i], {800.0 * double(i), 0, 800, 600}));
        // No wait is needed between cases, as a flash replaces the set of the case before, even
        // with an empty one.
        screens_.setScreens(list);
        flashSilently();

        const auto windows = presenter_->windows();
        ASSERT_EQ(windows.size(), c.shown.size());
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const auto [screen, slot] = c.shown[w];
            EXPECT_EQ(windows[w]->view().title(), QStringLiteral("S%1").arg(screen));
            EXPECT_EQ(windows[w]->view().accent(), OverlayPresenter::palette()[slot]) << "window " << w;
        }
    }

    // A set drops repeated colours, so two equal slots among the eight would give a smaller size.
    QSet<QRgb> distinct;
    for (const QColor& colour : OverlayPresenter::palette())
        distinct.insert(colour.rgba());
    EXPECT_EQ(distinct.size(), 8);
}

TEST_F(OverlayPresenterTest, OverlaysStandThenFadeOutAndGo)
{
    useThreeScreens();
    QElapsedTimer clock;
    clock.start();
    presenter_->flash();
    const Tracked windows = track();

    // A set leaves windows() when its fade-out starts, before its windows are deleted, so the
    // empty list marks that moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter_->windows().empty(); }, 2500));
    const qint64 fadeOutStarted = clock.elapsed();
    EXPECT_GE(fadeOutStarted, quick.visible.count());
    EXPECT_TRUE(allAlive(windows)); // fading, still on screen

    ASSERT_TRUE(QTest::qWaitFor([&] { return allGone(windows); }, 1500));
    // Counted from the flash: 1000 ms standing and 200 ms fading make 1200.
    EXPECT_GE(clock.elapsed(), (quick.visible + quick.fade).count());
    EXPECT_EQ(liveOverlays(), 0);
}

TEST_F(OverlayPresenterTest, FlashWithoutScreensShowsNothingAndItsFadeOutIsHarmless)
{
    presenter_->flash();
    EXPECT_TRUE(presenter_->windows().empty());
    EXPECT_EQ(liveOverlays(), 0);

    // 1000 + 200 + 200 = 1400 ms, which is past the moment when a fade-out would have ended. An
    // animation made for the empty set and left behind would show up among the presenter's
    // children.
    QTest::qWait(int((quick.visible + quick.fade + 200ms).count()));
    EXPECT_TRUE(presenter_->windows().empty());
    EXPECT_EQ(liveOverlays(), 0);
    EXPECT_TRUE(presenter_->findChildren<QVariantAnimation*>().isEmpty());
}

TEST_F(OverlayPresenterTest, SecondFlashReplacesTheSetAndTheFirstScheduleFadesIt)
{
    useThreeScreens();
    QElapsedTimer clock;
    clock.start();
    presenter_->flash();
    const Tracked first = track();

    // A timer rather than a wait, so the second flash comes before the first
    // fade-out even on a stalled machine.
    qint64 secondAt = -1;
    Tracked second;
    // In whole milliseconds 1000 * 2 / 3 is 666, well ahead of the first fade-out at 1000. With
    // the presenter as context, the timer does not fire once the presenter is destroyed.
    QTimer::singleShot(quick.visible * 2 / 3, presenter_.get(), [&] {
        secondAt = clock.elapsed();
        presenter_->flash();
        second = track();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondAt >= 0; }, 2000));

    // The earlier set went at once, without a fade.
    EXPECT_TRUE(allGone(first));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_TRUE(allAlive(second));
    EXPECT_EQ(liveOverlays(), 3);

    // The first flash's fade-out takes the new set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter_->windows().empty(); }, 2500));
    EXPECT_GE(clock.elapsed(), quick.visible.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return allGone(second); }, 2500));
    // The first schedule starts the fade at about 1000 ms, when the new set is some 334 ms old,
    // and ends it 200 ms later, at an age of about 534. By its own schedule the set would not even
    // begin to fade before 1000, hence the limit.
    EXPECT_LT(clock.elapsed() - secondAt, quick.visible.count()) << "the new set stood until its own fade-out";

    // The second flash's own fade-out finds nothing.
    QTest::qWait(int(std::max<qint64>(0, secondAt + (quick.visible + quick.fade + 200ms).count() - clock.elapsed())));
    EXPECT_TRUE(presenter_->windows().empty());
    EXPECT_EQ(liveOverlays(), 0);
    EXPECT_TRUE(presenter_->findChildren<QVariantAnimation*>().isEmpty());
}

TEST_F(OverlayPresenterTest, FlashDuringAFadeOutLeavesTheNewSetAlone)
{
    useThreeScreens();
    presenter_->flash();
    const Tracked fading = track();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter_->windows().empty(); }, 2500));

    // The first set is out of windows() but has up to 200 ms of fading left, so for a while both
    // sets exist.
    presenter_->flash();
    const Tracked fresh = track();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_TRUE(allAlive(fading));

    ASSERT_TRUE(QTest::qWaitFor([&] { return allGone(fading); }, 1500));
    // The end of the old fade must delete the windows it began with, not those that windows()
    // lists by then.
    EXPECT_TRUE(allAlive(fresh));
    EXPECT_EQ(presenter_->windows().size(), 3u);
    for (const auto& window : fresh)
        EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The null check comes first, so a window deleted too early fails the test instead of
        // being dereferenced.
        return std::all_of(fresh.begin(), fresh.end(), [](const auto& w) { return w && w->windowOpacity() == 1.0; });
    }, 1000));
}

// Raw premultiplied ARGB of one pixel.
QRgb pixelAt(const QImage& image, QPoint p)
{
    // QImage::pixel would undo the premultiplication, and the checks need the stored values. The
    // cast holds for 32-bit formats, and the point has to lie inside the image.
    return reinterpret_cast<const QRgb*>(image.constScanLine(p.y()))[p.x()];
}

TEST(OverlayView, PaintsTheCardOverTheScrim)
{
    const QColor accent = OverlayPresenter::palette()[2];
    OverlayView view(QStringLiteral("Projector"), QString::fromUtf8("ID 5  •  800×600"), accent);
    view.resize(800, 600);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Filled with transparent, it holds the view's own
    // painting and nothing else after render.
    image.fill(Qt::transparent);
    view.render(&image);

    // Blending rounds to whole steps of a channel, hence the tolerance. For the scrim, 0.45 * 255
    // = 114.75, so alphas from 114 to 116 pass.
    const auto near = [](int actual, double expected) { return std::abs(actual - expected) <= 1.5; };

    // The scrim: black at 45 %.
    for (const QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599), QPoint(799, 599)}) {
        const QRgb p = pixelAt(image, corner);
        EXPECT_TRUE(near(qAlpha(p), 0.45 * 255) && qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0)
            << corner.x() << "," << corner.y() << ": " << std::hex << p;
    }

    // The card, away from its border and its text: the accent at 85 % over
    // the scrim. Everything beneath is black, so the colour channels hold the
    // accent's share alone.
    const QRectF card = view.cardRect(view.size());
    ASSERT_TRUE(QRectF(view.rect()).contains(card));
    const QPoint leftPadding(int(card.left() + 30), int(card.center().y()));
    const QPoint topPadding(int(card.center().x()), int(card.top() + 20));
    for (const QPoint at : {leftPadding, topPadding}) {
        const QRgb p = pixelAt(image, at);
        EXPECT_TRUE(near(qRed(p), 0.85 * accent.red()) && near(qGreen(p), 0.85 * accent.green())
                    && near(qBlue(p), 0.85 * accent.blue()))
            << at.x() << "," << at.y() << ": " << std::hex << p;
        // The accent covers 85 %, and the remaining 15 % lets the scrim's 45 % through: 0.85 +
        // 0.0675 = 0.9175, an alpha of about 234.
        EXPECT_TRUE(near(qAlpha(p), (0.85 + 0.15 * 0.45) * 255)) << std::hex << p;
    }

    // The text is drawn in white on the card.
    const QRect titleBand = card.adjusted(60, 40, -60, -40).toRect();
    // One opaque white pixel is enough, and both loops stop at it. The bare card cannot be taken
    // for text, as its alpha stays near 234 rather than 255.
    bool white = false;
    for (int y = titleBand.top(); y <= titleBand.bottom() && !white; ++y) {
        for (int x = titleBand.left(); x <= titleBand.right() && !white; ++x)
            white = pixelAt(image, {x, y}) == qRgba(255, 255, 255, 255);
    }
    EXPECT_TRUE(white);
}

// Monitors too small for the full card, down to 320x240 points: the card
// shrinks to stand whole inside, centred; where it fits it keeps its size.
TEST(OverlayView, TheCardShrinksToFitSmallMonitors)
{
    OverlayView view(QStringLiteral("DELL U2419H + Projector"), QString::fromUtf8("ID 5  •  1920×1080"),
                     OverlayPresenter::palette()[0]);
    // cardRect works from the size it is given, so the view itself need not be resized. The size
    // on this large monitor is the reference for a card that is not shrunk.
    const QSizeF full = view.cardRect(QSizeF(3840, 2160)).size();
    EXPECT_EQ(view.cardRect(QSizeF(2560, 1440)).size(), full) << "shrunk where it fits";
    for (const QSizeF monitor : {QSizeF(1024, 768), QSizeF(640, 480), QSizeF(512, 384), QSizeF(320, 240),
                                 QSizeF(240, 320)}) {
        SCOPED_TRACE(std::to_string(int(monitor.width())) + "x" + std::to_string(int(monitor.height())));
        const QRectF card = view.cardRect(monitor);
        // On 320 by 240 the card must lie between 4 and 316 across and 4 and 236 down, yet be
        // wider than 160. The two limits together rule out both a clipped card and one shrunk too
        // far.
        EXPECT_TRUE(QRectF(QPointF(), monitor).adjusted(4, 4, -4, -4).contains(card))
            << card.x() << "," << card.y() << " " << card.width() << "x" << card.height();
        EXPECT_NEAR(card.center().x(), monitor.width() / 2, 0.5);
        EXPECT_NEAR(card.center().y(), monitor.height() / 2, 0.5);
        EXPECT_GT(card.width(), monitor.width() / 2) << "shrunk more than it needed";
    }
}

TEST(OverlayPresenterOnDesktopTest, ADesktopThatDrawsGetsTheCardsWithTheirTextsColoursAndTimings)
{
    // The presenter is given the addresses of drawing and screens, so it is declared last and
    // destroyed first.
    test::FakeDrawing drawing;
    FakeScreenList screens({test::makeScreen(QStringLiteral("A"), 1, {0, 0, 400, 300}),
                            test::makeScreen(QStringLiteral("No id"), std::nullopt, {400, 0, 400, 300}),
                            test::makeScreen(QStringLiteral("C"), 3, {800, 0, 400, 300})});
    OverlayPresenter presenter(screens, {.visible = 1200ms, .fade = 300ms});
    presenter.setDrawing(&drawing);
    presenter.flash();

    EXPECT_TRUE(presenter.windows().empty());
    // Three screens give two cards, since the one without an id is left out. The card at index 1
    // therefore belongs to the third screen.
    ASSERT_EQ(drawing.cards.size(), 2u);
    EXPECT_EQ(drawing.cards[0].title, QStringLiteral("A"));
    EXPECT_EQ(drawing.cards[0].colour, OverlayPresenter::palette()[0]);
    // A skipped display keeps its palette slot, as on screen elsewhere.
    EXPECT_EQ(drawing.cards[1].colour, OverlayPresenter::palette()[2]);
    EXPECT_TRUE(drawing.cards[1].subtitle.contains(QStringLiteral("3")));
    EXPECT_EQ(drawing.timings.visible, 1200ms);
    EXPECT_EQ(drawing.timings.fade, 300ms);

    // The choice is made anew at each flash: with the drawing off, the same presenter makes its
    // own windows, again two for the screens with ids.
    drawing.on = false;
    presenter.flash();
    EXPECT_EQ(presenter.windows().size(), 2u) << "drawn by the program while the desktop cannot";
}

} // namespace
} // namespace vantora
