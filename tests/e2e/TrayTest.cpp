/*
 * Checks the tray icon, its menu and the handling of a second start, on three monitors with the
 * program already running. The icon is judged by its pixels on the screen. The menu is checked
 * both through the rows that openTrayMenu() found and through the item list that trayMenu()
 * returns, so that the two must agree. Where the menu opens is measured against the icon's place.
 */
#include "E2eTest.h"

#include <algorithm>
#include <sstream>

namespace vantora::e2e {
namespace {

std::string describe(const std::vector<MenuRow>& rows)
{
    std::ostringstream text;
    for (const MenuRow& r : rows)
        text << "\n  " << r;
    return text.str();
}

class TrayTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        launchApp();
    }
};

TEST_F(TrayTest, IconIsDockedAndDrawn)
{
    const auto icons = trayIcons();
    ASSERT_EQ(icons.size(), 1u);
    const Rect& icon = icons.front().geometry;
    EXPECT_GE(icon.width, 16);
    EXPECT_LE(icon.width, 64);
    EXPECT_GE(icon.height, 16);
    EXPECT_LE(icon.height, 64);

    // The outlines stand out from the panel behind them, once painted (mapped
    // comes first).
    Rgb panel;
    long drawn = 0, area = long(icon.width) * icon.height;
    // The result is not needed: on a timeout panel and drawn keep the last picture's values, which
    // the check below judges and prints.
    waitUntil(
        [&] {
            const Image picture = x().grab(icon);
            panel = picture.dominant();
            drawn = std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](const Rgb& p) {
                return std::abs(p.r - panel.r) + std::abs(p.g - panel.g) + std::abs(p.b - panel.b) > 60;
            });
            // At the smallest size allowed, 16 by 16, a tenth of the area is 25 pixels.
            return drawn >= area / 10;
        },
        3s);
    EXPECT_GE(drawn, area / 10) << "the icon at " << icon << " is nearly blank on " << panel;
}

TEST_F(TrayTest, ClickOnIconOpensTheMenuAndEscapeClosesIt)
{
    const WindowInfo icon = trayIcons().at(0);
    const OpenMenu menu = openTrayMenu();

    EXPECT_TRUE(menu.image.hasContent());
    ASSERT_TRUE(isTrayMenu(menu));
    // Identify Displays and Quit Vantora show their global shortcuts; no
    // other item does.
    const nlohmann::json items = trayMenu()["items"];
    for (const nlohmann::json& item : items) {
        if (item["separator"] == true || item["visible"] == false)
            continue;
        const std::string name = item["name"];
        const bool global = name == "identify" || name == "quit";
        EXPECT_EQ(showsShortcut(rowOf(menu, name)), global) << name << describe(menu.rows);
        EXPECT_EQ(item["shortcut"] != "", global) << name;
    }

    // Where the pointer is, on the monitor that holds the tray.
    const auto monitors = x().monitors();
    const auto home = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorInfo& m) {
        return m.geometry.contains(icon.geometry.centerX(), icon.geometry.centerY());
    });
    ASSERT_NE(home, monitors.end());
    // With its first pixel and its last, right() - 1 and bottom() - 1, on one monitor, the whole
    // menu is on it.
    const Rect& m = menu.window.geometry;
    EXPECT_TRUE(home->geometry.contains(m.x, m.y) && home->geometry.contains(m.right() - 1, m.bottom() - 1))
        << "menu " << m << " is not wholly on " << home->name << " " << home->geometry;
    // The menu grown by 4 pixels on each side: the icon's centre must lie under the menu or within
    // that margin of its edge.
    const Rect nearIcon{m.x - 4, m.y - 4, m.width + 8, m.height + 8};
    EXPECT_TRUE(nearIcon.contains(icon.geometry.centerX(), icon.geometry.centerY()))
        << "menu " << m << " opened away from the icon at " << icon.geometry;

    input().key("Escape");
    EXPECT_TRUE(waitForMenuToClose(menu, 3s)) << "Escape did not close the menu";

    // Closed without a click, then clicked again at once: to the toolkit a
    // double click.
    const OpenMenu again = openTrayMenu();
    auto before = mappedWindows();
    // The toolkit may map the same window again; with its id left in, the reopened menu could pass
    // for an old window.
    before.erase(again.window.id);
    // One xdotool run, so that little more than 50 ms lies between the key and the click. The
    // click moves nothing and so lands where the pointer was left, on the icon.
    input().xdotool({"key", "Escape", "sleep", "0.05", "click", "1"});
    const OpenMenu third = waitForMenu(before, std::pair{icon.geometry.centerX(), icon.geometry.centerY()},
                                       "a click at once after Escape");
    EXPECT_TRUE(isTrayMenu(third));
    input().key("Escape");
}

// A second start with the same settings, on this display or on another one:
// it says so and leaves, the first keeps running.
TEST_F(TrayTest, ASecondCopyWithTheSameSettingsSaysSoAndLeaves)
{
    // Lives until the end of the test, as a second copy is started on it and its windows are
    // searched afterwards.
    const auto other = VirtualDisplay::startXorg({{1280, 1024, 0, 0}});
    const VirtualDisplay* const places[] = {nullptr, other.get()};
    for (const VirtualDisplay* on : places) {
        SCOPED_TRACE(on ? "on another display" : "on the same display");
        auto second = launchSecondCopy(on ? "elsewhere" : "second", on);
        const auto status = second->process().waitForExit(15s);
        // Asserted first, as status is empty when the time runs out and is dereferenced next.
        ASSERT_TRUE(status.has_value()) << "the second copy still runs\n" << second->logs();
        EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << second->logs();

        const auto lines = second->stderrLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("Vantora: ") && l.find("already running") != std::string::npos;
        })) << second->logs();
    }
    EXPECT_TRUE(other->x().viewableTopLevels("Vantora Badge").empty()) << "no badge on the other display";
    EXPECT_EQ(trayIcons().size(), 1u);
    EXPECT_TRUE(app().process().running()) << "the first copy must keep running";
}

} // namespace
} // namespace vantora::e2e
