#include "E2eTest.h"

#include <algorithm>
#include <fstream>
#include <map>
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

// The overlay's own pixels hold the 45 % black scrim: the program has drawn
// it, whether or not its opacity lets it show yet.
bool scrimDrawn(XClient& x, const WindowInfo& overlay)
{
    const auto [px, py] = scrimPoint({0, 0, overlay.geometry.width, overlay.geometry.height});
    const auto pixel = x.windowPixel(overlay.id, px, py);
    if (!pixel)
        return false;
    const std::uint32_t alpha = *pixel >> 24;
    return (*pixel & 0xffffffu) == 0 && alpha >= 110 && alpha <= 120;
}

std::string listed(const std::vector<double>& values)
{
    std::ostringstream out;
    for (const double v : values)
        out << ' ' << v;
    return out.str();
}

// Often enough to see every frame of a fade, seldom enough to leave the server
// to the program and the compositor.
constexpr auto samplingInterval = 2ms;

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
            // Covering it, or where nothing blends the card's own window, in its middle.
            EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                    [&](const WindowInfo& w) {
                                        return std::abs(w.geometry.centerX() - m.centerX()) <= 1
                                            && std::abs(w.geometry.centerY() - m.centerY()) <= 1;
                                    }),
                      1)
                << "one overlay on " << monitors[i].name;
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

    // How one overlay faded in, sampled every few milliseconds.
    struct FadeIn
    {
        std::vector<double> opacities; // each change, in the order seen
        std::optional<double> firstAbove0;
        bool drawnBy = false; // its scrim was drawn when its opacity first rose
    };
    using FadeIns = std::map<std::uint32_t, FadeIn>;

    // Follows the overlays the program maps until count of them are fully in.
    FadeIns followFadeIn(std::size_t count)
    {
        FadeIns fades;
        std::vector<WindowInfo> followed;
        const bool in = waitUntil(
            [&] {
                if (followed.size() < count)
                    followed = overlays();
                for (const WindowInfo& w : followed) {
                    FadeIn& fade = fades[w.id];
                    const double o = x().windowOpacity(w.id).value_or(1.0);
                    if (!fade.opacities.empty() && fade.opacities.back() == o)
                        continue;
                    fade.opacities.push_back(o);
                    if (o > 0 && !fade.firstAbove0) {
                        fade.firstAbove0 = o;
                        fade.drawnBy = scrimDrawn(x(), w);
                    }
                }
                return followed.size() == count && std::all_of(fades.begin(), fades.end(), [](const auto& f) {
                           return f.second.opacities.back() >= 0.999;
                       });
            },
            5s, samplingInterval);
        EXPECT_TRUE(in) << followed.size() << " overlays followed, not all fully in";
        return fades;
    }

    // Each overlay was drawn before its opacity rose, then faded in from the
    // start through many steps: none of its fade went by unseen.
    static void expectFadedInFromTheStart(const FadeIns& fades)
    {
        for (const auto& [id, fade] : fades) {
            SCOPED_TRACE("overlay " + std::to_string(id) + ", opacities" + listed(fade.opacities));
            ASSERT_TRUE(fade.firstAbove0.has_value());
            EXPECT_TRUE(fade.drawnBy) << "its opacity was " << *fade.firstAbove0 << " before anything of it was drawn";
            // A frame moves the fade on by 0.05; on a busy machine the first
            // may come a few frames late, but never near the middle.
            EXPECT_LT(*fade.firstAbove0, 0.25) << "part of the fade went by before its first frame";
            EXPECT_GE(std::count_if(fade.opacities.begin(), fade.opacities.end(),
                                    [](double o) { return o > 0 && o < 1; }),
                      4);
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

    // A real click on the item, found by its name.
    const OpenMenu menu = openTrayMenu();
    const auto clicked = Clock::now();
    clickItem(menu, "identify");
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

// A card whole on a monitor: its palette colour well inside every edge and
// centred, large enough to read.
::testing::AssertionResult wholeCardOn(const std::optional<CardSample>& card, const Rect& monitor, const Rgb& accent)
{
    if (!card)
        return ::testing::AssertionFailure() << "no coloured card on " << monitor;
    std::ostringstream seen;
    seen << "card " << card->colour << " at " << card->bounds << " on " << monitor;
    if (hueDistance(card->colour.hue(), accent.hue()) > 10)
        return ::testing::AssertionFailure() << "hue differs: " << seen.str();
    const Rect& b = card->bounds;
    if (b.x < monitor.x + 4 || b.y < monitor.y + 4 || b.right() > monitor.right() - 4 || b.bottom() > monitor.bottom() - 4)
        return ::testing::AssertionFailure() << "cut off by the monitor's edges: " << seen.str();
    if (std::abs(b.x + b.width / 2 - monitor.centerX()) > 3 || std::abs(b.y + b.height / 2 - monitor.centerY()) > 3)
        return ::testing::AssertionFailure() << "not centred: " << seen.str();
    // Its full width where it fits, else at least half the monitor's.
    if (b.width < std::min(monitor.width / 2, 500))
        return ::testing::AssertionFailure() << "smaller than it needs to be: " << seen.str();
    return ::testing::AssertionSuccess() << seen.str();
}

// Monitors too small for the full card: 640x480 and 320x240 at scale 1, and
// a 1024x768 one at scale 2 (512x384 points). Each shows its card whole and
// centred, next to a large monitor whose card keeps its full size.
class SmallMonitorTest : public IdentifyTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SmallMonitorTest, EveryMonitorShowsItsWholeCard)
{
    const int scale = GetParam();
    const std::vector<MonitorPlacement> desk = scale == 1
        ? std::vector<MonitorPlacement>{{1280, 1024, 0, 0}, {640, 480, 1280, 0}, {320, 240, 1920, 0}}
        : std::vector<MonitorPlacement>{{2560, 1440, 0, 0}, {1024, 768, 2560, 0}};
    startXorg(desk);
    startDesktop({.compositor = true});
    if (scale != 1) {
        const TempDir dir("vantora-e2e-xrdb");
        std::ofstream(dir.path() / "resources") << "Xft.dpi: " << 96 * scale << "\n";
        SpawnOptions options;
        options.args = {"-nocpp", "-merge", (dir.path() / "resources").string()};
        options.env = display().environment();
        ASSERT_TRUE(Process::run("xrdb", std::move(options)).exitedWith(0));
    }
    launchApp();
    const auto monitors = screenOrder(x().monitors());
    ASSERT_EQ(monitors.size(), desk.size());
    ASSERT_TRUE(waitUntil([&] { return badges().size() == desk.size(); }, 5s));
    chooseIdentify();
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = overlays()).size() == desk.size(); }, 5s))
        << shown.size() << " overlays on " << desk.size() << " monitors";
    // All at once: the cards show for two seconds.
    std::vector<std::optional<CardSample>> cards(monitors.size());
    const auto allWhole = [&] {
        bool all = true;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const Rect& m = monitors[i].geometry;
            if (!wholeCardOn(cards[i], m, cardPalette[i]))
                cards[i] = findCard(x().grab(m), m);
            all = all && wholeCardOn(cards[i], m, cardPalette[i]);
        }
        return all;
    };
    waitUntil(allWhole, 3s, 100ms);
    for (std::size_t i = 0; i < monitors.size(); ++i)
        EXPECT_TRUE(wholeCardOn(cards[i], monitors[i].geometry, cardPalette[i])) << monitors[i].name;
}

