#include "KWinSession.h"
#include "Screenshot.h"

#include "harness/App.h"
#include "harness/Hook.h"
#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <thread>

namespace vantora::e2e {
namespace {

// Linux key codes of Ctrl, Alt, Super and I, as the fake keyboard presses them.
const std::vector<std::string> identifyPress{"keys", "29", "56", "125", "23"};

// The program in a headless KWin with three outputs side by side: the
// pointer reported by the KWin script, the hot keys through KGlobalAccel.
class KWinAppTest : public ::testing::Test
{
protected:
    static constexpr int width = 1600;
    static constexpr int height = 900;

    void SetUp() override
    {
        if (const std::string whyNot = kwin_.start(); !whyNot.empty())
            GTEST_SKIP() << whyNot;
        launch();
    }

    void launch(const Environment& extra = {})
    {
        Environment env = home_.environmentWithoutDisplay();
        for (const auto& [name, value] : kwin_.clientEnvironment())
            env[name] = value;
        for (const auto& [name, value] : extra)
            env[name] = value;
        // The session's runtime folder holds KWin's socket; the hook stays in
        // the program's own.
        app_.reset();
        app_.emplace(VANTORA_E2E_APP, home_, env);
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 20s)) << app_->logs() << kwin_.log();
    }

    std::vector<nlohmann::json> badges() const { return hook_.badges(); }

    // Whether the badge of output i is lit and every other one points at it.
    bool lit(std::size_t i)
    {
        const auto all = badges();
        if (all.size() != 3)
            return false;
        for (std::size_t b = 0; b < all.size(); ++b) {
            if (b == i && !all[b]["here"].get<bool>())
                return false;
            if (b != i && (all[b]["here"].get<bool>() || !all[b]["arrow"].get<bool>()
                           || all[b]["pointerOn"] != all[i]["display"]))
                return false;
        }
        return true;
    }

    bool pointerTo(int output)
    {
        return kwin_.input({"move", std::to_string(output * width + width / 2), std::to_string(height / 2)});
    }

    std::size_t overlays() { return hook_.ask("overlays")["overlays"].size(); }

    // A window full screen on the first output that logs the presses it
    // gets, there once this returns.
    void openClickWindow(const std::filesystem::path& clicks, std::optional<Process>& window)
    {
        SpawnOptions options;
        options.env = kwin_.clientEnvironment();
        options.stdoutPath = clicks;
        window.emplace(VANTORA_E2E_CLICK_WINDOW, options);
        ASSERT_TRUE(waitUntil([&] { return readFile(clicks).find("shown") != std::string::npos; }, 20s))
            << kwin_.log();
        // Mapped full screen a moment after it says it is shown.
        std::this_thread::sleep_for(1s);
    }

    KWinSession kwin_;
    AppHome home_;
    Hook hook_{home_.hookSocket()};
    std::optional<App> app_;
};

TEST_F(KWinAppTest, TheBadgeOfThePointersOutputLightsUpAndTheOthersPointAtIt)
{
    for (int output : {2, 0, 1}) {
        ASSERT_TRUE(pointerTo(output)) << kwin_.log();
        EXPECT_TRUE(waitUntil([&] { return lit(std::size_t(output)); }, 5s))
            << "pointer on output " << output << ": " << nlohmann::json(badges()).dump();
    }
    for (const auto& badge : badges())
        EXPECT_TRUE(badge["clickThrough"].get<bool>()) << badge.dump();
}

TEST_F(KWinAppTest, TheIdentifyHotKeyIdentifies)
{
    // KGlobalAccel answers the program's registration a moment after the
    // start.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(kwin_.input(identifyPress)) << kwin_.log();
    EXPECT_TRUE(waitUntil([&] { return overlays() == 3; }, 5s)) << app_->logs();
    EXPECT_TRUE(waitUntil([&] { return overlays() == 0; }, 10s));
}

