#include "Screenshot.h"
#include "SwaySession.h"

#include "harness/App.h"
#include "harness/Hook.h"
#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vantora::e2e {
namespace {

// Greys, so that the coloured identify cards stand out from them.
const std::vector<Rgb> backgrounds{{0x60, 0x60, 0x60}, {0x70, 0x70, 0x70}, {0x80, 0x80, 0x80}};

struct LayoutRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// A badge's frame in the global space (y up from the bottom of the primary
// output, the first) in the compositor's layout (y down).
LayoutRect inLayout(const nlohmann::json& frame)
{
    const int primaryHeight = SwaySession::outputs().front().height;
    const int x = int(frame[0].get<double>());
    const int y = int(frame[1].get<double>());
    const int width = int(frame[2].get<double>());
    const int height = int(frame[3].get<double>());
    return {x, primaryHeight - (y + height), width, height};
}

bool saturated(Rgb c)
{
    return c.chroma() > 80;
}

// The program on a headless sway with three outputs: what it puts on the
// screen, and where the pointer's clicks go.
class SwayAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        session_ = SwaySession::start(whyNot, SwaySession::solidBackgrounds(backgrounds));
        if (!session_)
            GTEST_SKIP() << whyNot;
        app_.emplace(VANTORA_E2E_APP, home_, session_->appEnvironment(home_), "vantora", std::vector<std::string>{},
                     session_->user());
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 20s)) << app_->logs();
    }

    std::vector<nlohmann::json> badges() const { return hook_.badges(); }

    std::optional<Screenshot> shoot(const std::string& name)
    {
        const auto path = session_->screenshot(name);
        return path ? Screenshot::read(*path) : std::nullopt;
    }

    // Pixels of the row through the middle of each output that are brightly
    // coloured: a card's face.
    std::vector<int> colouredAcrossEachOutput(const Screenshot& shot)
    {
        std::vector<int> counts;
        for (const auto& output : SwaySession::outputs()) {
            int count = 0;
            for (int x = output.x; x < output.x + output.width; ++x)
                count += saturated(shot.pixel(x, output.y + output.height / 2));
            counts.push_back(count);
        }
        return counts;
    }

    bool pointerAt(int x, int y)
    {
        return session_->run(VANTORA_E2E_WL_POINTER, {"move", std::to_string(x), std::to_string(y)}).exitedWith(0);
    }

    std::unique_ptr<SwaySession> session_;
    AppHome home_;
    Hook hook_{home_.hookSocket()};
    std::optional<App> app_;
};

TEST_F(SwayAppTest, ABadgeOnEveryOutputAndACardOnEachWhileIdentifying)
{
    // Each badge drawn where the program placed it, on its own output.
    std::optional<Screenshot> shot;
    const auto placed = badges();
    const bool drawn = waitUntil(
        [&] {
            shot = shoot("badges");
            if (!shot)
                return false;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                const LayoutRect r = inLayout(placed[i]["frame"]);
                const Rgb inside = shot->pixel(r.x + r.height / 2, r.y + 2);
                if (inside == backgrounds[i] || inside.r > 0x40)
                    return false;
            }
            return true;
        },
        10s, 250ms);
    ASSERT_TRUE(shot) << session_->log();
    EXPECT_TRUE(drawn) << "a dark badge on every output";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const LayoutRect r = inLayout(placed[i]["frame"]);
        const auto& output = SwaySession::outputs()[i];
        EXPECT_TRUE(r.x >= output.x && r.x + r.width <= output.x + output.width) << placed[i].dump();
        EXPECT_FALSE(placed[i]["arrow"].get<bool>()) << "sway tells no pointer: no arrow";
    }
    EXPECT_EQ(colouredAcrossEachOutput(*shot), std::vector<int>(3, 0));

    hook_.ask("choose identify");
    std::vector<int> during;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = shoot("identify");
            during = shot ? colouredAcrossEachOutput(*shot) : std::vector<int>{};
            return during.size() == 3 && std::all_of(during.begin(), during.end(), [](int n) { return n > 100; });
        },
        5s, 100ms))
        << "a card across the middle of every output";
    EXPECT_EQ(hook_.ask("overlays")["overlays"].size(), 3u);

    ASSERT_TRUE(waitUntil([&] { return hook_.ask("overlays")["overlays"].empty(); }, 10s));
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = shoot("after");
            if (!shot)
                return false;
            for (std::size_t i = 0; i < backgrounds.size(); ++i) {
                const auto& output = SwaySession::outputs()[i];
                if (shot->pixel(output.x + output.width / 2, output.y + output.height / 2) != backgrounds[i])
                    return false;
            }
            return colouredAcrossEachOutput(*shot) == std::vector<int>(3, 0);
        },
        5s, 250ms))
        << "no card and no dimming left";
}

