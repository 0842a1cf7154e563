/*
 * Drives a running vantora from outside, by its own command-line options and by gdbus calls, and
 * judges the result by the overlays, badges, menu and tray icon on a virtual X display. For the
 * bus tests SetUp brings up the X server, the desktop and a private bus; each test then launches
 * the program with that bus's address in its environment. Later command runs get the same address,
 * which is how they find the running copy. Window checks poll with a time limit, since an exit
 * status or reply says nothing about what is on screen yet. The last test uses no bus and checks
 * the notice for a Wayland session.
 */
#include "E2eTest.h"
#include "harness/SessionBus.h"

namespace vantora::e2e {
namespace {

const std::string service = "app.halcott.Vantora";
const std::string object = "/app/halcott/Vantora";

// The running copy on a session bus of the test's own, driven by the
// program's own command line and by gdbus.
class BusTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        // The desktop is built on the display, so it has to come after startXorg.
        startDesktop();
        bus_ = std::make_unique<SessionBus>();
    }

    // These entries are laid over the home's environment by launchApp and runApp, so a test that
    // leaves them out of either call would not share this bus.
    Environment withBus() const { return {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()}}; }

    // Runs `vantora <option>` to its end.
    ExitStatus command(const std::string& option)
    {
        // The counter names the runs command1, command2 and so on, keeping apart several runs in
        // one test.
        auto run = runApp("command" + std::to_string(++commands_), {option}, withBus());
        const auto status = run->process().waitForExit(20s);
        if (!status)
            throw std::runtime_error("vantora " + option + " did not end:\n" + run->logs());
        // Kept in a member because the run is gone once this returns, while the expectations print
        // its log afterwards.
        lastCommandLog_ = run->logs();
        return *status;
    }

    // The service name doubles as the interface name, so "Identify" is sent as the service, a dot
    // and Identify. It passes no arguments; calls that need some go to gdbus directly.
    SessionBus::Result call(const std::string& method)
    {
        return bus_->gdbus({"call", "--dest", service, "--object-path", object, "--method", service + "." + method});
    }

    std::unique_ptr<SessionBus> bus_;
    std::string lastCommandLog_;
    int commands_ = 0;
};

TEST_F(BusTest, EachCommandLineActionReachesTheRunningCopy)
{
    launchApp(withBus());

    EXPECT_TRUE(command("--identify").exitedWith(0)) << lastCommandLog_;
    std::vector<WindowInfo> shown;
    // Three is one overlay for each entry of threeMonitors. The predicate stores its last look in
    // shown, so a timeout reports how many there were.
    EXPECT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s)) << shown.size() << " overlays";

    // All badges must be up before the first toggle, or the wait for none could succeed before
    // they ever appeared.
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s));
    EXPECT_TRUE(command("--toggle-badges").exitedWith(0)) << lastCommandLog_;
    EXPECT_TRUE(waitUntil([&] { return badges().empty(); }, 5s)) << "badges still shown";
    EXPECT_TRUE(command("--toggle-badges").exitedWith(0)) << lastCommandLog_;
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s)) << "badges not back";

    const auto before = mappedWindows();
    EXPECT_TRUE(command("--show-menu").exitedWith(0)) << lastCommandLog_;
    // No point is given, as no click opened this menu: any new popup is taken, and isTrayMenu then
    // confirms it is the right one.
    const OpenMenu menu = waitForMenu(before, std::nullopt, "vantora --show-menu");
    EXPECT_TRUE(menu.image.hasContent());
    EXPECT_TRUE(isTrayMenu(menu));
    input().key("Escape");

    EXPECT_TRUE(command("--quit").exitedWith(0)) << lastCommandLog_;
    // The status above belongs to the short-lived command; the running copy has to end with 0 as
    // well.
    const auto ended = app().process().waitForExit(10s);
    ASSERT_TRUE(ended) << "still running after --quit";
    EXPECT_TRUE(ended->exitedWith(0)) << ended->describe();
    EXPECT_EQ(trayIcons().size(), 0u);
}

TEST_F(BusTest, GdbusCallsTheMethodsAndReadsTheProperty)
{
    launchApp(withBus());
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s));

    EXPECT_TRUE(call("HideBadges").status.exitedWith(0));
    EXPECT_TRUE(waitUntil([&] { return badges().empty(); }, 5s));
    // Reading a property goes through the standard Properties interface and needs two arguments,
    // neither of which call() can express.
    const auto property = bus_->gdbus({"call", "--dest", service, "--object-path", object, "--method",
                                       "org.freedesktop.DBus.Properties.Get", service, "BadgesShown"});
    EXPECT_NE(property.output.find("false"), std::string::npos) << property.output;

    EXPECT_TRUE(call("ShowBadges").status.exitedWith(0));
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s));
    EXPECT_TRUE(call("Identify").status.exitedWith(0));
    EXPECT_TRUE(waitUntil([&] { return overlays().size() == 3; }, 5s));

    // Nothing but the six methods, and none takes an argument.
    EXPECT_FALSE(bus_->gdbus({"call", "--dest", service, "--object-path", object, "--method", service + ".Identify", "1"})
                     .status.exitedWith(0));
    EXPECT_FALSE(call("deleteLater").status.exitedWith(0));

    EXPECT_TRUE(call("Quit").status.exitedWith(0));
    const auto ended = app().process().waitForExit(10s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
}

