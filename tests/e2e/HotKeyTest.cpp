#include "E2eTest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace vantora::e2e {
namespace {

class HotKeyFixture : public E2eTest
{
protected:
    // The keys are grabbed at the end of the launch, a moment after the tray
    // icon shows; a press before that goes nowhere. Presses again until it
    // takes effect.
    bool pressUntil(const std::string& keys, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            input().key(keys);
            if (waitUntil(done, 500ms))
                return true;
        }
        return false;
    }

    // As pressUntil, but leaves the keys down once they took effect.
    bool holdUntil(const std::string& keys, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            input().xdotool({"keydown", keys});
            if (waitUntil(done, 500ms))
                return true;
            input().xdotool({"keyup", keys});
        }
        return false;
    }

    // Runs an X client program on the display and gives its output.
    std::string runOnDisplay(const std::string& program, std::vector<std::string> args)
    {
        const TempDir dir("vantora-e2e-run");
        SpawnOptions options;
        options.args = std::move(args);
        options.env = display().environment();
        options.stdoutPath = dir.path() / "out.log";
        options.stderrPath = dir.path() / "err.log";
        const ExitStatus status = Process::run(program, std::move(options), 20s);
        EXPECT_TRUE(status.exitedWith(0)) << program << ": " << status.describe() << "\n"
                                          << readFile(dir.path() / "err.log");
        return readFile(dir.path() / "out.log");
    }

    void setLayout(const std::string& layout) { runOnDisplay("setxkbmap", {"-layout", layout}); }

    // Overlay windows seen so far; every flash makes new ones.
    void noteOverlays(std::set<std::uint32_t>& seen)
    {
        for (const WindowInfo& w : overlays())
            seen.insert(w.id);
    }

    // Keeps noting overlays for a while.
    void noteOverlaysFor(std::set<std::uint32_t>& seen, std::chrono::milliseconds period)
    {
        waitUntil([&] { return noteOverlays(seen), false; }, period);
    }

    // Keeps noting overlays until none is left, so a late flash is seen too.
    bool noteOverlaysUntilGone(std::set<std::uint32_t>& seen)
    {
        return waitUntil([&] { return noteOverlays(seen), overlays().empty(); }, 10s);
    }

    int usageCount(const std::string& action) const
    {
        const nlohmann::json counts = defaults().value("usageCounts", nlohmann::json::object());
        const nlohmann::json today = counts.value(dayStamp(0), nlohmann::json::object());
        return today.value(action, 0);
    }
};

// Global key grabs on a real server, pressed through XTEST like a keyboard,
// with and without a lock key on (each changes the state a press carries).
class HotKeyTest : public HotKeyFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        launchApp();
        if (const char* lock = GetParam()) {
            const auto before = x().modifiers();
            input().key(lock);
            ASSERT_TRUE(waitUntil([&] { return x().modifiers() != before; }, 2s)) << lock << " did not lock";
        }
    }
};

TEST_P(HotKeyTest, CtrlAltSuperIIdentifiesTheDisplays)
{
    std::vector<WindowInfo> shown;
    EXPECT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays after the identify hot key";
}

TEST_P(HotKeyTest, CtrlAltSuperQQuits)
{
    ASSERT_TRUE(pressUntil("ctrl+alt+super+q", [&] { return !app().process().running(); }))
        << "still running after the quit hot key\n" << app().logs();
    EXPECT_TRUE(app().process().status()->exitedWith(0)) << app().process().status()->describe();
    EXPECT_TRUE(waitUntil([&] { return trayIcons().empty(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Lock, HotKeyTest, ::testing::Values(nullptr, "Num_Lock", "Caps_Lock"),
                         [](const auto& info) { return std::string(info.param ? info.param : "None"); });

// The keyboard mapping changes while the program runs, as when a desktop
// sets the user's layout after login: the combinations follow the letters.
class RemappedHotKeyTest : public HotKeyFixture
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        launchApp();
    }

    std::string xmodmap(std::vector<std::string> args) { return runOnDisplay("xmodmap", std::move(args)); }

    // The key code whose first symbols are the letter and its capital.
    std::string keycodeOf(const std::string& table, char letter)
    {
        const std::string symbols = std::string(" = ") + letter + " " + char(std::toupper(letter));
        std::istringstream lines(table);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("keycode") && line.find(symbols) != std::string::npos)
                return line.substr(7, line.find('=') - 7);
        }
        return {};
    }
};

