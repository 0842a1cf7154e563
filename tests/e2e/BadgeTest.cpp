#include "E2eTest.h"

#include "harness/ProbeWindow.h"
#include "harness/SessionBus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

namespace vantora::e2e {
namespace {

constexpr int inset = 16;
constexpr int badgeHeight = 40;
const Rgb startingOrange{255, 128, 0};

::testing::AssertionResult isActive(const Rgb& c)
{
    if (c.chroma() >= 150 && hueDistance(c.hue(), startingOrange.hue()) <= 12)
        return ::testing::AssertionSuccess() << c << " is the active orange";
    return ::testing::AssertionFailure() << c << " is not the active orange";
}

::testing::AssertionResult isDark(const Rgb& c)
{
    if (c.chroma() <= 30 && c.brightness() <= 110)
        return ::testing::AssertionSuccess() << c << " is dark";
    return ::testing::AssertionFailure() << c << " is not the dark pill";
}

// Badges on three monitors, with a compositor so the pills blend with what
// lies below as on a desktop.
class BadgeTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop({.compositor = true});
        launchApp(appEnvironment());
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s)) << badges().size() << " badges";
    }

    virtual Environment appEnvironment() { return {}; }

    std::vector<MonitorInfo> monitors() { return x().monitors(); }

    MonitorInfo monitor(const std::string& name)
    {
        for (MonitorInfo& m : monitors()) {
            if (m.name == name)
                return m;
        }
        throw std::runtime_error("no monitor " + name);
    }

    // Badges by the monitor holding their centre; "none" for a badge off
    // every monitor.
    std::multimap<std::string, WindowInfo> badgesByMonitor()
    {
        const auto all = monitors();
        std::multimap<std::string, WindowInfo> result;
        for (WindowInfo& b : badges()) {
            const auto home = std::find_if(all.begin(), all.end(), [&](const MonitorInfo& m) {
                return m.geometry.contains(b.geometry.centerX(), b.geometry.centerY());
            });
            result.emplace(home == all.end() ? "none" : home->name, std::move(b));
        }
        return result;
    }

    // Exactly one badge on every monitor, and no other.
    ::testing::AssertionResult oneBadgePerMonitor()
    {
        const auto byMonitor = badgesByMonitor();
        std::ostringstream seen;
        for (const auto& [name, b] : byMonitor)
            seen << "\n  " << name << ": " << b;
        const auto all = monitors();
        if (byMonitor.size() != all.size())
            return ::testing::AssertionFailure() << byMonitor.size() << " badges on " << all.size() << " monitors"
                                                 << seen.str();
        for (const MonitorInfo& m : all) {
            if (byMonitor.count(m.name) != 1)
                return ::testing::AssertionFailure() << byMonitor.count(m.name) << " badges on " << m.name << seen.str();
        }
        return ::testing::AssertionSuccess();
    }

    // The badge of a monitor once it stops changing (its width follows the
    // pointer's monitor).
    WindowInfo settledBadge(const std::string& monitorName)
    {
        const std::optional<WindowInfo> badge = settledBadgeOn(monitor(monitorName).geometry);
        if (!badge)
            throw std::runtime_error("no settled badge on " + monitorName);
        return *badge;
    }

    // The inside of the pill left of the glyph, away from text and border.
    Rgb pillColour(const WindowInfo& badge)
    {
        const Rect g = badge.geometry;
        return x().grab({g.x + 5, g.y + 16, 6, 8}).dominant();
    }

    // Waits until the monitor's badge is lit, or is not; false when it does
    // not come to that.
    bool waitLit(const std::string& monitorName, bool lit)
    {
        return waitUntil(
            [&] {
                const auto byMonitor = badgesByMonitor();
                const auto it = byMonitor.find(monitorName);
                if (it == byMonitor.end())
                    return false;
                const Rgb pill = pillColour(it->second);
                return lit ? bool(isActive(pill)) : bool(isDark(pill));
            },
            3s, 50ms);
    }
};

std::pair<double, double> offsetOf(const Rect& badge, const Rect& monitor)
{
    return {double(badge.x - monitor.x), double(monitor.bottom() - badge.bottom())};
}

