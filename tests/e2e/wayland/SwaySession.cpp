/*
 * Runs a private headless sway compositor for one test and gives that test the means to start
 * programs in it, ask it questions and take screenshots. start() hands out a session once sway
 * answers on its IPC socket with all the expected outputs active, and otherwise returns null with
 * the reason in whyNot. Run as root, the session makes a temporary user and starts sway and the
 * test's programs under it through setpriv. The runtime folder and the IPC socket found there
 * during launch feed environment(), on which the environments of sway and its clients are built.
 * The destructor stops sway before it removes the user.
 */
#include "SwaySession.h"

#include "harness/Hook.h"
#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace vantora::e2e {

namespace {

constexpr auto readyTimeout = 30s;

std::string configText()
{
    // No Xwayland: nothing here needs it, and it slows the start.
    std::string text = "xwayland disable\n";
    for (const SwaySession::Output& output : SwaySession::outputs()) {
        text += "output " + output.name + " mode " + std::to_string(output.width) + "x"
                + std::to_string(output.height) + " position " + std::to_string(output.x) + " "
                + std::to_string(output.y) + "\n";
    }
    return text;
}

// A user name of this run's own: sessions of parallel runs never share one.
std::string freshUserName()
{
    // The process id separates parallel runs and the counter separates sessions within one run:
    // process 4321 gives vtsway4321x1, then vtsway4321x2.
    static int count = 0;
    return "vtsway" + std::to_string(::getpid()) + "x" + std::to_string(++count);
}

// Changes the owner of the path itself, not of what lies inside it.
void giveTo(const std::filesystem::path& path, const OtherUser& user)
{
    if (::chown(path.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the session user");
}

} // namespace

const std::vector<SwaySession::Output>& SwaySession::outputs()
{
    // The outputs stand side by side without gaps: each x is the sum of the widths before it, so
    // the third starts at 1600 + 1280 = 2880.
    static const std::vector<Output> list{
        {"HEADLESS-1", 0, 0, 1600, 900},
        {"HEADLESS-2", 1600, 0, 1280, 1024},
        {"HEADLESS-3", 2880, 0, 1024, 768},
    };
    return list;
}

// Positions are in sway's logical space, where an output shrinks by its scale. At scale 2 the
// widths become 800, 640 and 512, so the outputs start at 0, 800 and 1440.
std::vector<SwaySession::Output> SwaySession::scaledOutputs(double scale)
{
    std::vector<Output> scaled;
    int x = 0;
    for (const Output& output : outputs()) {
        scaled.push_back({output.name, x, 0, int(std::lround(output.width / scale)), int(std::lround(output.height / scale))});
        // Adding the rounded width, not the exact quotient, keeps neighbours touching when the
        // division leaves a fraction.
        x += scaled.back().width;
    }
    return scaled;
}

std::string SwaySession::scaleConfig(double scale)
{
    std::string config;
    for (const Output& output : scaledOutputs(scale)) {
        config += "output " + output.name + " scale " + std::to_string(scale) + " position " + std::to_string(output.x)
            + " 0\n";
    }
    return config;
}

SwaySession::SwaySession()
    : dir_("vantora-sway")
{
}

std::unique_ptr<SwaySession> SwaySession::start(std::string& whyNot, const std::string& extraConfig)
{
    std::unique_ptr<SwaySession> session(new SwaySession());
    // On failure the half-launched session is destroyed here, which also stops sway and removes
    // the user if they exist by then.
    if (!session->launch(whyNot, extraConfig))
        return nullptr;
    return session;
}

bool SwaySession::launch(std::string& whyNot, const std::string& extraConfig)
{
    if (::access("/usr/bin/sway", X_OK) != 0) {
        whyNot = "sway is not installed";
        return false;
    }
    if (::geteuid() == 0) {
        userName_ = freshUserName();
        const ExitStatus added = Process::run(
            "useradd", {.args = {"--system", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", userName_}});
        const passwd* entry = added.exitedWith(0) ? ::getpwnam(userName_.c_str()) : nullptr;
        if (!entry) {
            whyNot = "cannot make a user for sway, which refuses to run as root (useradd: " + added.describe() + ")";
            // An empty name tells the destructor that there is no user to remove.
            userName_.clear();
            return false;
        }
        // getpwnam's result lives in storage that later lookups may overwrite, so the ids are
        // copied at once.
        user_ = OtherUser{entry->pw_uid, entry->pw_gid};
        // The user passes through the test's folder to its own.
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec
                                                      | std::filesystem::perms::others_exec);
    }
    runtimeDir_ = dir_.sub("runtime");
    const auto config = dir_.path() / "sway.config";
    // The extra text comes last, so its output lines, such as those of scaleConfig(), take effect
    // over the positions set by configText().
    std::ofstream(config) << configText() << extraConfig;
    if (user_) {
        for (const char* name : {"runtime", "config", "home", "shots"})
            giveTo(dir_.sub(name), *user_);
    }

    Environment env = environment();
    env["WAYLAND_DISPLAY"] = std::nullopt; // sway picks its own
    env["SWAYSOCK"] = std::nullopt;
    env["WLR_BACKENDS"] = "headless";
    env["WLR_HEADLESS_OUTPUTS"] = std::to_string(outputs().size());
    // Software rendering, so that no graphics device is needed; the next setting lets sway start
    // without input devices.
    env["WLR_RENDERER"] = "pixman";
    env["WLR_LIBINPUT_NO_DEVICES"] = "1";
    SpawnOptions options = asUser("sway", {"-c", config.string()}, logDir() / "sway.log");
    options.env = std::move(env);
    sway_.emplace(user_ ? "setpriv" : "sway", std::move(options));

    const bool ready = waitUntil(
        [&] {
            // A sway that has exited ends the wait at once instead of using up the timeout; the
            // check after the wait tells this from success.
            if (!sway_->running())
                return true;
            // The socket's name contains sway's process id, so it is found by its prefix.
            for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_)) {
                if (entry.path().filename().string().starts_with("sway-ipc."))
                    ipcSocket_ = entry.path();
            }
            if (ipcSocket_.empty())
                return false;
            // Parsing without exceptions turns an empty or broken answer into a value that is no
            // array, which means another try.
            const nlohmann::json answer = nlohmann::json::parse(swaymsg({"-t", "get_outputs"}), nullptr, false);
            if (!answer.is_array())
                return false;
            std::size_t active = 0;
            for (const auto& output : answer)
                active += output.value("active", false) ? 1 : 0;
            return active == outputs().size();
        },
        readyTimeout, 100ms);
    if (!ready || !sway_->running()) {
        whyNot = "sway did not come up with " + std::to_string(outputs().size()) + " outputs: " + log();
        return false;
    }
    return true;
}

SwaySession::~SwaySession()
{
    if (sway_)
        sway_->stop();
    sway_.reset();
    // Every program of the user was stopped by its own Process before; a
    // last one still exiting keeps userdel from removing the user for a
    // moment.
    if (!userName_.empty())
        waitUntil([&] { return Process::run("userdel", {.args = {userName_}}).exitedWith(0); }, 5s, 200ms);
}

std::string SwaySession::solidBackgrounds(const std::vector<Rgb>& colours)
{
    std::string config;
    // Colours go to outputs by position: surplus colours are ignored, and outputs without one get
    // no line.
    for (std::size_t i = 0; i < colours.size() && i < outputs().size(); ++i) {
        // Room for '#', six hex digits and the terminating zero: 255, 128, 0 becomes "#ff8000".
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", colours[i].r, colours[i].g, colours[i].b);
        config += "output " + outputs()[i].name + " bg " + colour + " solid_color\n";
    }
    return config;
}

void SwaySession::stopCompositor()
{
    if (sway_)
        sway_->stop();
}

Environment SwaySession::environment() const
{
    Environment env;
    env["XDG_RUNTIME_DIR"] = runtimeDir_.string();
    // Sway chooses its display name itself; clients rely on it being this one in the session's own
    // runtime folder.
    env["WAYLAND_DISPLAY"] = "wayland-1";
    if (!ipcSocket_.empty())
        env["SWAYSOCK"] = ipcSocket_.string();
    env["XDG_CONFIG_HOME"] = dir_.sub("config").string();
    env["HOME"] = dir_.sub("home").string();
    env["DISPLAY"] = std::nullopt;
    env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    return env;
}

Environment SwaySession::appEnvironment(AppHome& home) const
{
    // The app runs as the session's user, so its home must belong to that user before it starts.
    if (user_)
        home.handOverTo(*user_);
    Environment env = environment();
    env["XDG_CONFIG_HOME"] = home.configHome().string();
    env[Hook::pathVariable] = home.hookSocket().string();
    env["QT_QPA_PLATFORM"] = std::nullopt;
    return env;
}

// Builds only the options; the caller must start setpriv when user_ is set and the program itself
// otherwise. With a user, "sway -c file" becomes "setpriv --reuid=… --regid=… --clear-groups --
// sway -c file", where "--" keeps setpriv from reading the program's own options.
SpawnOptions SwaySession::asUser(const std::string& program, std::vector<std::string> args,
                                 const std::filesystem::path& log) const
{
    SpawnOptions options;
    options.env = environment();
    options.stdoutPath = log;
    if (!user_) {
        options.args = std::move(args);
        return options;
    }
    options.args = {"--reuid=" + std::to_string(user_->uid), "--regid=" + std::to_string(user_->gid),
                    "--clear-groups", "--", program};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
}

Process SwaySession::spawn(const std::string& program, std::vector<std::string> args, const std::string& logName)
{
    return Process(user_ ? "setpriv" : program, asUser(program, std::move(args), logDir() / (logName + ".log")));
}

ExitStatus SwaySession::run(const std::string& program, std::vector<std::string> args,
                            std::chrono::milliseconds timeout)
{
    // A program given by path still logs under its plain name: /usr/bin/grim writes to grim.log.
    const std::string name = std::filesystem::path(program).filename().string();
    return Process::run(user_ ? "setpriv" : program, asUser(program, std::move(args), logDir() / (name + ".log")),
                        timeout);
}

// Reports what sway really applied, in logical units and from left to right: a 1600x900 output at
// scale 2 comes back as 800x450. The list is empty if sway gives no usable answer.
std::vector<SwaySession::Output> SwaySession::layout()
{
    std::vector<Output> active;
    const nlohmann::json answer = nlohmann::json::parse(swaymsg({"-t", "get_outputs"}), nullptr, false);
    if (!answer.is_array())
        return active;
    for (const auto& output : answer) {
        if (!output.value("active", false))
            continue;
        const auto& rect = output["rect"];
        active.push_back({output["name"].get<std::string>(), rect["x"].get<int>(), rect["y"].get<int>(),
                          rect["width"].get<int>(), rect["height"].get<int>()});
    }
    std::sort(active.begin(), active.end(), [](const Output& a, const Output& b) { return a.x < b.x; });
    return active;
}

// Runs as the test's own user, not through asUser(). A failed call gives an empty string, which
// callers see as an answer that is no array. All calls share one output file, so they must not
// overlap.
std::string SwaySession::swaymsg(std::vector<std::string> args)
{
    const auto out = dir_.path() / "swaymsg.out";
    std::filesystem::remove(out); // output is appended
    args.insert(args.begin(), {"-s", ipcSocket_.string(), "-r"});
    const ExitStatus status = Process::run("swaymsg", {.args = std::move(args), .stdoutPath = out});
    return status.exitedWith(0) ? readFile(out) : std::string();
}

std::optional<std::filesystem::path> SwaySession::screenshot(const std::string& name)
{
    // The folder was given to the session's user in launch(), since grim writes the picture as
    // that user.
    const auto path = dir_.sub("shots") / (name + ".ppm");
    if (!run("grim", {"-t", "ppm", path.string()}).exitedWith(0) || !std::filesystem::exists(path))
        return std::nullopt;
    return path;
}

std::string SwaySession::log() const
{
    return readFile(logDir() / "sway.log");
}

} // namespace vantora::e2e