TEST_F(RemappedHotKeyTest, ACombinationMovesWithItsLetterToAnotherKey)
{
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays before the change";
    ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));

    // I and O change keys.
    const std::string table = xmodmap({"-pke"});
    const std::string i = keycodeOf(table, 'i'), o = keycodeOf(table, 'o');
    ASSERT_FALSE(i.empty() || o.empty()) << table;
    xmodmap({"-e", "keycode " + i + " = o O", "-e", "keycode " + o + " = i I"});

    EXPECT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays from the key that types I now\n" << app().logs();
    ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));
    // The key that typed I before is let go.
    input().key("ctrl+alt+super+o");
    EXPECT_FALSE(waitUntil([&] { return !overlays().empty(); }, 1500ms)) << "the old key still identifies";
    EXPECT_TRUE(app().process().running());
}

// Held keys repeat: the server sends the program a press (and, to clients
// without detectable auto-repeat, a release) about 25 times a second.
class HeldHotKeyTest : public HotKeyFixture
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        runOnDisplay("xset", {"r", "on"});
        writeDefaults({{"shareUsage", "yes"}});
        launchApp();
    }
};

TEST_F(HeldHotKeyTest, AHeldCombinationIdentifiesOnceAndCountsOnce)
{
    std::set<std::uint32_t> seen;
    ASSERT_TRUE(holdUntil("ctrl+alt+super+i", [&] { return noteOverlays(seen), !seen.empty(); }))
        << "no overlay while the identify hot key is down";
    noteOverlaysFor(seen, 2s);
    input().xdotool({"keyup", "ctrl+alt+super+i"});
    ASSERT_TRUE(noteOverlaysUntilGone(seen));
    EXPECT_EQ(seen.size(), 3u) << "overlay windows of one flash on three monitors";
    EXPECT_EQ(usageCount("identify_hotkey"), 1) << defaults().dump();

    // Let go and pressed again: a new press.
    seen.clear();
    input().key("ctrl+alt+super+i");
    EXPECT_TRUE(waitUntil([&] { return noteOverlays(seen), seen.size() == 3; }, 5s)) << seen.size() << " overlays";
    EXPECT_TRUE(waitUntil([&] { return usageCount("identify_hotkey") == 2; }, 5s)) << defaults().dump();
}

// A layout without Latin letters: the combinations sit on the keys that type
// I and Q on a US keyboard, where Cyrillic_sha and Cyrillic_shorti are.
class RussianLayoutTest : public HotKeyFixture
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        runOnDisplay("xset", {"r", "on"});
    }

    void expectIdentifyAndQuitOnTheUsKeys()
    {
        std::vector<WindowInfo> shown;
        EXPECT_TRUE(pressUntil("ctrl+alt+super+Cyrillic_sha", [&] { return (shown = overlays()).size() == 3; }))
            << shown.size() << " overlays from the key of I\n" << app().logs();
        ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));
        ASSERT_TRUE(pressUntil("ctrl+alt+super+Cyrillic_shorti", [&] { return !app().process().running(); }))
            << "still running after the quit hot key on the key of Q\n" << app().logs();
        EXPECT_TRUE(app().process().status()->exitedWith(0)) << app().process().status()->describe();
    }
};

TEST_F(RussianLayoutTest, SetBeforeTheLaunch)
{
    setLayout("ru");
    launchApp();

    const OpenMenu menu = openTrayMenu();
    EXPECT_FALSE(menuItem("hotKeysTaken")) << "a notice below the title";
    EXPECT_FALSE(menuItem("hotKeysUnavailable")) << "a notice below the title";
    EXPECT_EQ(orangePixels(menu.image, 0, menu.image.height, 0, menu.image.width), 0) << "a warning in the menu";
    input().key("Escape");
    ASSERT_TRUE(waitForMenuToClose(menu, 5s)) << "the menu, which holds the keyboard while open, did not close";
    EXPECT_EQ(app().stderrText().find("hotkey Ctrl"), std::string::npos) << app().stderrText();

    expectIdentifyAndQuitOnTheUsKeys();
}

TEST_F(RussianLayoutTest, SetWhileRunning)
{
    launchApp();
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays before the change";
    ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));

    setLayout("ru");
    expectIdentifyAndQuitOnTheUsKeys();
}

TEST_F(RussianLayoutTest, SetWhileTheCombinationIsHeld)
{
    launchApp();
    std::set<std::uint32_t> seen;
    ASSERT_TRUE(holdUntil("ctrl+alt+super+i", [&] { return noteOverlays(seen), !seen.empty(); }));
    noteOverlaysFor(seen, 1s);
    setLayout("ru");
    noteOverlaysFor(seen, 1s);
    // The same key, which types Cyrillic_sha now.
    input().xdotool({"keyup", "ctrl+alt+super+Cyrillic_sha"});
    ASSERT_TRUE(noteOverlaysUntilGone(seen));
    EXPECT_EQ(seen.size(), 3u) << "overlay windows of one flash on three monitors";
    ASSERT_TRUE(app().process().running()) << app().logs();

    expectIdentifyAndQuitOnTheUsKeys();
}

