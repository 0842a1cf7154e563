#include "E2eTest.h"

#include "harness/Panel.h"

#include <sstream>

namespace vantora::e2e {
namespace {

constexpr int inset = 16;
constexpr int panelHeight = 40;

// Badges on three monitors beside panels that keep room on one of them, with
// a window manager (which lists its clients) and without one (where panels
// are children of the root window).
class PanelTest : public E2eTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop({.windowManager = GetParam()});
    }

    static Rect monitor(std::size_t i) { return threeMonitors[i].rect(); }

    // Waits until the badge of the monitor stands with its top-left corner
    // at (x, y).
    ::testing::AssertionResult badgeAt(const Rect& m, int x, int y)
    {
        std::optional<WindowInfo> badge;
        if (waitUntil(
                [&] {
                    badge = settledBadgeOn(m);
                    return badge && badge->geometry.x == x && badge->geometry.y == y;
                },
                5s))
            return ::testing::AssertionSuccess();
        std::ostringstream seen;
        for (const WindowInfo& b : badges())
            seen << "\n  " << b;
        return ::testing::AssertionFailure() << "no badge at " << x << "," << y << " on " << m << "; badges:" << seen.str();
    }

    // Every badge in the default corner, 16 in from the top-left corner of
    // its monitor's free area, where the given monitor's free area starts
    // below a top panel.
    void expectCornersWithPanelOn(std::optional<std::size_t> withPanel)
    {
        for (std::size_t i = 0; i < threeMonitors.size(); ++i) {
            const Rect m = monitor(i);
            const int top = m.y + (withPanel == i ? panelHeight : 0) + inset;
            EXPECT_TRUE(badgeAt(m, m.x + inset, top)) << "monitor " << i;
        }
    }

    Panel topPanelOn(std::size_t i)
    {
        const Rect m = monitor(i);
        return Panel(display().name(), {m.x, m.y, m.width, panelHeight}, Panel::topOf(m, panelHeight));
    }
};

TEST_P(PanelTest, APanelAtStartShrinksOnlyItsMonitorAndStillDoesAfterAMonitorChange)
{
    const Panel panel = topPanelOn(0);
    launchApp();
    expectCornersWithPanelOn(0);

    const Rect fourth{4224, 0, 800, 600};
    display().addMonitor({fourth.width, fourth.height, fourth.x, fourth.y});
    EXPECT_TRUE(badgeAt(fourth, fourth.x + inset, fourth.y + inset));
    expectCornersWithPanelOn(0);
}

TEST_P(PanelTest, BadgesFollowAPanelThatAppearsMovesAndGoes)
{
    launchApp();
    expectCornersWithPanelOn(std::nullopt);
    {
        Panel panel = topPanelOn(0);
        expectCornersWithPanelOn(0);

        const Rect m = monitor(1);
        panel.moveTo({m.x, m.y, m.width, panelHeight}, Panel::topOf(m, panelHeight));
        expectCornersWithPanelOn(1);
    }
    expectCornersWithPanelOn(std::nullopt);
}

// A badge remembered at the bottom of the middle monitor, where a panel now
// stands: its centre is kept on the panel's edge.
TEST_P(PanelTest, TheClampKeepsABadgeOffABottomPanel)
{
    writeDefaults({{"badgeOffset.v0-m0-s0-DUMMY1", {100.0, 0.0}}});
    const Rect m = monitor(1);
    constexpr int height = 50;
    Panel panel(display().name(), {m.x, m.bottom() - height, m.width, height},
                Panel::bottomOf(m, height, x().rootGeometry().height));
    launchApp();
    EXPECT_TRUE(badgeAt(m, m.x + 100, m.bottom() - height - 40 / 2));
}

// Work areas a desktop publishes are used; one with numbers no X server
// gives (a height of 2^32 - 1) leaves the program running with every badge
// on its monitor.
TEST_P(PanelTest, PublishedWorkAreasAreUsedAndHugeNumbersInThemAreHarmless)
{
    const auto publish = [&](const std::string& values) {
        SpawnOptions options;
        options.args = {"-root", "-f", "_GTK_WORKAREAS_D0", "32c", "-set", "_GTK_WORKAREAS_D0", values};
        options.env = display().environment();
        ASSERT_TRUE(Process::run("xprop", std::move(options)).exitedWith(0));
    };
    publish("0, 30, 1, 4294967295, 1920, 0, 4294967295, 4294967295");
    launchApp();
    for (std::size_t i = 0; i < threeMonitors.size(); ++i)
        EXPECT_TRUE(waitUntil([&] { return settledBadgeOn(monitor(i)).has_value(); }, 5s)) << "monitor " << i;
    ASSERT_TRUE(app().process().running()) << app().logs();

    publish("0, 30, 1920, 1050");
    restartApp();
    const Rect m = monitor(0);
    EXPECT_TRUE(badgeAt(m, m.x + inset, m.y + 30 + inset));
}

INSTANTIATE_TEST_SUITE_P(Desktop, PanelTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WindowManager" : "NoWindowManager"); });

} // namespace
} // namespace vantora::e2e
