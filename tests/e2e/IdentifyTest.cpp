#include "E2eTest.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace vantora::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Screen indices as the program counts them: the primary monitor first, the
// others in the server's order.
std::vector<MonitorInfo> screenOrder(std::vector<MonitorInfo> monitors)
{
    std::stable_partition(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    return monitors;
}

// Inside the scrim, away from the card and from the tray in the top right.
std::pair<int, int> scrimPoint(const Rect& monitor)
{
    return {monitor.x + 40, monitor.bottom() - 40};
}

// The middle of a monitor, where the card must be.
Rect cardArea(const Rect& m)
{
    return {m.x + m.width / 6, m.y + m.height / 6, m.width * 2 / 3, m.height * 2 / 3};
}

::testing::AssertionResult cardMatches(const std::optional<CardSample>& card, const Rect& monitor, const Rgb& accent)
{
    if (!card)
        return ::testing::AssertionFailure() << "no coloured card in the middle of " << monitor;
    std::ostringstream seen;
    seen << "card " << card->colour << " at " << card->bounds << " on " << monitor << ", palette colour " << accent;
    // The card is 85 % of the accent over the scrim: same hue, a little
    // darker than the accent at full strength.
    if (hueDistance(card->colour.hue(), accent.hue()) > 10)
        return ::testing::AssertionFailure() << "hue differs: " << seen.str();
    const int expectedBrightness = accent.brightness() * 85 / 100;
    if (std::abs(card->colour.brightness() - expectedBrightness) > 20)
        return ::testing::AssertionFailure() << "not filled at 85 %: " << seen.str();
    const int dx = card->bounds.x + card->bounds.width / 2 - monitor.centerX();
    const int dy = card->bounds.y + card->bounds.height / 2 - monitor.centerY();
    if (std::abs(dx) > 4 || std::abs(dy) > 4 || card->bounds.width < 200 || card->bounds.height < 100)
        return ::testing::AssertionFailure() << "not a card centred on the monitor: " << seen.str();
    return ::testing::AssertionSuccess() << seen.str();
}

class IdentifyTest : public E2eTest
{
protected:
    // One badge and, after Identify Displays, one card in its palette colour
    // on every monitor, by screen index.
    void expectCardsOnEveryMonitor(const std::vector<MonitorInfo>& monitors)
    {
        std::vector<WindowInfo> found;
        EXPECT_TRUE(waitUntil([&] { return (found = badges()).size() == monitors.size(); }, 5s))
            << found.size() << " badges on " << monitors.size() << " monitors";
        chooseIdentify();
        ASSERT_TRUE(waitUntil([&] { return (found = overlays()).size() == monitors.size(); }, 5s))
            << found.size() << " overlays on " << monitors.size() << " monitors";
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const Rect& m = monitors[i].geometry;
            EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const WindowInfo& w) { return w.geometry == m; }), 1)
                << "one overlay covering " << monitors[i].name;
            std::optional<CardSample> card;
            waitUntil(
                [&] {
                    card = findCard(x().grab(cardArea(m)), cardArea(m));
                    return bool(cardMatches(card, m, cardPalette[i]));
                },
                1s);
            EXPECT_TRUE(cardMatches(card, m, cardPalette[i])) << "screen index " << i;
        }
    }
};