TEST_F(BadgeTest, OneBadgeInTheTopLeftCornerOfEveryMonitor)
{
    ASSERT_TRUE(oneBadgePerMonitor());
    for (const auto& [name, b] : badgesByMonitor()) {
        const Rect m = monitor(name).geometry;
        EXPECT_EQ(b.geometry.x, m.x + inset) << name << ": " << b;
        EXPECT_EQ(b.geometry.y, m.y + inset) << name << ": " << b;
        EXPECT_EQ(b.geometry.height, badgeHeight) << name << ": " << b;
        EXPECT_GT(b.geometry.width, 100) << "a full badge with its text on " << name;
        EXPECT_TRUE(b.overrideRedirect) << b;
    }
}

TEST_F(BadgeTest, TheMonitorHoldingThePointerLightsUp)
{
    for (const MonitorInfo& here : monitors()) {
        input().moveTo(here.geometry.centerX(), here.geometry.centerY());
        std::map<std::string, Rgb> seen;
        const bool lit = waitUntil(
            [&] {
                seen.clear();
                for (const auto& [name, b] : badgesByMonitor())
                    seen[name] = pillColour(b);
                return seen.size() == 3 && std::all_of(seen.begin(), seen.end(), [&](const auto& s) {
                           return s.first == here.name ? bool(isActive(s.second)) : bool(isDark(s.second));
                       });
            },
            3s, 50ms);
        EXPECT_TRUE(lit) << "pointer on " << here.name;
        for (const auto& [name, colour] : seen)
            EXPECT_TRUE(name == here.name ? isActive(colour) : isDark(colour)) << name << " with the pointer on " << here.name;
    }
}

// Moves as a mouse makes them (relative, through the input devices) and as a
// program makes them (warps, which the devices never see) both reach the
// badges, the last of a quick burst included.
TEST_F(BadgeTest, BadgesFollowDeviceMovesAndWarps)
{
    const MonitorInfo first = monitor("DUMMY0");
    const MonitorInfo second = monitor("DUMMY1");
    const MonitorInfo third = monitor("DUMMY2");
    input().moveTo(first.geometry.centerX(), first.geometry.centerY());
    ASSERT_TRUE(waitLit(first.name, true));

    const int step = second.geometry.centerX() - first.geometry.centerX();
    input().xdotool({"mousemove_relative", "--", std::to_string(step), "0"});
    EXPECT_TRUE(waitLit(second.name, true)) << "after a relative move";
    EXPECT_TRUE(waitLit(first.name, false));

    // Small steps onto the third monitor in one run, faster than the badges
    // are told: they must end up where the pointer stopped.
    std::vector<std::string> steps;
    for (int moved = 0; moved < third.geometry.centerX() - second.geometry.centerX(); moved += 40)
        steps.insert(steps.end(), {"mousemove_relative", "--", "40", "0"});
    input().xdotool(steps);
    EXPECT_TRUE(waitLit(third.name, true)) << "after a burst of relative moves ending at " << x().pointer().first;
    EXPECT_TRUE(waitLit(second.name, false));

    input().moveTo(first.geometry.centerX(), first.geometry.centerY());
    EXPECT_TRUE(waitLit(first.name, true)) << "after a warp";
    EXPECT_TRUE(waitLit(third.name, false));
}

// With the badges shown and the pointer and keys still, nothing runs: the
// program sleeps until something changes (a poll 30 times a second would
// wake it about a hundred times in the same spell).
TEST_F(BadgeTest, TheProgramSleepsWhileThePointerAndKeysAreStill)
{
    const MonitorInfo first = monitor("DUMMY0");
    input().moveTo(first.geometry.centerX(), first.geometry.centerY());
    ASSERT_TRUE(waitLit(first.name, true));
    // The update check a few seconds after the start is over.
    ASSERT_TRUE(waitUntil([&] { return app().logs().find("update check") != std::string::npos; }, 30s))
        << app().logs();
    std::this_thread::sleep_for(1s);

    const long long before = wakeups(app().pid());
    std::this_thread::sleep_for(3s);
    EXPECT_LE(wakeups(app().pid()) - before, 5) << "wake-ups in 3 s at rest";

    const MonitorInfo second = monitor("DUMMY1");
    input().moveTo(second.geometry.centerX(), second.geometry.centerY());
    EXPECT_TRUE(waitLit(second.name, true)) << "woken by a move";
}