TEST_F(KWinAppTest, NothingWakesTheProgramWhileThePointerIsStill)
{
    ASSERT_TRUE(pointerTo(1));
    ASSERT_TRUE(waitUntil([&] { return lit(1); }, 5s));
    // The update check a few seconds after the start is over.
    ASSERT_TRUE(waitUntil([&] { return app_->logs().find("update check") != std::string::npos; }, 30s))
        << app_->logs();
    std::this_thread::sleep_for(1s);

    const long long before = wakeups(app_->pid());
    std::this_thread::sleep_for(3s);
    EXPECT_LE(wakeups(app_->pid()) - before, 5) << "wake-ups in 3 s at rest";

    ASSERT_TRUE(pointerTo(0));
    EXPECT_TRUE(waitUntil([&] { return lit(0); }, 5s)) << "woken by a move";
}

// No GL implementation in the program, the menu (a window of Qt's own)
// opened and the cards shown included: KWin draws the title bars, and none
// of the program's windows draws with GL.
TEST_F(KWinAppTest, NoGLStackIsLoaded)
{
    hook_.ask("show menu");
    ASSERT_TRUE(waitUntil([&] { return hook_.ask("menu")["shown"].get<bool>(); }, 5s));
    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return overlays() == 3; }, 5s));
    std::this_thread::sleep_for(500ms);
    const std::string maps = readFile("/proc/" + std::to_string(app_->pid()) + "/maps");
    for (const char* library : {"libLLVM", "swrast_dri", "libEGL_mesa", "libgallium", "qt-plugin-wayland-egl"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
}

// A second start hands its action to the running copy over the session bus
// before it looks for a display: it needs none.
TEST_F(KWinAppTest, TheCommandLineHandsItsActionOverWithoutADisplay)
{
    Environment env = home_.environmentWithoutDisplay();
    for (const auto& [name, value] : kwin_.clientEnvironment())
        env[name] = value;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["DISPLAY"] = std::nullopt;
    App command(VANTORA_E2E_APP, home_, env, "command", {"--identify"});
    const auto status = command.process().waitForExit(20s);
    ASSERT_TRUE(status && status->exitedWith(0)) << command.logs();
    EXPECT_TRUE(waitUntil([&] { return overlays() == 3; }, 5s)) << app_->logs();
}

// An output switched off while its card shows: its badge and card go, the
// others carry on, and so does the program.
TEST_F(KWinAppTest, AnOutputRemovedWhileItsCardShowsEndsNothingElse)
{
    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return overlays() == 3; }, 5s));
    ASSERT_TRUE(kwin_.changeOutput({"disable", "Virtual-1"})) << kwin_.log();
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 2; }, 5s)) << app_->logs();
    EXPECT_TRUE(waitUntil([&] { return overlays() == 0; }, 10s));
    ASSERT_TRUE(app_->process().running()) << app_->logs();
    for (const auto& badge : badges())
        EXPECT_NE(badge["display"], "Virtual-1") << badge.dump();
    // Still following the pointer on what is left.
    ASSERT_TRUE(pointerTo(0));
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 2 && badges()[0]["here"].get<bool>(); }, 5s));
}

// As the pointer crosses outputs, a badge sends the compositor the parts of
// it that changed (the glyph, the bar), not the whole badge every time.
TEST_F(KWinAppTest, ABadgeSendsOnlyTheRectanglesThatChanged)
{
    launch({{"WAYLAND_DEBUG", "client"}});
    for (int output : {2, 0, 1, 2})
        ASSERT_TRUE(pointerTo(output));
    ASSERT_TRUE(waitUntil([&] { return lit(2); }, 5s));
    // Along the third output: the others' arrows turn and their bars grow.
    for (int step = 0; step < 8; ++step)
        ASSERT_TRUE(kwin_.input({"move", std::to_string(2 * width + 100 + 150 * step), std::to_string(100 + 80 * step)}));
    std::this_thread::sleep_for(500ms); // the animations end

    const auto frame = badges().front()["frame"];
    const int badgeArea = int(frame[2].get<double>()) * int(frame[3].get<double>());
    const std::regex damage(R"(wl_surface@\d+\.damage_buffer\((-?\d+), (-?\d+), (\d+), (\d+)\))");
    int whole = 0;
    int parts = 0;
    const std::string log = app_->stderrText();
    for (auto it = std::sregex_iterator(log.begin(), log.end(), damage); it != std::sregex_iterator(); ++it) {
        const int area = std::stoi((*it)[3]) * std::stoi((*it)[4]);
        if (area >= badgeArea)
            ++whole;
        else
            ++parts;
    }
    EXPECT_GT(parts, 0) << "rectangles smaller than a badge";
    EXPECT_GT(whole, 0) << "each badge's first frame is whole";

    // No surface commits again before KWin has said it showed the last
    // commit's frame.
    const std::regex event(R"((wl_surface@\d+)\.frame\(new id (wl_callback@\d+)\)|(wl_surface@\d+)\.commit\(\)|(wl_callback@\d+)\.done\()");
    std::map<std::string, std::string> requested;   // surface: callback of the next commit
    std::map<std::string, std::string> outstanding; // surface: callback of a commit not yet shown
    int commits = 0;
    int early = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), event); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m[1].matched) {
            requested[m[1]] = m[2];
        } else if (m[3].matched) {
            ++commits;
            if (outstanding.count(m[3]))
                ++early;
            if (requested.count(m[3]))
                outstanding[m[3]] = requested[m[3]];
            requested.erase(m[3]);
        } else {
            std::erase_if(outstanding, [&](const auto& entry) { return entry.second == m[4]; });
        }
    }
    EXPECT_GT(commits, 3);
    EXPECT_EQ(early, 0) << "commits before the frame of the one before was shown, of " << commits;
}