INSTANTIATE_TEST_SUITE_P(Scale, SmallMonitorTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

// A projector mirroring the top-left 1024x768 of a 1280x1024 monitor, beside
// a third: one badge and one card for the two, named after both, the card
// whole on the area both show; with the pointer where only the larger one
// shows, that badge is the lit one and the other names both.
TEST_F(IdentifyTest, MirroredOutputsGetOneBadgeAndOneCardNamingBoth)
{
    startXorg({{1280, 1024, 0, 0}, {1024, 768, 0, 0}, {800, 600, 1280, 0}});
    startDesktop();
    launchApp();
    std::vector<WindowInfo> found;
    ASSERT_TRUE(waitUntil([&] { return (found = badges()).size() == 2; }, 5s)) << found.size() << " badges";

    input().moveTo(1200, 900);
    nlohmann::json seen;
    const auto litMirror = [&] {
        seen = hook().ask("badges")["badges"];
        bool mirror = false, other = false;
        for (const nlohmann::json& b : seen) {
            if (b["display"] == "DUMMY0 + DUMMY1")
                mirror = b["here"] == true && b["arrow"] == false;
            else
                other = b["here"] == false && b["pointerOn"] == "DUMMY0 + DUMMY1";
        }
        return mirror && other;
    };
    EXPECT_TRUE(waitUntil(litMirror, 3s)) << seen.dump();
    const std::optional<WindowInfo> badge = settledBadgeOn({0, 0, 1024, 768});
    ASSERT_TRUE(badge.has_value());
    const Rgb pill = x().grab({badge->geometry.x + 5, badge->geometry.y + 16, 6, 8}).dominant();
    EXPECT_TRUE(pill.chroma() >= 150 && hueDistance(pill.hue(), Rgb{255, 128, 0}.hue()) <= 12)
        << "the mirrored monitors' badge is not lit: " << pill;

    chooseIdentify();
    ASSERT_TRUE(waitUntil([&] { return (found = overlays()).size() == 2; }, 5s)) << found.size() << " overlays";
    const nlohmann::json described = hook().ask("overlays");
    EXPECT_EQ(described["overlays"][0]["title"], "DUMMY0 + DUMMY1") << described.dump();
    const Rect common{0, 0, 1024, 768};
    std::optional<CardSample> card;
    EXPECT_TRUE(waitUntil([&] { return bool(wholeCardOn(card = findCard(x().grab(common), common), common, cardPalette[0])); }, 3s,
                          50ms))
        << wholeCardOn(card, common, cardPalette[0]);
}

// On a grey desktop without a compositor nothing blends: Identify leaves the
// desktop as it is around a card window of its own, corners cut, and badges
// are cut to their pills, so no black shows anywhere. A compositor started
// meanwhile brings the dimmed look and blended corners back; stopped again,
// the badges are cut once more.
TEST_F(IdentifyTest, WithoutACompositorOnlyTheCardShowsAndBadgesAreCutToTheirPills)
{
    startXorg({{1280, 1024, 0, 0}});
    startDesktop();
    {
        SpawnOptions options;
        options.args = {"-solid", "#808080"};
        options.env = display().environment();
        ASSERT_TRUE(Process::run("xsetroot", std::move(options)).exitedWith(0));
    }
    const auto isGrey = [&](const Rgb& c) { return std::abs(c.r - 128) + std::abs(c.g - 128) + std::abs(c.b - 128) <= 12; };
    launchApp();
    const Rect m{0, 0, 1280, 1024};
    input().moveTo(640, 700);
    std::optional<WindowInfo> badge;
    ASSERT_TRUE(waitUntil([&] { return (badge = settledBadgeOn(m)).has_value(); }, 5s));
    const auto cornerOf = [&](const Rect& g) { return x().pixel(g.x, g.y); };
    EXPECT_TRUE(waitUntil([&] { return isGrey(cornerOf(badge->geometry)); }, 3s))
        << "the badge's corner shows " << cornerOf(badge->geometry);

    const auto identify = [&](bool dimmed) {
        chooseIdentify();
        std::vector<WindowInfo> shown;
        ASSERT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 1; }, 5s));
        std::optional<CardSample> card;
        EXPECT_TRUE(waitUntil([&] { return bool(cardMatches(card = findCard(x().grab(cardArea(m)), cardArea(m)), m, cardPalette[0])); },
                              3s, 50ms))
            << cardMatches(card, m, cardPalette[0]);
        const auto [sx, sy] = scrimPoint(m);
        const Rgb scrim = x().pixel(sx, sy);
        if (dimmed) {
            EXPECT_EQ(shown.front().geometry, m);
            EXPECT_LE(scrim.brightness(), 90) << "no dimmed desktop: " << scrim;
        } else {
            EXPECT_LT(shown.front().geometry.width, m.width / 2) << shown.front();
            EXPECT_TRUE(isGrey(scrim)) << "the desktop around the card shows " << scrim;
            EXPECT_TRUE(isGrey(cornerOf(shown.front().geometry))) << "the card's corner shows " << cornerOf(shown.front().geometry);
        }
        ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));
    };
    identify(false);

    std::optional<Process> compositor;
    {
        SpawnOptions options;
        options.env = display().environment();
        compositor.emplace("xcompmgr", std::move(options));
    }
    ASSERT_TRUE(waitUntil([&] { return x().selectionOwner("_NET_WM_CM_S0").has_value(); }, 5s));
    identify(true);
    // Blended: a corner shows the desktop through the pill's transparent
    // corner, unlike a cut one, the same grey. Both are grey; black is what
    // must never show.
    EXPECT_TRUE(waitUntil([&] { return isGrey(cornerOf(badge->geometry)); }, 3s)) << cornerOf(badge->geometry);

    compositor->stop();
    ASSERT_TRUE(waitUntil([&] { return !x().selectionOwner("_NET_WM_CM_S0").has_value(); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return isGrey(cornerOf(badge->geometry)); }, 3s))
        << "after the compositor stopped the badge's corner shows " << cornerOf(badge->geometry);
    identify(false);
}