// Alt and Ctrl pressed while the pointer rests on a badge: the badge takes
// input at once (the server finds the window under a still pointer anew
// when input shapes change), and lets it through again once released.
TEST_F(BadgeTest, CaptureKeysPressedWithThePointerAtRestAreSeen)
{
    const MonitorInfo primary = monitor("DUMMY0");
    input().moveTo(primary.geometry.centerX(), primary.geometry.centerY());
    const WindowInfo badge = settledBadge("DUMMY0");
    const std::pair<int, int> onBadge{badge.geometry.centerX(), badge.geometry.centerY()};
    input().moveTo(onBadge.first, onBadge.second);
    // Whatever the move set going is over before a key is pressed.
    std::this_thread::sleep_for(500ms);
    ASSERT_NE(x().windowUnderPointer(), badge.id) << "the badge lets clicks through";

    for (const std::string key : {"alt", "ctrl"}) {
        SCOPED_TRACE(key);
        input().xdotool({"keydown", key});
        EXPECT_TRUE(waitUntil([&] { return x().windowUnderPointer() == badge.id; }, 3s)) << "held";
        input().xdotool({"keyup", key});
        EXPECT_TRUE(waitUntil([&] { return x().windowUnderPointer() != badge.id; }, 3s)) << "released";
    }

    const auto before = mappedWindows();
    input().xdotool({"keydown", "ctrl"});
    ASSERT_TRUE(waitUntil([&] { return x().windowUnderPointer() == badge.id; }, 3s));
    input().xdotool({"click", "1"});
    input().xdotool({"keyup", "ctrl"});
    waitForMenu(before, onBadge, "a Ctrl-click on the badge under the resting pointer");
    input().key("Escape");
    EXPECT_EQ(x().pointer(), onBadge) << "the pointer never moved";
}

TEST_F(BadgeTest, AltDragMovesTheBadgeAndItStaysThereAfterARestart)
{
    const MonitorInfo second = monitor("DUMMY1");
    input().moveTo(second.geometry.centerX(), second.geometry.centerY());
    const WindowInfo before = settledBadge("DUMMY1");

    altDrag(before, 240, 300);
    const Rect expected{before.geometry.x + 240, before.geometry.y + 300, before.geometry.width, badgeHeight};
    EXPECT_TRUE(waitUntil([&] { return settledBadge("DUMMY1").geometry == expected; }, 3s))
        << "dragged to " << settledBadge("DUMMY1") << ", expected " << expected;

    std::optional<std::pair<double, double>> saved;
    EXPECT_TRUE(waitUntil([&] { return bool(saved = savedOffset(defaults(), "v0-m0-s0-DUMMY1")); }, 3s))
        << readFile(defaultsFile());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, offsetOf(expected, second.geometry)) << readFile(defaultsFile());

    restartApp();
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s));
    EXPECT_EQ(settledBadge("DUMMY1").geometry, expected) << "after a restart";
    EXPECT_EQ(settledBadge("DUMMY0").geometry.x, inset) << "the other badges stay in their corners";
}

TEST_F(BadgeTest, ABadgeDroppedOnAnotherMonitorJumpsBackToItsOwn)
{
    const MonitorInfo second = monitor("DUMMY1");
    input().moveTo(second.geometry.centerX(), second.geometry.centerY());
    const WindowInfo before = settledBadge("DUMMY1");

    // Well onto the primary monitor.
    altDrag(before, -600, 200);
    WindowInfo after;
    const bool back = waitUntil(
        [&] {
            for (const WindowInfo& b : badges()) {
                if (b.id == before.id)
                    after = b;
            }
            return second.geometry.contains(after.geometry.centerX(), after.geometry.centerY());
        },
        3s);
    ASSERT_TRUE(back) << after << " is not back on " << second.name << " " << second.geometry;
    // Pulled back only as far as needed: its centre on the left edge.
    EXPECT_NEAR(after.geometry.x + after.geometry.width / 2.0, second.geometry.x, 1.0) << after;
    EXPECT_EQ(after.geometry.y, before.geometry.y + 200) << after;

    std::optional<std::pair<double, double>> saved;
    EXPECT_TRUE(waitUntil([&] { return bool(saved = savedOffset(defaults(), "v0-m0-s0-DUMMY1")); }, 3s));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, offsetOf(after.geometry, second.geometry)) << "the clamped place is the one saved";
}

