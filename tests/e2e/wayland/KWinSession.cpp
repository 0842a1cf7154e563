/*
 * Runs a private kwin_wayland with virtual outputs, and the helper tools that act on it as its
 * clients. start() copies the binary, brings up a session bus, launches KWin on it and polls until
 * its services own their names; failures come back as text. clientEnvironment() is the common
 * base: KWin gets an altered copy, the tools get it as it is. Input, screenshots and output
 * changes each run one tool to its end and judge it by exit code 0, so they need a successful
 * start() first.
 */
#include "KWinSession.h"

#include "harness/Wait.h"

#include <unistd.h>

namespace vantora::e2e {

namespace {

// Asks the bus daemon through gdbus, whose output holds "true" for an owned name. A failed call
// counts as no owner, so a caller that polls just tries again.
bool hasOwner(const SessionBus& bus, const std::string& name)
{
    const auto result = bus.gdbus({"call", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                   "--method", "org.freedesktop.DBus.NameHasOwner", name});
    return result.status.exitedWith(0) && result.output.find("true") != std::string::npos;
}

} // namespace

// The socket name joins the process id and the temporary folder's name, so sessions of one process
// differ too. dir_ must stay declared before the two members computed from it.
KWinSession::KWinSession()
    : dir_("vantora-kwin")
    , runtimeDir_(dir_.sub("runtime"))
    , socket_("vantora-kwin-" + std::to_string(getpid()) + "-" + dir_.path().filename().string())
{
}

KWinSession::~KWinSession()
{
    // KWin before its bus, so it never sees the bus go.
    if (kwin_)
        kwin_->stop();
}

std::string KWinSession::start(Options options)
{
    // The installed binary carries a file capability, which fails as root;
    // a copy carries none.
    const std::filesystem::path binary = dir_.path() / "kwin_wayland";
    // With an error code, a machine without KWin gives a reason to skip and no exception.
    // copy_file refuses an existing target, so one object can be started only once.
    std::error_code error;
    std::filesystem::copy_file("/usr/bin/kwin_wayland", binary, error);
    if (error)
        return "kwin_wayland cannot be copied: " + error.message();
    try {
        bus_ = std::make_unique<SessionBus>();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    // Taken after the bus exists, since the bus address is added only then.
    Environment env = clientEnvironment();
    // The clients' environment names the very socket KWin is about to create; KWin must not take
    // it for a parent compositor to connect to.
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["DISPLAY"] = std::nullopt;
    env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1";
    // Its screenshot interface answers the tests' tool as it does programs
    // the desktop files grant it to.
    env["KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"] = "1";
    env["QT_QPA_PLATFORM"] = "offscreen";
    // Shortcut bindings and settings of its own, so runs never meet.
    env["XDG_CONFIG_HOME"] = dir_.sub("config").string();
    env["XDG_DATA_HOME"] = dir_.sub("data").string();
    env["XDG_CACHE_HOME"] = dir_.sub("cache").string();
    kwin_.emplace(binary.string(),
                  SpawnOptions{{"--virtual", "--width", std::to_string(options.width), "--height",
                                std::to_string(options.height), "--output-count", std::to_string(options.outputs),
                                "--scale", std::to_string(options.scale), "--socket", socket_},
                               env,
                               dir_.path() / "kwin.log",
                               {},
                               {}});
    // An exit of KWin also ends the wait, so a crash at startup does not cost the full 30 seconds.
    // That is why running() is asked again below.
    const bool up = waitUntil(
        [&] { return !kwin_->running() || (hasOwner(*bus_, "org.kde.KWin") && hasOwner(*bus_, "org.kde.kglobalaccel")); },
        30s, 50ms);
    if (!up || !kwin_->running())
        return "kwin_wayland did not come up:\n" + log();
    return {};
}

Environment KWinSession::clientEnvironment() const
{
    // DISPLAY is cleared so that a client cannot fall back to an X server outside the session.
    Environment env{{"XDG_RUNTIME_DIR", runtimeDir_.string()}, {"WAYLAND_DISPLAY", socket_}, {"DISPLAY", std::nullopt}};
    if (bus_)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    return env;
}

bool KWinSession::input(const std::vector<std::string>& commands) const
{
    const ExitStatus status = Process::run(VANTORA_E2E_KWIN_FAKE_INPUT,
                                           SpawnOptions{commands, clientEnvironment(), dir_.path() / "input.log", {}, {}},
                                           60s);
    return status.exitedWith(0);
}

std::optional<Screenshot> KWinSession::screenshot(const std::string& name, std::string* whyNot) const
{
    const std::filesystem::path path = dir_.sub("shots") / (name + ".ppm");
    const std::filesystem::path log = dir_.sub("shots") / (name + ".log");
    const ExitStatus status = Process::run(VANTORA_E2E_KWIN_SCREENSHOT,
                                           SpawnOptions{{path.string()}, clientEnvironment(), log, log, {}}, 30s);
    std::optional<Screenshot> shot = status.exitedWith(0) ? Screenshot::read(path) : std::nullopt;
    // The picture is missing when the tool failed or when its file could not be read; both give
    // the tool's output as the reason. On success *whyNot stays untouched.
    if (!shot && whyNot)
        *whyNot = readFile(log);
    return shot;
}

std::optional<Screenshot> KWinSession::screenshotOf(const std::string& output, const std::string& name) const
{
    // Same folder and naming as screenshot(), so a name used in both stands for the same files.
    const std::filesystem::path path = dir_.sub("shots") / (name + ".ppm");
    const std::filesystem::path log = dir_.sub("shots") / (name + ".log");
    const ExitStatus status = Process::run(
        VANTORA_E2E_KWIN_SCREENSHOT, SpawnOptions{{path.string(), "--screen", output}, clientEnvironment(), log, log, {}},
        30s);
    return status.exitedWith(0) ? Screenshot::read(path) : std::nullopt;
}

bool KWinSession::changeOutput(const std::vector<std::string>& args) const
{
    const std::filesystem::path log = dir_.path() / "output.log";
    return Process::run(VANTORA_E2E_KWIN_OUTPUT, SpawnOptions{args, clientEnvironment(), log, log, {}}, 30s)
        .exitedWith(0);
}

std::string KWinSession::log() const
{
    return readFile(dir_.path() / "kwin.log");
}

} // namespace vantora::e2e