// The first identify after the launch, pressed right after a move of the
// pointer (the badges are still animating, as they are when a hand has just
// left the mouse) and sampled every few milliseconds: every overlay is
// drawn before its opacity rises, then fades in from the start through many
// steps, none of the fade spent while nothing could be seen.
TEST_F(IdentifyTest, TheFirstIdentifyFadesInFromTheStart)
{
    startXorg(threeMonitors);
    startDesktop({.compositor = true});
    launchApp();

    // The keys are grabbed at the end of the launch, a moment after the tray
    // icon shows: pressed again while nothing comes of it.
    std::vector<WindowInfo> shown;
    std::jthread hand;
    for (int attempt = 0; attempt < 10 && shown.empty(); ++attempt) {
        if (hand.joinable())
            hand.join();
        hand = std::jthread([this, attempt] {
            input().xdotool({"mousemove", std::to_string(2300 + 100 * attempt), "500", "sleep", "0.06", "key",
                             "ctrl+alt+super+i"});
        });
        waitUntil([&] { return !(shown = overlays()).empty(); }, 1s, samplingInterval);
    }
    ASSERT_FALSE(shown.empty()) << "the identify hot key brought no overlay";
    expectFadedInFromTheStart(followFadeIn(3));
}

// A flash while the previous set fades out: the fading overlays go on fading
// while the new set goes on screen, one overlay after another, instead of
// standing still until all of it is there and then jumping.
TEST_F(IdentifyTest, AFlashLeavesTheFadeOutOfThePreviousSetRunning)
{
    startXorg(threeMonitors);
    startDesktop({.compositor = true});
    launchApp();
    // By the hot key, as the second flash is: on a busy machine a press soon
    // after the tray menu had closed was seen to go nowhere. The keys are
    // grabbed a moment after the tray icon shows.
    for (int attempt = 0; attempt < 10 && overlays().empty(); ++attempt) {
        input().key("ctrl+alt+super+i");
        waitUntil([&] { return !overlays().empty(); }, 1s);
    }
    std::vector<WindowInfo> previous;
    ASSERT_TRUE(waitUntil(
        [&] {
            previous = overlays();
            return previous.size() == 3 && std::all_of(previous.begin(), previous.end(), [&](const WindowInfo& w) {
                       return x().windowOpacity(w.id).value_or(1.0) >= 0.999;
                   });
        },
        5s));
    const std::uint32_t fading = previous.front().id;
    // Its fade-out begins 1.5 s after the flash.
    ASSERT_TRUE(waitUntil([&] { return x().windowOpacity(fading).value_or(1.0) < 0.98; }, 5s, samplingInterval));
    std::jthread press([this] { input().key("ctrl+alt+super+i"); });

    // From the new set's first overlay on screen until its last one is: the
    // fading set's opacity, each change as seen (-1 once it is gone).
    std::vector<double> whileBuilt;
    std::vector<WindowInfo> fresh;
    std::size_t maxFresh = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            fresh.clear();
            for (WindowInfo& w : overlays()) {
                if (std::none_of(previous.begin(), previous.end(), [&](const WindowInfo& p) { return p.id == w.id; }))
                    fresh.push_back(std::move(w));
            }
            const double o = x().windowOpacity(fading).value_or(-1);
            if (!fresh.empty() && fresh.size() < 3 && (whileBuilt.empty() || whileBuilt.back() != o))
                whileBuilt.push_back(o);
            maxFresh = std::max(maxFresh, fresh.size());
            return fresh.size() == 3;
        },
        5s, samplingInterval)) << "at most " << maxFresh << " new overlays at once";
    EXPECT_GE(whileBuilt.size(), 2u) << "the fading set stood still while the new one was put on screen:"
                                     << listed(whileBuilt);
}

} // namespace
} // namespace vantora::e2e