// Another program holding Ctrl+Alt+Super+<key> on the root window, with the
// lock variants, until it is stopped.
class KeyHolder
{
public:
    KeyHolder(const VirtualDisplay& display, const std::string& key)
        : dir_("vantora-e2e-grabkey")
        , process_(VANTORA_E2E_GRABKEY, options(display, key))
    {
        if (!waitUntil([&] { return output().find("grabbed") != std::string::npos || !process_.running(); }, 10s)
            || !process_.running())
            throw std::runtime_error("the key holder did not take ctrl+alt+super+" + key + ":\n" + output()
                                     + readFile(dir_.path() / "stderr.log"));
    }

    std::string output() const { return readFile(dir_.path() / "stdout.log"); }
    int presses() const
    {
        std::istringstream lines(output());
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line == "pressed" ? 1 : 0;
        return n;
    }

private:
    SpawnOptions options(const VirtualDisplay& display, const std::string& key) const
    {
        SpawnOptions o;
        o.args = {key};
        o.env = display.environment();
        o.stdoutPath = dir_.path() / "stdout.log";
        o.stderrPath = dir_.path() / "stderr.log";
        return o;
    }

    TempDir dir_;
    Process process_;
};

// Ctrl+Alt+Super+Q is taken before the program starts: it says so in the log
// and in the menu, and everything else keeps working.
class TakenHotKeyTest : public HotKeyFixture
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        holder_.emplace(display(), "q");
        launchApp();
    }

    std::optional<KeyHolder> holder_;
};

TEST_F(TakenHotKeyTest, LogAndMenuNameTheLostCombination)
{
    // Named as users and xev name it.
    const std::string refused
        = "Vantora: hotkey Ctrl+Alt+Super+Q (X keycode 24) is held by another program; use the menu until it lets go.";
    const OpenMenu menu = openTrayMenu();
    const auto lines = app().stderrLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refused), 1) << app().stderrText();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Vantora: hotkey ") != std::string::npos; }),
              1)
        << "only Q is taken\n" << app().stderrText();

    // Title, then the notice: an item whose icon, at the left, is the orange
    // warning triangle. Nothing else in the menu is orange.
    const nlohmann::json items = trayMenu()["items"];
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[1]["name"], "hotKeysTaken") << "no notice below the title: " << items.dump();
    EXPECT_EQ(items[1]["text"], "Taken by another app, use the menu: Ctrl+Alt+Super+Q");
    EXPECT_FALSE(menuItem("hotKeysUnavailable"));
    const MenuRow title = rowOf(menu, "title");
    const MenuRow notice = rowOf(menu, "hotKeysTaken");
    const int iconColumn = notice.inkLeft() + 24;
    const int orange = orangePixels(menu.image, notice.top, notice.bottom, notice.inkLeft(), iconColumn);
    EXPECT_GE(orange, 20) << "no orange icon at the left of " << notice;
    EXPECT_EQ(orangePixels(menu.image, notice.top, notice.bottom, iconColumn, menu.image.width), 0)
        << "the notice's text is drawn in the menu's own colour";
    EXPECT_EQ(orangePixels(menu.image, title.top, title.bottom, 0, menu.image.width), 0);
    EXPECT_GT(notice.inkRight() - notice.inkLeft(), 200) << "a notice with its text: " << notice;
    // The notice shows no shortcut; Identify Displays and Quit Vantora still do.
    EXPECT_FALSE(showsShortcut(notice)) << notice;
    EXPECT_TRUE(showsShortcut(rowOf(menu, "identify")));
    EXPECT_TRUE(showsShortcut(rowOf(menu, "quit")));
    input().key("Escape");
}

