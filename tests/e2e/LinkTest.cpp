#include "E2eTest.h"

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

namespace vantora::e2e {
namespace {

const std::string supportPage = std::string("https://") + VANTORA_E2E_WEBSITE_HOST + "/vantora/support";
const std::string refusedLine = "Halcott link: The system refused to open " + supportPage;

// The links of the "Halcott" submenu, with the program's PATH holding only
// what the test puts there. No session bus: Qt asks no portal and runs the
// browser itself.
class LinkTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
    }

    // PATH for the program: one folder, holding a stand-in browser when
    // opened is not empty (every address it is given is added to that file).
    Environment browserEnvironment(const std::filesystem::path& opened)
    {
        const auto bin = dir_.sub("bin");
        if (!opened.empty()) {
            const auto script = bin / "xdg-open";
            // It also notes the settings the program gives Qt for itself, with
            // the shell alone: PATH holds nothing else.
            std::ofstream(script)
                << "#!/bin/sh\n"
                << "printf '%s' \"${QT_QPA_PLATFORM+QT_QPA_PLATFORM=$QT_QPA_PLATFORM }"
                   "${QT_XCB_NO_MITSHM+QT_XCB_NO_MITSHM=$QT_XCB_NO_MITSHM}\" >> '"
                << opened.string() << ".env'\n"
                << "printf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
            ::chmod(script.c_str(), 0755);
        }
        return {
            {"PATH", bin.string()},
            {"BROWSER", std::nullopt},
            {"DEFAULT_BROWSER", std::nullopt},
            {"XDG_CURRENT_DESKTOP", std::nullopt},
            {"DESKTOP_SESSION", std::nullopt},
        };
    }

    // Opens the tray menu, then "Halcott", then chooses "Support".
    void chooseSupport()
    {
        const OpenMenu menu = openTrayMenu();
        const auto before = mappedWindows();
        clickItem(menu, "links");
        const OpenMenu links = waitForMenu(before, std::nullopt, "a click on \"Halcott\"");
        const nlohmann::json submenu = menuItem("links").value().at("menu");
        ASSERT_EQ(submenu["shown"], true);
        ASSERT_EQ(submenu["window"], links.window.id) << "another menu opened";
        // "Vantora on <host>", "Support", "Privacy Policy", "Terms", a
        // separator, "All Halcott apps".
        std::vector<std::string> names;
        for (const nlohmann::json& item : submenu["items"])
            names.push_back(item["separator"] == true ? "---" : item["name"].get<std::string>());
        ASSERT_EQ(names, (std::vector<std::string>{"linkVantora", "linkSupport", "linkPrivacy", "linkTerms", "---",
                                                   "linkAllApps"}));
        hook().ask("choose linkSupport");
        ASSERT_TRUE(waitForMenuToClose(links, 5s) && waitForMenuToClose(menu, 5s)) << "the menus stayed open";
    }

    // A window of the program's that the window manager took in, larger
    // than a tray icon: a dialog.
    std::optional<WindowInfo> dialog()
    {
        for (WindowInfo& w : x().descendants(x().root())) {
            if (w.wmClass == "vantora" && w.viewable && !w.overrideRedirect && w.parent != x().root()
                && w.geometry.width > 100 && w.geometry.height > 60)
                return w;
        }
        return std::nullopt;
    }

    std::size_t linkLines()
    {
        const auto lines = app().stderrLines();
        return std::size_t(std::count_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.starts_with("Halcott link: "); }));
    }

    TempDir dir_{"vantora-e2e-links"};
};

TEST_F(LinkTest, SupportOpensTheSupportPageInTheBrowser)
{
    const auto opened = dir_.path() / "opened.txt";
    launchApp(browserEnvironment(opened));
    ASSERT_NO_FATAL_FAILURE(chooseSupport());

    std::string pages;
    EXPECT_TRUE(waitUntil([&] { return !(pages = readFile(opened)).empty(); }, 5s)) << "the browser was not started";
    EXPECT_EQ(pages, supportPage + "\n");
    EXPECT_EQ(readFile(opened.string() + ".env"), "") << "the browser inherited the program's Qt settings";
    EXPECT_FALSE(dialog().has_value()) << "a warning for a page that opened";
    EXPECT_EQ(linkLines(), 0u) << app().stderrText();
}

TEST_F(LinkTest, WithoutABrowserTheLogAndAWarningSaySo)
{
    launchApp(browserEnvironment({}));
    ASSERT_NO_FATAL_FAILURE(chooseSupport());

    std::optional<WindowInfo> warning;
    ASSERT_TRUE(waitUntil([&] { return bool(warning = dialog()); }, 5s)) << "no warning window";
    EXPECT_EQ(warning->name, "Vantora");
    const auto lines = app().stderrLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refusedLine), 1) << app().stderrText();
    EXPECT_EQ(linkLines(), 1u) << app().stderrText();

    // The warning is modal and takes the keyboard; Return dismisses it.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focus = x().inputFocus();
            return focus && (*focus == warning->id || x().window(*focus).value_or(WindowInfo{}).parent == warning->id);
        },
        5s))
        << "the warning did not take the keyboard focus";
    input().key("Return");
    EXPECT_TRUE(waitUntil([&] { return !dialog(); }, 5s)) << "Return did not dismiss the warning";
    EXPECT_TRUE(app().process().running());
    // The program answers again once the warning is gone.
    EXPECT_GE(openTrayMenu().rows.size(), 3u);
}

} // namespace
} // namespace vantora::e2e