TEST_F(BadgeTest, APlainClickGoesThroughACtrlClickOpensTheMenu)
{
    const MonitorInfo primary = monitor("DUMMY0");
    input().moveTo(primary.geometry.centerX(), primary.geometry.centerY());
    const WindowInfo badge = settledBadge("DUMMY0");
    const Rect& g = badge.geometry;
    ProbeWindow probe(display().name(), {g.x - 10, g.y - 10, g.width + 20, g.height + 20});
    probe.stackBelow(badge.id);

    const int cx = g.centerX(), cy = g.centerY();
    input().click(cx, cy);
    EXPECT_TRUE(waitUntil([&] { return !probe.presses().empty(); }, 3s)) << "the click did not reach the window below";
    ASSERT_EQ(probe.presses().size(), 1u);
    EXPECT_EQ(probe.presses().front().x, cx);
    EXPECT_EQ(probe.presses().front().y, cy);

    const auto before = mappedWindows();
    holdCaptureKey("ctrl", badge, cx, cy);
    input().xdotool({"click", "1"});
    releaseCaptureKey();
    const OpenMenu menu = waitForMenu(before, std::pair{cx, cy}, "a Ctrl-click on the badge");
    EXPECT_TRUE(menu.window.overrideRedirect);
    EXPECT_TRUE(isTrayMenu(menu)) << "another menu than the tray menu opened";
    EXPECT_EQ(probe.presses().size(), 1u) << "the Ctrl-click went through the badge";
    input().key("Escape");
}

TEST_F(BadgeTest, OneBadgePerMonitorWhileMonitorsComeAndGo)
{
    display().removeMonitor("DUMMY2");
    EXPECT_TRUE(waitUntil([&] { return bool(oneBadgePerMonitor()); }, 5s)) << oneBadgePerMonitor();
    EXPECT_EQ(badges().size(), 2u);

    display().addMonitor(threeMonitors[2]);
    EXPECT_TRUE(waitUntil([&] { return bool(oneBadgePerMonitor()); }, 5s)) << oneBadgePerMonitor();
    EXPECT_EQ(badges().size(), 3u);

    // Changes faster than the program can follow one by one.
    for (int i = 0; i < 4; ++i) {
        display().removeMonitor("DUMMY2");
        display().addMonitor(threeMonitors[2]);
    }
    display().removeMonitor("DUMMY1");
    EXPECT_TRUE(waitUntil([&] { return bool(oneBadgePerMonitor()); }, 5s)) << oneBadgePerMonitor();
    // And it stays so: nothing late turns up.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(oneBadgePerMonitor());
    EXPECT_EQ(badges().size(), 2u);
}

TEST_F(BadgeTest, MenuHidesShowsAndShrinksTheBadges)
{
    const auto checked = [&](const std::string& name) { return menuItem(name).value().at("checked").get<bool>(); };

    chooseItem("cornerBadges");
    EXPECT_TRUE(waitUntil([&] { return badges().empty(); }, 3s)) << badges().size() << " badges left";
    EXPECT_FALSE(checked("cornerBadges"));
    chooseItem("cornerBadges");
    EXPECT_TRUE(waitUntil([&] { return bool(oneBadgePerMonitor()); }, 3s)) << oneBadgePerMonitor();
    EXPECT_TRUE(checked("cornerBadges"));

    ASSERT_FALSE(checked("miniBadges"));
    chooseItem("miniBadges");
    const auto allMini = [&] {
        const auto now = badges();
        return now.size() == 3 && std::all_of(now.begin(), now.end(), [](const WindowInfo& b) {
                   return b.geometry.width == 42 && b.geometry.height == badgeHeight;
               });
    };
    EXPECT_TRUE(waitUntil(allMini, 3s)) << "badges not rebuilt 42 x 40";
    EXPECT_TRUE(checked("miniBadges"));
    EXPECT_TRUE(oneBadgePerMonitor());
    // Written a moment after the change.
    EXPECT_TRUE(waitUntil([&] { return defaults().value("compactBadges", false); }, 3s)) << readFile(defaultsFile());

    restartApp();
    EXPECT_TRUE(waitUntil(allMini, 5s)) << "badges not mini after a restart";
    EXPECT_TRUE(checked("miniBadges")) << "after a restart";
}

// Where the glyph sits in a full badge. The upper corners of the monitor
// glyph's screen outline, 2 and 17 in and 4 to 6 down, lie where neither the
// cursor nor the arrow, at any angle, ever reaches.
const Rect glyphFrame{19, 5, 20, 20};

