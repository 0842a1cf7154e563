#pragma once

#include "BusConnection.h"
#include "Screenshot.h"
#include "ShellTestClient.h"

#include "harness/App.h"
#include "harness/Process.h"
#include "harness/TempDir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora::e2e {

// A headless GNOME Shell (Wayland, no X11) with three virtual monitors of
// mixed sizes, the middle one at scale 2, on a session bus of its own and a
// stand-in system bus, with a test build of the extension installed and
// switched on before the shell starts. As root the session belongs to a
// throw-away user made for it and removed with it. Everything it started is
// stopped by its process group when the object goes.
class GnomeSession
{
public:
    // How mutter lays out a monitor at scale 2: GNOME's default keeps it at
    // its size in pixels (physical); with fractional scaling switched on
    // (the 'scale-monitor-framebuffer' feature) it takes its size over its
    // scale in the layout and is drawn at twice the resolution (logical).
    enum class Layout { Physical, Logical };

    struct Monitor
    {
        std::string connector;
        int x = 0; // in the stage, logical pixels
        int y = 0;
        int width = 0;
        int height = 0;
        double scale = 1;
        bool primary = false;
    };
    // Where the monitors are in the stage for a layout mode.
    static std::vector<Monitor> monitors(Layout layout);
    // The extension this suite installs: VANTORA_E2E_GNOME_EXTENSION from the
    // environment, else the test form the build made.
    static std::filesystem::path extensionFolder();

    struct Options
    {
        Layout layout = Layout::Physical;
        // One solid colour behind everything, "#rrggbb", so what is drawn
        // stands out.
        std::string background = "#305070";
        // Further settings before the shell starts: schema, key, value (as
        // gsettings takes it).
        std::vector<std::vector<std::string>> settings;
    };

    // The running shell with its monitors, or nothing with the reason in
    // whyNot (nothing to run it with, or it did not come up).
    static std::unique_ptr<GnomeSession> start(std::string& whyNot, Options options);
    static std::unique_ptr<GnomeSession> start(std::string& whyNot) { return start(whyNot, Options{}); }
    ~GnomeSession();

    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // Waits until the extension is enabled, owns its bus names and serves
    // the test interface, then leaves the overview the shell starts in.
    // Empty when it got there; what went wrong otherwise.
    std::string waitForExtension();

    Layout layout() const { return options_.layout; }
    std::vector<Monitor> monitors() const { return monitors(options_.layout); }
    // Device pixels a logical pixel of the stage takes in screenshots: the
    // largest scale in the logical layout, 1 in the physical one.
    int screenshotScale() const { return options_.layout == Layout::Logical ? 2 : 1; }

    const std::optional<OtherUser>& user() const { return user_; }
    const std::string& busAddress() const { return busAddress_; }
    // For programs of the session: its Wayland display, buses, runtime
    // folder and home, GNOME as the desktop, and no X display.
    Environment environment() const;
    // What the program needs to run in this session with its settings and
    // test hook in home, which is handed to the session's user.
    Environment appEnvironment(AppHome& home) const;

    // The extension's test interface; valid after waitForExtension().
    ShellTestClient& shell() { return *client_; }
    // The whole stage in device pixels, or nothing.
    std::optional<Screenshot> screenshot(const std::string& name);

    // The test's own connection to the session bus.
    QDBusConnection& bus();
    bool hasOwner(const std::string& name);
    // The shell's word on the extension (org.gnome.Shell.Extensions): its
    // state (1 enabled, 3 error, ...) and error text.
    struct ExtensionInfo
    {
        int state = 0;
        std::string error;
    };
    std::optional<ExtensionInfo> extensionInfo();

    // Whether the shell still runs; ends it while its clients run, as a
    // crash would.
    bool shellRunning();
    // The gnome-shell process, for what it costs; -1 before it starts.
    pid_t shellPid() const { return shell_ ? shell_->pid() : -1; }
    void stopShell();

    std::string log() const;
    std::filesystem::path logDir() const { return dir_.sub("logs"); }
    std::filesystem::path shotsDir() const { return dir_.sub("shots"); }

private:
    explicit GnomeSession(Options options);
    bool launch(std::string& whyNot);
    SpawnOptions asUser(const std::string& program, std::vector<std::string> args, Environment env,
                        const std::filesystem::path& log) const;
    std::string program(const std::string& name) const;
    void installExtension();
    std::string monitorsXml() const;
    void stopUserProcesses();

    Options options_;
    TempDir dir_;
    std::optional<OtherUser> user_;
    std::string userName_;
    std::filesystem::path runtimeDir_;
    std::filesystem::path homeDir_;
    std::string busAddress_;
    std::string systemBusAddress_;
    std::optional<Process> systemBus_;
    std::optional<Process> sessionBus_;
    std::optional<Process> shell_;
    std::unique_ptr<BusConnection> bus_;
    std::unique_ptr<ShellTestClient> client_;
};

// What in the shell's log fails a test: any JS ERROR, and any warning or
// critical message that mentions the extension (with its stack, which
// names our files). Each as the log's lines for it.
std::vector<std::string> shellLogFaults(const std::string& log);

} // namespace vantora::e2e