// The menu's face as the toolkit draws it: light grey, or white.
bool menuFace(Rgb c)
{
    return c.brightness() >= 0xd8 && c.chroma() < 16;
}

// The badge of the output whose left edge is at x, in the layout.
std::optional<nlohmann::json> badgeAt(const std::vector<nlohmann::json>& all, int left, int right)
{
    for (const auto& badge : all) {
        const double x = badge["frame"][0].get<double>();
        if (x >= left && x < right)
            return badge;
    }
    return std::nullopt;
}

// Badges stand in what panels leave free, 16 points in from its corner, as
// on X11, and go back when the panels go.
TEST_F(KWinAppTest, BadgesKeepClearOfPanels)
{
    const auto panel = [&](const std::string& edge, const std::string& thickness, const std::string& output) {
        SpawnOptions options;
        options.args = {edge, thickness, output};
        options.env = kwin_.clientEnvironment();
        options.stdoutPath = home_.logDir() / ("panel-" + edge + ".log");
        return std::make_unique<Process>(VANTORA_E2E_WL_PANEL, options);
    };
    // Where each badge's top-left corner is, in the layout (y down).
    const auto corners = [&] {
        std::vector<std::pair<int, int>> at;
        for (int output = 0; output < 2; ++output) {
            const auto badge = badgeAt(badges(), output * width, (output + 1) * width);
            if (!badge)
                return std::vector<std::pair<int, int>>{};
            const auto& frame = (*badge)["frame"];
            at.emplace_back(int(frame[0].get<double>()) - output * width,
                            height - int(frame[1].get<double>() + frame[3].get<double>()));
        }
        return at;
    };
    ASSERT_TRUE(waitUntil([&] { return corners() == std::vector<std::pair<int, int>>{{16, 16}, {16, 16}}; }, 5s));

    auto top = panel("top", "40", "0");
    auto left = panel("left", "60", "1");
    EXPECT_TRUE(waitUntil([&] { return corners() == std::vector<std::pair<int, int>>{{16, 56}, {76, 16}}; }, 5s))
        << nlohmann::json(badges()).dump() << app_->logs();
    // On screen: the panel whole, the badge below it.
    const auto shot = kwin_.screenshot("panels");
    ASSERT_TRUE(shot);
    const Rgb panelColour{0x20, 0x40, 0xa0};
    EXPECT_EQ(shot->pixel(30, 20), panelColour) << "the top panel where the badge stood";
    EXPECT_EQ(shot->pixel(width + 30, 30), panelColour) << "the left panel where the badge stood";
    EXPECT_LT(shot->pixel(16 + 20, 56 + 2).brightness(), 0x60) << "the dark badge below the panel";

    top.reset();
    left.reset();
    EXPECT_TRUE(waitUntil([&] { return corners() == std::vector<std::pair<int, int>>{{16, 16}, {16, 16}}; }, 5s))
        << nlohmann::json(badges()).dump();
}