// How much whiter than the pill the monitor glyph's corners are, on average,
// in a picture of a full badge's left end.
int monitorInk(const Image& badgeEnd)
{
    const auto whiteness = [&](int x, int y) {
        const Rgb& p = badgeEnd.at(x, y);
        return std::min({p.r, p.g, p.b});
    };
    const int pill = whiteness(12, 10);
    int sum = 0;
    for (const int dx : {2, 17}) {
        for (const int dy : {4, 5, 6})
            sum += whiteness(glyphFrame.x + dx, glyphFrame.y + dy) - pill;
    }
    return sum / 6;
}

// The badge of the monitor the pointer leaves, and comes back to, watched
// frame by frame: the cursor turns straight into the arrow and back, never
// through the monitor glyph of a badge that has never seen the pointer.
TEST_F(BadgeTest, ACrossingNeverShowsTheMonitorGlyph)
{
    const MonitorInfo home = monitor("DUMMY0");
    const MonitorInfo away = monitor("DUMMY1");
    input().moveTo(home.geometry.centerX(), home.geometry.centerY());
    ASSERT_TRUE(waitLit(home.name, true));
    const WindowInfo badge = settledBadge(home.name);
    const Rect end{badge.geometry.x, badge.geometry.y, badgeHeight, badgeHeight};

    for (int round = 0; round < 2; ++round) {
        for (const bool leaving : {true, false}) {
            SCOPED_TRACE(std::string(leaving ? "leaving" : "coming back") + ", round " + std::to_string(round + 1));
            const MonitorInfo& to = leaving ? away : home;
            std::jthread move([&] { input().moveTo(to.geometry.centerX(), to.geometry.centerY()); });

            // As fast as the server answers, until the pill has changed and
            // the picture has stood still for a hundred grabs.
            std::string pills; // L lit, D dark, - in between, one per grab
            int worst = 0;
            std::size_t worstAt = 0;
            Image last;
            int still = 0;
            const bool settled = waitUntil(
                [&] {
                    Image frame = x().grab(end);
                    const Rgb pill = frame.at(8, 20);
                    pills += isActive(pill) ? 'L' : isDark(pill) ? 'D' : '-';
                    if (const int ink = monitorInk(frame); ink > worst) {
                        worst = ink;
                        worstAt = pills.size();
                    }
                    still = frame.pixels == last.pixels ? still + 1 : 0;
                    last = std::move(frame);
                    return pills.back() == (leaving ? 'D' : 'L') && still >= 100;
                },
                5s, 0ms);
            move.join();
            ASSERT_TRUE(settled) << "the badge did not settle; pills seen: " << pills.substr(0, 200);
            EXPECT_EQ(pills.front(), leaving ? 'L' : 'D') << "the first grab came after the crossing";
            EXPECT_LT(worst, 40) << "grab " << worstAt << " of " << pills.size() << " shows the monitor glyph";
        }
    }
}

// The badges of a copy on a session bus of the test's own, switched as a
// script would switch them.
class BadgeBusTest : public BadgeTest
{
protected:
    Environment appEnvironment() override { return {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}}; }

    bool call(const std::string& method)
    {
        const std::string service = "app.halcott.Vantora";
        return bus_
            .gdbus({"call", "--dest", service, "--object-path", "/app/halcott/Vantora", "--method",
                    service + "." + method})
            .status.exitedWith(0);
    }

    SessionBus bus_;
};

TEST_F(BadgeBusTest, BadgesShownAgainLightThePointersMonitorWithoutAMove)
{
    const MonitorInfo second = monitor("DUMMY1");
    input().moveTo(second.geometry.centerX(), second.geometry.centerY());
    ASSERT_TRUE(waitLit(second.name, true));

    ASSERT_TRUE(call("HideBadges"));
    ASSERT_TRUE(waitUntil([&] { return badges().empty(); }, 5s)) << badges().size() << " badges left";
    // The pointer stays where it is.
    ASSERT_TRUE(call("ShowBadges"));
    ASSERT_TRUE(waitUntil([&] { return bool(oneBadgePerMonitor()); }, 5s)) << oneBadgePerMonitor();
    EXPECT_TRUE(waitLit(second.name, true)) << "the badge under the pointer waits for it to move";
    EXPECT_TRUE(waitLit("DUMMY0", false));
}

} // namespace
} // namespace vantora::e2e