// With a compositor, so the scrim and the card really blend with what lies
// below and the fades show as changing window opacity.
TEST_F(IdentifyTest, CoversEveryMonitorWithItsPaletteCardThenFadesAway)
{
    startXorg(threeMonitors);
    startDesktop({.compositor = true});
    launchApp();
    const auto monitors = screenOrder(x().monitors());
    ASSERT_EQ(monitors.size(), 3u);

    std::vector<Rgb> below;
    for (const auto& m : monitors) {
        const auto [px, py] = scrimPoint(m.geometry);
        // The compositor fills the background a moment after it starts.
        Rgb seen;
        waitUntil([&] { return (seen = x().pixel(px, py)).brightness() >= 60; }, 2s);
        ASSERT_GE(seen.brightness(), 60) << "the scrim needs a lit background to show, got " << seen;
        below.push_back(seen);
    }

    const auto clicked = Clock::now();
    chooseIdentify();
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s))
        << shown.size() << " overlays after choosing Identify Displays";
    const auto appeared = Clock::now();

    for (const auto& m : monitors) {
        const auto on = std::count_if(shown.begin(), shown.end(), [&](const WindowInfo& w) {
            return w.geometry == m.geometry && w.overrideRedirect;
        });
        EXPECT_EQ(on, 1) << "override-redirect overlays exactly covering " << m.name << " " << m.geometry;
    }

    // Fading in: the overlay is mapped fully transparent and rises to full
    // opacity. (Steps in between are not required: on a busy machine the
    // first paint of three screen-sized windows can outlast the whole fade.)
    std::vector<double> rising;
    EXPECT_TRUE(waitUntil(
        [&] {
            rising.push_back(x().windowOpacity(shown.front().id).value_or(1.0));
            return rising.back() >= 0.999;
        },
        1s, 5ms))
        << "the overlay did not reach full opacity";
    EXPECT_LT(rising.front(), 0.98) << "the overlay appeared at full opacity instead of fading in";

    // What the screen shows, per screen index.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i].geometry;
        std::optional<CardSample> card;
        waitUntil(
            [&] {
                card = findCard(x().grab(cardArea(m)), cardArea(m));
                return bool(cardMatches(card, m, cardPalette[i]));
            },
            500ms);
        EXPECT_TRUE(cardMatches(card, m, cardPalette[i])) << "screen index " << i;

        const auto [px, py] = scrimPoint(m);
        const Rgb dimmed = x().pixel(px, py);
        const Rgb expected{below[i].r * 55 / 100, below[i].g * 55 / 100, below[i].b * 55 / 100};
        EXPECT_NEAR(dimmed.r, expected.r, 8) << "45 % black scrim over " << below[i] << " gave " << dimmed;
        EXPECT_NEAR(dimmed.g, expected.g, 8) << "45 % black scrim over " << below[i] << " gave " << dimmed;
        EXPECT_NEAR(dimmed.b, expected.b, 8) << "45 % black scrim over " << below[i] << " gave " << dimmed;
    }

    std::this_thread::sleep_until(appeared + 1s);
    EXPECT_EQ(overlays().size(), 3u) << "overlays should stand until 1.5 s after the flash";

    // Fading out together, then gone.
    bool partlyOut = false;
    std::optional<Clock::time_point> firstGone;
    const bool allGone = waitUntil(
        [&] {
            const auto now = overlays();
            if (now.size() < 3 && !firstGone)
                firstGone = Clock::now();
            for (const auto& w : now) {
                const double o = x().windowOpacity(w.id).value_or(1.0);
                partlyOut = partlyOut || (o > 0.02 && o < 0.98);
            }
            return now.empty();
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(clicked + 3s - Clock::now()), 5ms);
    EXPECT_TRUE(allGone) << overlays().size() << " overlays still up 3 s after choosing Identify Displays";
    EXPECT_TRUE(partlyOut) << "no opacity between 0 and 1 was seen while fading out";
    ASSERT_TRUE(firstGone.has_value());
    EXPECT_GE(*firstGone - appeared, 1400ms) << "an overlay went before its time";
}

// Monitors made with --setmonitor ... none have no RandR output; each is an
// area of the desk all the same, with a card and a badge of its own.
TEST_F(IdentifyTest, MonitorsWithoutAnOutputGetACardAndABadge)
{
    startXvfb(threeMonitors, /*withOutput=*/1);
    startDesktop();
    launchApp();
    const auto monitors = screenOrder(x().monitors());
    ASSERT_EQ(monitors.size(), 3u);
    ASSERT_TRUE(monitors[0].outputs.empty() && !monitors[1].outputs.empty() && monitors[2].outputs.empty())
        << "expected only the second screen to carry an output";

    expectCardsOnEveryMonitor(monitors);
    EXPECT_EQ(app().stderrText().find("has no usable identifier"), std::string::npos) << app().stderrText();
}

// An ultra-wide monitor split in two: the output carries the left half, the
// right half is a monitor without an output.
TEST_F(IdentifyTest, BothHalvesOfASplitMonitorGetACardAndABadge)
{
    startXorg({{3840, 1080, 0, 0}});
    const std::string output = display().monitorHandles().front();
    display().xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", output});
    display().xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"});
    ASSERT_TRUE(waitUntil([&] { return x().monitors().size() == 2; }, 5s)) << x().monitors().size() << " monitors";
    startDesktop();
    launchApp();
    const auto monitors = screenOrder(x().monitors());
    ASSERT_EQ(monitors.size(), 2u);

    expectCardsOnEveryMonitor(monitors);
    EXPECT_EQ(app().stderrText().find("has no usable identifier"), std::string::npos) << app().stderrText();
}

} // namespace
} // namespace vantora::e2e
