#pragma once

#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/Hook.h"
#include "harness/Input.h"
#include "harness/Menu.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantora::e2e {

// Primary 1920x1080 on the left, then 1280x1024 and 1024x768, top edges
// aligned.
extern const std::vector<MonitorPlacement> threeMonitors;

// The palette of the identify cards, by screen index.
extern const std::vector<Rgb> cardPalette;

// The program under test: VANTORA_E2E_APP from the environment, else the one
// this suite was built with.
std::filesystem::path appPath();

// A test on its own X server with its own desktop and its own copy of the
// program. On failure it keeps a screenshot and every log under the build's
// e2e artifacts folder and prints the program's output.
class E2eTest : public ::testing::Test
{
protected:
    void TearDown() override;

    void startXorg(const std::vector<MonitorPlacement>& monitors = threeMonitors);
    void startXvfb(const std::vector<MonitorPlacement>& monitors, std::size_t withOutput);
    void startDesktop(DesktopOptions options = {});
    // From now on the program runs as another user, with its folders.
    // Unless the program or one of the files it must read cannot be reached
    // by another user (the build tree in a private folder): then the reason.
    std::optional<std::string> runAsOtherUser(const std::vector<std::filesystem::path>& readFiles = {});
    // Starts the program and waits for its tray icon; extra changes its
    // environment, args are its command line.
    App& launchApp(const Environment& extra = {}, std::vector<std::string> args = {});
    // Ends the running copy (SIGTERM), waits until its windows are gone and
    // starts it again with the same environment, as a new login would.
    App& restartApp();
    // Another copy with the same folders, on this display or another one,
    // not waited for.
    std::unique_ptr<App> launchSecondCopy(const std::string& name, const VirtualDisplay* on = nullptr);
    // Another run of the program with the same folders and environment as
    // the last launch (plus extra), given a command line; not waited for.
    std::unique_ptr<App> runApp(const std::string& name, std::vector<std::string> args, const Environment& extra = {});

    XClient& x() { return display_->x(); }
    VirtualDisplay& display() { return *display_; }
    Input& input() { return *input_; }
    App& app() { return *app_; }

    // The program's mapped tray icons.
    std::vector<WindowInfo> trayIcons() { return x().trayIcons("vantora"); }
    WindowInfo waitForTrayIcon();
    // Clicks the tray icon and waits until the menu is on screen and fully
    // painted.
    struct OpenMenu
    {
        WindowInfo window;
        Image image;
        std::vector<MenuRow> rows;
    };
    OpenMenu openTrayMenu();
    // The ids of the mapped top-level windows, to tell new ones by.
    std::set<std::uint32_t> mappedWindows();
    // Waits for a popup of the program's that is not one of before (opened at
    // the given point, when one is given) and until it is fully painted.
    OpenMenu waitForMenu(const std::set<std::uint32_t>& before, std::optional<std::pair<int, int>> at,
                         const std::string& after);

    // The program's test hook, through which the tests find menu items by
    // name instead of by their place or look.
    Hook hook() const { return Hook(home_.hookSocket()); }
    // The tray menu as the program describes it: whether it is shown, its
    // window, and its items with their submenus.
    nlohmann::json trayMenu() { return hook().ask("menu"); }
    // An item of the tray menu by name, submenus included.
    std::optional<nlohmann::json> menuItem(const std::string& name);
    // Whether the open menu is the program's tray menu.
    bool isTrayMenu(const OpenMenu& menu);
    // Where a named item of the open menu lies in the menu's window.
    Rect itemPlace(const std::string& name);
    // The picture's row of a named item of the open menu.
    MenuRow rowOf(const OpenMenu& menu, const std::string& name);
    // Clicks the middle of a named item of the open menu.
    void clickItem(const OpenMenu& menu, const std::string& name);
    // Opens the tray menu, chooses the named item as a click would, and waits
    // until the menu has closed.
    void chooseItem(const std::string& name);
    void chooseIdentify() { chooseItem("identify"); }

    // Whether the menu closed (or went away) within the time.
    bool waitForMenuToClose(const OpenMenu& menu, std::chrono::milliseconds timeout);

    // The mapped identify overlays.
    std::vector<WindowInfo> overlays();
    // The mapped badges.
    std::vector<WindowInfo> badges();
    // The one badge whose centre lies on the monitor, once its place and
    // size stop changing; nothing when there is none or more than one.
    std::optional<WindowInfo> settledBadgeOn(const Rect& monitor);

    // Presses a capture key with the pointer on the badge and waits until the
    // badge takes the click instead of letting it through. The key is let go
    // by releaseCaptureKey, or at the end of the test.
    void holdCaptureKey(const std::string& key, const WindowInfo& badge, int x, int y);
    void releaseCaptureKey();
    // Alt-drags the badge by the given distance in small steps, as a hand
    // would, grabbing it near its left end.
    void altDrag(const WindowInfo& badge, int dx, int dy);

    // The program's settings file, and what it holds now (empty when there is
    // none yet).
    std::filesystem::path defaultsFile() const;
    nlohmann::json defaults() const;
    // Writes the settings file before a launch, as an earlier run left it.
    void writeDefaults(const nlohmann::json& values) const;

private:
    AppHome home_;
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<App> app_;
    Environment appEnv_;
    std::optional<OtherUser> user_;
    int launches_ = 0;
    std::string heldKey_;
};

// The saved offset under a display's stable key: from the bottom-left of the
// monitor to the bottom-left of the badge, y up.
std::optional<std::pair<double, double>> savedOffset(const nlohmann::json& defaults, const std::string& key);

// The saturated part of a region: the identify card. Empty when nothing
// coloured is there.
struct CardSample
{
    Rgb colour;             // the colour met most often among saturated pixels
    Rect bounds;            // of the pixels near that colour, in root coordinates
    std::size_t pixels = 0; // near that colour
};
std::optional<CardSample> findCard(const Image& image, const Rect& where);

// A local day stamp ("yyyy-MM-dd"), days from today: the program's key for a
// day's usage counts.
std::string dayStamp(int days);

// Pixels of the menu notices' warning orange in a band of a picture.
int orangePixels(const Image& image, int top, int bottom, int left, int right);

} // namespace vantora::e2e