// The holder quits: within a few seconds the combination is Vantora's, the
// menu's notice goes and the key quits Vantora.
TEST_F(TakenHotKeyTest, ACombinationLetGoIsTakenBack)
{
    ASSERT_TRUE(waitUntil([&] { return app().stderrText().find("is held by another program") != std::string::npos; }, 5s));
    holder_.reset();
    const std::string back = "Vantora: hotkey Ctrl+Alt+Super+Q (X keycode 24) is Vantora's again.";
    EXPECT_TRUE(waitUntil([&] { return app().stderrText().find(back) != std::string::npos; }, 5s)) << app().stderrText();
    {
        const OpenMenu menu = openTrayMenu();
        EXPECT_FALSE(menuItem("hotKeysTaken")) << trayMenu().dump();
        input().key("Escape");
        ASSERT_TRUE(waitForMenuToClose(menu, 5s));
    }
    input().key("ctrl+alt+super+q");
    const auto status = app().process().waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "the taken-back key did not quit";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

TEST_F(TakenHotKeyTest, IdentifyWorksFromTheMenuAndItsHotKey)
{
    chooseIdentify();
    std::vector<WindowInfo> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s))
        << shown.size() << " overlays after choosing Identify Displays";
    ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 5s));

    EXPECT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays after the identify hot key";
}

TEST_F(TakenHotKeyTest, QuitKeyGoesToItsHolderAndQuitStaysInTheMenu)
{
    input().key("ctrl+alt+super+q");
    EXPECT_TRUE(waitUntil([&] { return holder_->presses() == 1; }, 5s)) << holder_->output();
    EXPECT_TRUE(app().process().running()) << "the program quit on a key it does not hold";

    const auto quit = menuItem("quit");
    ASSERT_TRUE(quit && quit->at("visible") == true && quit->at("enabled") == true) << trayMenu().dump();
    chooseItem("quit");
    const auto status = app().process().waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "Quit Vantora did not end the program";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

// Ctrl+Alt+Super+I is taken and no key can carry Ctrl+Alt+Super+Q: the menu
// says which is which, in two notices.
class UnavailableHotKeyTest : public HotKeyFixture
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        removeKeyQ();
        holder_.emplace(display(), "i");
        launchApp();
    }

    // The key that typed Q types F20 and loses its XKB name, so that neither
    // the letter nor the US place finds a key.
    void removeKeyQ()
    {
        const TempDir dir("vantora-e2e-keymap");
        const auto path = (dir.path() / "keymap.xkb").string();
        runOnDisplay("xkbcomp", {"-w", "0", "-xkb", display().name(), path});
        std::string keymap = readFile(path);
        keymap = std::regex_replace(keymap, std::regex("<AD01>"), "<XQ01>");
        keymap = std::regex_replace(keymap, std::regex(R"(\[\s*q,\s*Q\s*\])"), "[ F20, F20 ]");
        std::ofstream(path) << keymap;
        runOnDisplay("xkbcomp", {"-w", "0", path, display().name()});
        ASSERT_EQ(xmodmap({"-pke"}).find(" = q Q"), std::string::npos) << "a key still types q";
    }

    std::string xmodmap(std::vector<std::string> args) { return runOnDisplay("xmodmap", std::move(args)); }

    std::optional<KeyHolder> holder_;
};

TEST_F(UnavailableHotKeyTest, TheTakenAndTheUnavailableCombinationGetANoticeEach)
{
    // Title, then two notices with the orange warning icon, "Taken by another
    // app, ..." first, then the rest without one.
    const OpenMenu menu = openTrayMenu();
    const nlohmann::json items = trayMenu()["items"];
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[1]["name"], "hotKeysTaken") << items.dump();
    EXPECT_EQ(items[1]["text"], "Taken by another app, use the menu: Ctrl+Alt+Super+I");
    EXPECT_EQ(items[2]["name"], "hotKeysUnavailable") << items.dump();
    EXPECT_EQ(items[2]["text"], "Could not set up, use the menu: Ctrl+Alt+Super+Q");
    const auto warned = [&](const MenuRow& row) {
        return orangePixels(menu.image, row.top, row.bottom, row.inkLeft(), row.inkLeft() + 24) >= 20;
    };
    for (const nlohmann::json& item : items) {
        if (item["separator"] == true || item["visible"] == false)
            continue;
        const std::string name = item["name"];
        const MenuRow row = rowOf(menu, name);
        EXPECT_EQ(warned(row), name == "hotKeysTaken" || name == "hotKeysUnavailable") << name << ": " << row;
    }
    input().key("Escape");

    // The menu opens once the launch, hot keys included, is done.
    const auto lines = app().stderrLines();
    const auto logged = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(logged("Vantora: hotkey Ctrl+Alt+Super+I (X keycode 31) is held by another program; use the menu until it "
                     "lets go."),
              1)
        << app().stderrText();
    EXPECT_EQ(logged("Vantora: hotkey Ctrl+Alt+Super+Q (no X keycode) could not be set up (status=2); use the menu."), 1)
        << app().stderrText();
}

} // namespace
} // namespace vantora::e2e