TEST_F(BusTest, WithNoCopyRunningIdentifyStartsOneAndIdentifies)
{
    // With no copy to hand the option to, this process must stay: launchApp throws if it ends
    // without a tray icon.
    launchApp(withBus(), {"--identify"});
    std::vector<WindowInfo> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s)) << shown.size() << " overlays";

    // It is the running copy now: a plain start leaves it alone.
    auto second = runApp("second", {}, withBus());
    const auto status = second->process().waitForExit(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exitedWith(0)) << second->logs();
    EXPECT_NE(second->stderrText().find("already running"), std::string::npos) << second->logs();
    // One icon means the second start added none and the first copy still has its own.
    EXPECT_EQ(trayIcons().size(), 1u);
}

TEST_F(BusTest, ABadArgumentIsRefusedWithStatusTwo)
{
    launchApp(withBus());
    auto bad = runApp("bad", {"--frobnicate"}, withBus());
    const auto status = bad->process().waitForExit(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exitedWith(2)) << status->describe();
    // Exactly one line on stderr, so the refusal brings no usage text with it.
    EXPECT_EQ(bad->stderrLines().size(), 1u) << bad->logs();
    EXPECT_TRUE(app().process().running());

    // One that would retitle the terminal and fill screens: shortened, its
    // control characters shown, not sent.
    auto hostile = runApp("hostile", {"--\x1b]0;owned\x07\x1b[2J" + std::string(5000, 'x')}, withBus());
    const auto refused = hostile->process().waitForExit(20s);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->exitedWith(2)) << refused->describe();
    const std::string line = hostile->stderrText();
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
    // In the raw string the backslashes are literal characters: the escape byte has to arrive as
    // the four characters \x1b.
    EXPECT_NE(line.find(R"(--\x1b]0;owned\x07\x1b[2Jxxx)"), std::string::npos) << line;
    // The argument alone is over 5000 characters, so a line under 200 can only come from cutting
    // it.
    EXPECT_LT(line.size(), 200u) << line;
}

TEST_F(BusTest, ABusThatGoesAwayNeverStopsTheProgram)
{
    launchApp(withBus());
    bus_->stop();
    // There is no event to wait for when nothing should happen, so a fixed second gives the
    // program time to react to the lost bus.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(app().process().running()) << app().logs();
    chooseIdentify();
    // Being alive is not enough: identifying must still work on all three monitors.
    EXPECT_TRUE(waitUntil([&] { return overlays().size() == 3; }, 5s));
}

// No session bus needed: what a Wayland session tells the program.
class WaylandTest : public E2eTest
{
};

TEST_F(WaylandTest, TheSessionIsNamedOnceInTheLogAndBelowTheTitle)
{
    startXorg(threeMonitors);
    startDesktop();
    // The display is still the test's own Xorg; only these variables speak of Wayland.
    launchApp({{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}});

    const std::string line = "Vantora: running on XWayland; the pointer is only followed over X11 windows and hot keys "
                             "work only while an X11 window has focus. Bind vantora --identify to a shortcut in your "
                             "desktop's settings.";
    const auto count = [&] {
        const auto lines = app().stderrLines();
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_TRUE(waitUntil([&] { return count() > 0; }, 5s)) << app().logs();
    // The wait above ends at the first match, so this second count is what catches a repeated
    // line.
    EXPECT_EQ(count(), 1) << app().logs();

    const OpenMenu menu = openTrayMenu();
    const nlohmann::json items = trayMenu()["items"];
    // Stops the test here if there is no second item, as items[1] is read next.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1]["name"], "sessionNotice") << "no notice below the title: " << items.dump();
    // The menu carries the log sentence without its nine-character "Vantora: " prefix.
    EXPECT_EQ(items[1]["text"], line.substr(std::string("Vantora: ").size()));
    EXPECT_EQ(items[1]["enabled"], false);
    const MenuRow notice = rowOf(menu, "sessionNotice");
    // Looks only at the first 24 columns of the row's ink, where an orange mark should stand
    // before the text.
    EXPECT_GE(orangePixels(menu.image, notice.top, notice.bottom, notice.inkLeft(), notice.inkLeft() + 24), 20);
    EXPECT_GT(notice.inkRight() - notice.inkLeft(), 300) << "the notice carries the whole sentence";
    input().key("Escape");
}

} // namespace
} // namespace vantora::e2e