// Opened from the command line, the menu stands at the pointer, on the
// pointer's output (not where KWin puts new windows); a click on another
// window closes it.
TEST_F(KWinAppTest, TheMenuOpensAtThePointerAndClosesOnAClickElsewhere)
{
    const std::filesystem::path clicks = home_.logDir() / "click-window.log";
    std::optional<Process> window;
    ASSERT_NO_FATAL_FAILURE(openClickWindow(clicks, window));

    const int x = width + 400;
    const int y = 300;
    ASSERT_TRUE(kwin_.input({"move", std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(waitUntil([&] { return lit(1); }, 5s));
    Environment env = home_.environmentWithoutDisplay();
    for (const auto& [name, value] : kwin_.clientEnvironment())
        env[name] = value;
    App command(VANTORA_E2E_APP, home_, env, "command", {"--show-menu"});
    ASSERT_TRUE(command.process().waitForExit(20s)) << command.logs();

    // Below the badges, on the pointer's output.
    const Screenshot::Box below{width, 80, width, height - 80};
    Screenshot::Bounds menu;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shot = kwin_.screenshot("menu");
            menu = shot ? shot->bounds(menuFace, below) : Screenshot::Bounds{};
            // A menu's size, not a window's grown to its tile.
            return menu.count > 20000 && menu.box.width < 1000 && menu.box.height < 500;
        },
        5s, 200ms))
        << "a menu on the pointer's output";
    EXPECT_NEAR(menu.box.x, x, 12) << "the menu's left edge at the pointer";
    EXPECT_NEAR(menu.box.y, y, 12) << "the menu's top edge at the pointer";

    ASSERT_TRUE(kwin_.input({"move", "300", "700", "wait", "100", "click"}));
    EXPECT_TRUE(waitUntil([&] { return !hook_.ask("menu")["shown"].get<bool>(); }, 5s)) << "closed by the click";
    const auto after = kwin_.screenshot("closed");
    ASSERT_TRUE(after);
    EXPECT_LT(after->bounds(menuFace, below).count, 1000) << "no menu left on screen";
}

// Clicks reach the window below a badge; with Move Badges a plain drag moves
// the badge instead, counted from where KWin has the surface as it moves.
TEST_F(KWinAppTest, ClicksGoThroughBadgesUntilMoveBadges)
{
    ASSERT_TRUE(pointerTo(0));
    const std::filesystem::path clicks = home_.logDir() / "click-window.log";
    std::optional<Process> window;
    ASSERT_NO_FATAL_FAILURE(openClickWindow(clicks, window));

    const auto frame = badges().front()["frame"];
    const int x = int(frame[0].get<double>()) + int(frame[2].get<double>()) / 2;
    const int y = height - int(frame[1].get<double>()) - int(frame[3].get<double>()) / 2;
    ASSERT_TRUE(kwin_.input({"move", std::to_string(x), std::to_string(y), "wait", "100", "click"}));
    const std::string expected = "press " + std::to_string(x) + " " + std::to_string(y);
    EXPECT_TRUE(waitUntil([&] { return readFile(clicks).find(expected) != std::string::npos; }, 5s))
        << "the click on the badge reaches the window below: " << readFile(clicks);

    hook_.ask("choose moveBadges");
    ASSERT_TRUE(waitUntil([&] { return !badges().front()["clickThrough"].get<bool>(); }, 5s));
    const std::string before = readFile(clicks);
    std::vector<std::string> drag{"move", std::to_string(x), std::to_string(y), "wait", "100", "press"};
    for (int step = 1; step <= 10; ++step) {
        for (const std::string& part : {std::string("wait"), std::string("30"), std::string("move"),
                                        std::to_string(x + 30 * step), std::to_string(y + 20 * step)})
            drag.push_back(part);
    }
    drag.insert(drag.end(), {"wait", "100", "release"});
    ASSERT_TRUE(kwin_.input(drag));
    double movedX = 0;
    double movedY = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto now = badges().front()["frame"];
            movedX = now[0].get<double>() - frame[0].get<double>();
            movedY = now[1].get<double>() - frame[1].get<double>();
            return std::abs(movedX - 300) <= 3 && std::abs(movedY + 200) <= 3;
        },
        5s))
        << "moved by " << movedX << "," << movedY;
    EXPECT_EQ(readFile(clicks), before);
}

} // namespace
} // namespace vantora::e2e