TEST_F(SwayAppTest, ClicksGoThroughBadgesUntilMoveBadges)
{
    const auto& first = SwaySession::outputs().front();
    ASSERT_TRUE(pointerAt(first.x + first.width / 2, first.y + first.height / 2));
    Process window = session_->spawn(VANTORA_E2E_CLICK_WINDOW, {}, "click-window");
    const auto clicks = session_->logDir() / "click-window.log";
    ASSERT_TRUE(waitUntil([&] { return readFile(clicks).find("shown") != std::string::npos; }, 20s))
        << readFile(clicks);
    // Mapped and focused a moment after it says it is shown.
    ASSERT_TRUE(waitUntil([&] { return session_->swaymsg({"-t", "get_tree"}).find("click-window") != std::string::npos; },
                          10s));

    const LayoutRect badge = inLayout(badges().front()["frame"]);
    ASSERT_TRUE(session_
                    ->run(VANTORA_E2E_WL_POINTER, {"click", std::to_string(badge.centreX()), std::to_string(badge.centreY())})
                    .exitedWith(0));
    const std::string expected = "press " + std::to_string(badge.centreX()) + " " + std::to_string(badge.centreY());
    EXPECT_TRUE(waitUntil([&] { return readFile(clicks).find(expected) != std::string::npos; }, 5s))
        << "the click on the badge reaches the window below: " << readFile(clicks);

    // Moving: the badges take the pointer, a plain drag moves one, and
    // nothing reaches the window below.
    hook_.ask("choose moveBadges");
    ASSERT_TRUE(waitUntil([&] { return !badges().front()["clickThrough"].get<bool>(); }, 5s));
    const std::string before = readFile(clicks);
    ASSERT_TRUE(session_
                    ->run(VANTORA_E2E_WL_POINTER, {"drag", std::to_string(badge.centreX()), std::to_string(badge.centreY()),
                                                   std::to_string(badge.centreX() + 300), std::to_string(badge.centreY() + 200)})
                    .exitedWith(0));
    LayoutRect moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            moved = inLayout(badges().front()["frame"]);
            return std::abs(moved.x - (badge.x + 300)) <= 3 && std::abs(moved.y - (badge.y + 200)) <= 3;
        },
        5s))
        << "badge at " << moved.x << "," << moved.y << ", was " << badge.x << "," << badge.y;
    EXPECT_EQ(readFile(clicks), before);

    // Escape ends it: click-through again.
    ASSERT_TRUE(session_->run("wtype", {"-s", "600", "-k", "Escape"}).exitedWith(0));
    EXPECT_TRUE(waitUntil([&] { return badges().front()["clickThrough"].get<bool>(); }, 5s));
}

// Badges stand in what panels leave free, 16 points in from its corner, as
// on X11, and go back when the panels go.
TEST_F(SwayAppTest, BadgesKeepClearOfPanels)
{
    const auto& outputs = SwaySession::outputs();
    // Where the first two outputs' badges have their top-left corners, in
    // the layout.
    const auto corners = [&] {
        std::vector<std::pair<int, int>> at;
        for (const auto& badge : badges()) {
            const LayoutRect r = inLayout(badge["frame"]);
            for (std::size_t i = 0; i < 2; ++i) {
                if (r.x >= outputs[i].x && r.x < outputs[i].x + outputs[i].width)
                    at.emplace_back(r.x - outputs[i].x, r.y - outputs[i].y);
            }
        }
        return at;
    };
    const std::vector<std::pair<int, int>> corner{{16, 16}, {16, 16}};
    ASSERT_TRUE(waitUntil([&] { return corners() == corner; }, 5s)) << nlohmann::json(badges()).dump();

    std::optional<Process> top(session_->spawn(VANTORA_E2E_WL_PANEL, {"top", "40", "0"}, "panel-top"));
    std::optional<Process> left(session_->spawn(VANTORA_E2E_WL_PANEL, {"left", "60", "1"}, "panel-left"));
    EXPECT_TRUE(waitUntil([&] { return corners() == std::vector<std::pair<int, int>>{{16, 56}, {76, 16}}; }, 5s))
        << nlohmann::json(badges()).dump() << app_->logs();
    const auto shot = shoot("panels");
    ASSERT_TRUE(shot);
    const Rgb panelColour{0x20, 0x40, 0xa0};
    EXPECT_EQ(shot->pixel(30, 20), panelColour) << "the top panel where the badge stood";
    EXPECT_EQ(shot->pixel(outputs[1].x + 30, 30), panelColour) << "the left panel where the badge stood";
    EXPECT_LT(shot->pixel(16 + 20, 56 + 2).brightness(), 0x40) << "the dark badge below the panel";

    top.reset();
    left.reset();
    EXPECT_TRUE(waitUntil([&] { return corners() == corner; }, 5s)) << nlohmann::json(badges()).dump();
}

// The menu's face as the toolkit draws it: light grey, or white.
bool menuFace(Rgb c)
{
    return c.brightness() >= 0xd8 && c.chroma() < 16;
}

// The menu floats on the pointer, on the pointer's output; a click on
// another window closes it.
TEST_F(SwayAppTest, TheMenuOpensAtThePointerAndClosesOnAClickElsewhere)
{
    const auto& first = SwaySession::outputs()[0];
    const auto& second = SwaySession::outputs()[1];
    ASSERT_TRUE(pointerAt(first.x + first.width / 2, first.y + first.height / 2));
    Process window = session_->spawn(VANTORA_E2E_CLICK_WINDOW, {}, "click-window");
    const auto clicks = session_->logDir() / "click-window.log";
    ASSERT_TRUE(waitUntil([&] { return session_->swaymsg({"-t", "get_tree"}).find("click-window") != std::string::npos; },
                          20s))
        << readFile(clicks);

    const int x = second.x + 400;
    const int y = 300;
    ASSERT_TRUE(pointerAt(x, y));
    // As a left click on the tray icon does (this session has no bus for
    // the command line to reach the program by).
    hook_.ask("show menu");

    const Screenshot::Box below{second.x, 80, second.width, second.height - 80};
    Screenshot::Bounds menu;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shot = shoot("menu");
            menu = shot ? shot->bounds(menuFace, below) : Screenshot::Bounds{};
            // A menu's size, not a window's grown to its tile.
            return menu.count > 20000 && menu.box.width < 1000 && menu.box.height < 500;
        },
        5s, 200ms))
        << "a menu on the pointer's output: " << menu.box.x << "," << menu.box.y << " " << menu.box.width << "x"
        << menu.box.height << " (" << menu.count << " pixels)";
    EXPECT_TRUE(menu.box.contains(x, y)) << "the menu at " << menu.box.x << "," << menu.box.y << " "
                                            << menu.box.width << "x" << menu.box.height;

    ASSERT_TRUE(session_->run(VANTORA_E2E_WL_POINTER, {"click", "300", "700"}).exitedWith(0));
    EXPECT_TRUE(waitUntil([&] { return !hook_.ask("menu")["shown"].get<bool>(); }, 5s)) << "closed by the click";
    const auto after = shoot("closed");
    ASSERT_TRUE(after);
    EXPECT_LT(after->bounds(menuFace, below).count, 1000) << "no menu left on screen";
}

// Outputs plugged in and switched off while the cards show, then the
// compositor itself gone: the program carries on after the first and ends
// with a line after the second. (Sway 1.7 keeps a switched-off output's
// global and cannot unplug a headless one.)
TEST_F(SwayAppTest, OutputsChangingAndTheCompositorGoingAwayEndNothingBadly)
{
    const auto overlays = [&] { return hook_.ask("overlays")["overlays"].size(); };
    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return overlays() == 3; }, 5s));
    session_->swaymsg({"create_output"});
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 4; }, 5s)) << app_->logs();
    session_->swaymsg({"output", SwaySession::outputs()[1].name, "disable"});
    EXPECT_TRUE(waitUntil([&] { return overlays() == 0; }, 10s));
    EXPECT_TRUE(app_->process().running()) << app_->logs();

    session_->stopCompositor();
    const auto ended = app_->process().waitForExit(10s);
    ASSERT_TRUE(ended) << "still running without a compositor";
    EXPECT_TRUE(ended->exited) << ended->describe();
    // One line says so; the toolkit's own is not repeated after it. Nor was
    // anything said at the start that does not hold here: sway tells no
    // modifier keys, so there is no Ctrl-click on a badge.
    const std::string log = app_->stderrText();
    EXPECT_NE(log.find("Vantora: the Wayland compositor went away"), std::string::npos) << log;
    EXPECT_EQ(log.find("The Wayland connection broke"), std::string::npos) << log;
    EXPECT_EQ(log.find("Ctrl-click"), std::string::npos) << log;
    EXPECT_NE(log.find("vantora --show-menu"), std::string::npos) << log;
    EXPECT_EQ(log.find("systemTrayWindowChanged"), std::string::npos) << log;
}

} // namespace
} // namespace vantora::e2e
