#include "GnomeSession.h"

#include "harness/Hook.h"
#include "harness/Wait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::e2e {

namespace {

constexpr char extensionUuid[] = "vantora@halcott.app";
constexpr char shellBusName[] = "app.halcott.Vantora.Shell";
constexpr char waylandDisplay[] = "wayland-vantora";
constexpr auto shellTimeout = 30s;

// The monitors as gnome-shell makes them, in this order: Meta-0, Meta-1, ...
struct Mode
{
    int width;
    int height;
    double scale;
};
const std::vector<Mode> modes{{1600, 900, 1}, {2560, 1440, 2}, {1024, 768, 1}};
// The last one sits lower, so that no monitor's top is the layout's by chance.
constexpr int lastMonitorTop = 200;

std::string freshUserName()
{
    static int count = 0;
    return "vtgnome" + std::to_string(::getpid()) + "x" + std::to_string(++count);
}

void giveTo(const std::filesystem::path& path, const OtherUser& user)
{
    if (::chown(path.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the session user");
}

void giveTreeTo(const std::filesystem::path& root, const OtherUser& user)
{
    giveTo(root, user);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        giveTo(entry.path(), user);
}

// A bus of the session: the stand-in system bus, whose policy lets every
// name be owned, sent to and received from (the shell's login-manager proxy
// waits for replies the default policy would drop), or the session bus, which
// the test (root) may reach although the session's user runs it.
std::string busConfig(const std::string& type, const std::filesystem::path& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>"
        + type + "</type>\n  <listen>unix:path=" + socket.string()
        + "</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
        + (type == "session" ? "  <standard_session_servicedirs/>\n" : "")
        + "  <policy context=\"default\">\n"
          "    <allow user=\"*\"/>\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow receive_sender=\"*\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Ends every process of a throw-away user, by its id.
void stopProcessesOf(uid_t uid)
{
    for (int round = 0; round < 20; ++round) {
        std::vector<pid_t> left;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
                continue;
            struct stat info{};
            if (::stat(entry.path().c_str(), &info) == 0 && info.st_uid == uid)
                left.push_back(pid_t(std::stol(name)));
        }
        if (left.empty())
            return;
        for (const pid_t pid : left)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(100ms);
    }
}

// Whether a process runs; a zombie no longer does.
bool alive(const std::string& pid)
{
    const std::string stat = readFile(std::filesystem::path("/proc") / pid / "stat");
    const auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// Sessions of test runs that were killed outright (a timeout, a debugger):
// their users outlive them, and what their bus started may too. A user
// whose run is gone is removed with all it still runs, and its folder.
void sweepStaleSessions()
{
    static const std::regex owned(R"(vtgnome(\d+)x\d+)");
    std::vector<std::pair<std::string, uid_t>> stale;
    std::set<std::string> deadRuns;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        std::cmatch match;
        if (std::regex_match(entry->pw_name, match, owned) && !alive(match[1].str())) {
            stale.emplace_back(entry->pw_name, entry->pw_uid);
            deadRuns.insert(match[1].str());
        }
    }
    ::endpwent();
    for (const auto& [name, uid] : stale) {
        stopProcessesOf(uid);
        Process::run("userdel", {.args = {name}});
    }
    // Their folders too (a run that ended as it should left none, unless
    // VANTORA_E2E_KEEP asked it to).
    static const std::regex folder(R"(gnome-e2e-(\d+)-.*)");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, folder) && deadRuns.contains(match[1].str())) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

} // namespace

std::vector<GnomeSession::Monitor> GnomeSession::monitors(Layout layout)
{
    std::vector<Monitor> list;
    int x = 0;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const double layoutScale = layout == Layout::Logical ? modes[i].scale : 1;
        Monitor monitor{"Meta-" + std::to_string(i),
                        x,
                        i + 1 == modes.size() ? lastMonitorTop : 0,
                        int(modes[i].width / layoutScale),
                        int(modes[i].height / layoutScale),
                        modes[i].scale,
                        i == 0};
        x += monitor.width;
        list.push_back(monitor);
    }
    return list;
}

std::filesystem::path GnomeSession::extensionFolder()
{
    if (const char* path = std::getenv("VANTORA_E2E_GNOME_EXTENSION"); path && *path)
        return path;
    return VANTORA_E2E_GNOME_EXTENSION;
}

GnomeSession::GnomeSession(Options options)
    : options_(std::move(options))
    // Not named after the program: the log check looks for its name. The
    // run's id in it tells a folder left by a run killed outright.
    , dir_("gnome-e2e-" + std::to_string(::getpid()))
{
}

std::unique_ptr<GnomeSession> GnomeSession::start(std::string& whyNot, Options options)
{
    std::unique_ptr<GnomeSession> session(new GnomeSession(std::move(options)));
    if (!session->launch(whyNot))
        return nullptr;
    return session;
}

std::string GnomeSession::monitorsXml() const
{
    // Mutter takes a stored configuration for monitors it knows by
    // connector, vendor, product and serial; its virtual monitors have
    // fixed ones. This is the only way found to give one of them scale 2
    // from the start: they list scales above 1 only from about 2560x1440 on,
    // and the shell would otherwise pick 1 for all.
    std::ostringstream xml;
    xml << "<monitors version=\"2\">\n  <configuration>\n";
    if (options_.layout == Layout::Logical)
        xml << "    <layoutmode>logical</layoutmode>\n";
    const auto placed = monitors();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        char serial[24];
        std::snprintf(serial, sizeof serial, "0x%02zx", i);
        xml << "    <logicalmonitor>\n"
            << "      <x>" << placed[i].x << "</x><y>" << placed[i].y << "</y><scale>" << placed[i].scale
            << "</scale>" << (placed[i].primary ? "<primary>yes</primary>" : "") << "\n"
            << "      <monitor>\n"
            << "        <monitorspec><connector>" << placed[i].connector
            << "</connector><vendor>MetaVendor</vendor><product>MetaVirtualMonitor</product><serial>" << serial
            << "</serial></monitorspec>\n"
            << "        <mode><width>" << modes[i].width << "</width><height>" << modes[i].height
            << "</height><rate>60.000</rate></mode>\n"
            << "      </monitor>\n"
            << "    </logicalmonitor>\n";
    }
    xml << "  </configuration>\n</monitors>\n";
    return xml.str();
}

void GnomeSession::installExtension()
{
    const auto target = homeDir_ / ".local/share/gnome-shell/extensions" / extensionUuid;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy(extensionFolder(), target, std::filesystem::copy_options::recursive);
}

std::string GnomeSession::program(const std::string& name) const
{
    const auto found = findProgram(name);
    return found ? found->string() : name;
}

bool GnomeSession::launch(std::string& whyNot)
{
    for (const char* needed : {"gnome-shell", "dbus-daemon", "gsettings"}) {
        if (!findProgram(needed)) {
            whyNot = std::string(needed) + " is not installed (Debian: gnome-shell)";
            return false;
        }
    }
    if (!std::filesystem::exists(extensionFolder() / "metadata.json")) {
        whyNot = "the extension's test form is not built at " + extensionFolder().string()
                 + " (a build with -DVANTORA_TEST_HOOKS=ON makes it)";
        return false;
    }
    if (::geteuid() == 0) {
        sweepStaleSessions();
        // The shell would run as root, but the program must not, and both
        // share the runtime folder and the session bus.
        userName_ = freshUserName();
        const ExitStatus added = Process::run(
            "useradd", {.args = {"--system", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", userName_}});
        const passwd* entry = added.exitedWith(0) ? ::getpwnam(userName_.c_str()) : nullptr;
        if (!entry) {
            whyNot = "cannot make a user for the session (useradd: " + added.describe() + ")";
            userName_.clear();
            return false;
        }
        user_ = OtherUser{entry->pw_uid, entry->pw_gid};
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec
                                                      | std::filesystem::perms::others_exec);
    }

    runtimeDir_ = dir_.sub("runtime");
    homeDir_ = dir_.sub("home");
    std::filesystem::create_directories(homeDir_ / ".config");
    std::ofstream(homeDir_ / ".config/monitors.xml") << monitorsXml();
    installExtension();
    dir_.sub("shots");
    if (user_) {
        giveTreeTo(homeDir_, *user_);
        giveTo(runtimeDir_, *user_);
        giveTo(dir_.sub("shots"), *user_);
    }

    const auto systemSocket = dir_.path() / "system_bus";
    const auto sessionSocket = runtimeDir_ / "bus";
    std::ofstream(dir_.path() / "system.conf") << busConfig("system", systemSocket);
    std::ofstream(dir_.path() / "session.conf") << busConfig("session", sessionSocket);
    systemBusAddress_ = "unix:path=" + systemSocket.string();
    busAddress_ = "unix:path=" + sessionSocket.string();

    systemBus_.emplace(program("dbus-daemon"),
                       SpawnOptions{{"--nofork", "--config-file=" + (dir_.path() / "system.conf").string()},
                                    {},
                                    logDir() / "system-bus.log",
                                    {},
                                    {}});
    // The session bus runs as the session's user, since the services it
    // starts (dconf among them) must.
    sessionBus_.emplace(user_ ? "setpriv" : program("dbus-daemon"),
                        asUser(program("dbus-daemon"),
                               {"--nofork", "--config-file=" + (dir_.path() / "session.conf").string()}, environment(),
                               logDir() / "session-bus.log"));
    const bool busesUp = waitUntil(
        [&] {
            return !systemBus_->running() || !sessionBus_->running()
                || (std::filesystem::exists(systemSocket) && std::filesystem::exists(sessionSocket));
        },
        10s);
    if (!busesUp || !systemBus_->running() || !sessionBus_->running()) {
        whyNot = "the session's buses did not start:\n" + readFile(logDir() / "system-bus.log")
                 + readFile(logDir() / "session-bus.log");
        return false;
    }

    std::vector<std::vector<std::string>> settings{
        {"org.gnome.shell", "disable-user-extensions", "false"},
        {"org.gnome.shell", "enabled-extensions", std::string("['") + extensionUuid + "']"},
        {"org.gnome.desktop.background", "picture-options", "'none'"},
        // The shell's own notices (no screen lock without GDM, say) would
        // lie over the top of the primary monitor.
        {"org.gnome.desktop.notifications", "show-banners", "false"},
        {"org.gnome.desktop.background", "color-shading-type", "'solid'"},
        {"org.gnome.desktop.background", "primary-color", "'" + options_.background + "'"},
    };
    if (options_.layout == Layout::Logical)
        settings.push_back({"org.gnome.mutter", "experimental-features", "['scale-monitor-framebuffer']"});
    settings.insert(settings.end(), options_.settings.begin(), options_.settings.end());
    for (const auto& setting : settings) {
        std::vector<std::string> args{"set"};
        args.insert(args.end(), setting.begin(), setting.end());
        const ExitStatus set = Process::run(user_ ? "setpriv" : program("gsettings"),
                                            asUser(program("gsettings"), args, environment(),
                                                   logDir() / "gsettings.log"));
        if (!set.exitedWith(0)) {
            whyNot = "gsettings could not set " + setting[0] + " " + setting[1] + ": "
                     + readFile(logDir() / "gsettings.log");
            return false;
        }
    }

    std::vector<std::string> args{"--headless", "--wayland", "--no-x11", "--wayland-display", waylandDisplay};
    for (const Mode& mode : modes)
        args.insert(args.end(), {"--virtual-monitor", std::to_string(mode.width) + "x" + std::to_string(mode.height)});
    Environment env = environment();
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["XDG_CURRENT_DESKTOP"] = std::nullopt;
    shell_.emplace(user_ ? "setpriv" : program("gnome-shell"),
                   asUser(program("gnome-shell"), args, env, logDir() / "shell.log"));

    const bool up = waitUntil([&] { return !shell_->running() || hasOwner("org.gnome.Shell"); }, shellTimeout, 100ms);
    if (!up || !shell_->running()) {
        whyNot = "gnome-shell did not come up:\n" + log();
        return false;
    }
    return true;
}

std::string GnomeSession::waitForExtension()
{
    std::optional<ExtensionInfo> info;
    const bool ready = waitUntil(
        [&] {
            if (!shell_->running())
                return true;
            info = extensionInfo();
            // In error, or out of date for this shell: it stays so.
            if (info && (info->state == 3 || info->state == 4))
                return true;
            return info && info->state == 1 && hasOwner(shellBusName) && hasOwner(ShellTestClient::busName);
        },
        shellTimeout, 100ms);
    if (!shell_->running())
        return "gnome-shell ended:\n" + log();
    if (!ready || !info || info->state != 1) {
        return "the extension is not running (state " + std::to_string(info ? info->state : -1)
               + (info && !info->error.empty() ? ", " + info->error : std::string()) + "; " + shellBusName + " "
               + (hasOwner(shellBusName) ? "owned" : "not owned") + ", " + ShellTestClient::busName + " "
               + (hasOwner(ShellTestClient::busName) ? "owned" : "not owned") + "):\n" + log();
    }
    client_ = std::make_unique<ShellTestClient>(busAddress_);

    // The shell starts in the overview, as at a login; a user leaves it
    // with Escape.
    const bool left = waitUntil(
        [&] {
            if (!client_->state().value("overview", false))
                return true;
            client_->chord({keysym::escape});
            return false;
        },
        10s, 500ms);
    if (!left)
        return "the shell stays in the overview";
    if (!client_->quiet())
        return "the shell keeps painting after leaving the overview";
    return {};
}

Environment GnomeSession::environment() const
{
    Environment env;
    env["XDG_RUNTIME_DIR"] = runtimeDir_.string();
    env["HOME"] = homeDir_.string();
    env["WAYLAND_DISPLAY"] = waylandDisplay;
    env["DBUS_SESSION_BUS_ADDRESS"] = busAddress_;
    env["DBUS_SYSTEM_BUS_ADDRESS"] = systemBusAddress_;
    env["XDG_CURRENT_DESKTOP"] = "GNOME";
    env["XDG_SESSION_TYPE"] = "wayland";
    env["DISPLAY"] = std::nullopt;
    env["XDG_CONFIG_HOME"] = std::nullopt;
    env["XDG_DATA_HOME"] = std::nullopt;
    env["XDG_CACHE_HOME"] = std::nullopt;
    env["SESSION_MANAGER"] = std::nullopt;
    env["LANGUAGE"] = std::nullopt;
    env["LC_ALL"] = "C.UTF-8";
    env["LANG"] = "C.UTF-8";
    return env;
}

Environment GnomeSession::appEnvironment(AppHome& home) const
{
    if (user_)
        home.handOverTo(*user_);
    Environment env = home.environmentWithoutDisplay();
    for (const auto& [name, value] : environment()) {
        if (name != "HOME" && !name.starts_with("XDG_") && !name.starts_with("LC_") && name != "LANG")
            env[name] = value;
    }
    // The Wayland socket lives in the session's runtime folder; the hook
    // stays in home's.
    env["XDG_RUNTIME_DIR"] = runtimeDir_.string();
    env["XDG_CURRENT_DESKTOP"] = "GNOME";
    env["XDG_SESSION_TYPE"] = "wayland";
    return env;
}

SpawnOptions GnomeSession::asUser(const std::string& program, std::vector<std::string> args, Environment env,
                                  const std::filesystem::path& log) const
{
    SpawnOptions options;
    options.env = std::move(env);
    options.stdoutPath = log;
    if (!user_) {
        options.args = std::move(args);
        return options;
    }
    // A change of user clears the death signal Process sets; set again, it
    // ends the shell and its buses with a test that is killed outright.
    options.args = {"--reuid=" + std::to_string(user_->uid), "--regid=" + std::to_string(user_->gid),
                    "--clear-groups", "--pdeathsig=KILL", "--", program};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
}

std::optional<Screenshot> GnomeSession::screenshot(const std::string& name)
{
    const auto png = dir_.sub("shots") / (name + ".png");
    std::error_code ignored;
    std::filesystem::remove(png, ignored);
    if (!client_ || !client_->screenshot(png))
        return std::nullopt;
    const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return std::nullopt;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        rgb.insert(rgb.end(), line, line + std::ptrdiff_t(image.width()) * 3);
    }
    return Screenshot::fromRgb(image.width(), image.height(), std::move(rgb));
}

QDBusConnection& GnomeSession::bus()
{
    if (!bus_)
        bus_ = std::make_unique<BusConnection>(busAddress_);
    return **bus_;
}

namespace {

// A call that may find nobody or time out while the shell starts: its
// answer, or nothing.
std::optional<QDBusMessage> ask(QDBusConnection& bus, const char* service, const char* path, const char* interface,
                                const char* method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                          QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

} // namespace

bool GnomeSession::hasOwner(const std::string& name)
{
    const auto reply = ask(bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", {QString::fromStdString(name)});
    return reply && reply->arguments().value(0).toBool();
}

std::optional<GnomeSession::ExtensionInfo> GnomeSession::extensionInfo()
{
    const auto reply = ask(bus(), "org.gnome.Shell.Extensions", "/org/gnome/Shell/Extensions",
                           "org.gnome.Shell.Extensions", "GetExtensionInfo", {QString::fromLatin1(extensionUuid)});
    if (!reply)
        return std::nullopt;
    const QVariantMap info = qdbus_cast<QVariantMap>(reply->arguments().value(0));
    if (!info.contains(QStringLiteral("state")))
        return std::nullopt;
    return ExtensionInfo{int(info.value(QStringLiteral("state")).toDouble()),
                         info.value(QStringLiteral("error")).toString().toStdString()};
}

bool GnomeSession::shellRunning()
{
    return shell_ && shell_->running();
}

void GnomeSession::stopShell()
{
    if (shell_)
        shell_->stop();
}

std::string GnomeSession::log() const
{
    return readFile(logDir() / "shell.log");
}

void GnomeSession::stopUserProcesses()
{
    // What the session's bus started for the user and left behind; every
    // process of a throw-away user is the session's.
    stopProcessesOf(user_->uid);
}

GnomeSession::~GnomeSession()
{
    client_.reset();
    bus_.reset();
    // The shell before its buses, so that it never sees them go.
    if (shell_)
        shell_->stop();
    if (sessionBus_)
        sessionBus_->stop();
    if (systemBus_)
        systemBus_->stop();
    if (user_)
        stopUserProcesses();
    if (!userName_.empty())
        waitUntil([&] { return Process::run("userdel", {.args = {userName_}}).exitedWith(0); }, 5s, 200ms);
}

std::vector<std::string> shellLogFaults(const std::string& log)
{
    // An entry: a header line (GLib's "(prog:pid): Domain-LEVEL **: ...",
    // "Domain-Message: ...", mutter's "Window manager warning: ...") and the
    // lines up to a blank one or the next header, where GJS puts the stack.
    static const std::regex header(R"(^(\([^)]*:\d+\): )?[^ :][^:]*-(Message|INFO|DEBUG|WARNING|CRITICAL|ERROR)\b|^Window manager warning:)");
    static const std::regex warning(R"(-(WARNING|CRITICAL|ERROR) \*\*|^Window manager warning:)");
    std::vector<std::string> faults;
    std::vector<std::string> entry;
    const auto close = [&] {
        if (entry.empty())
            return;
        std::string text;
        for (const auto& line : entry)
            text += line + "\n";
        const bool jsError = text.find("JS ERROR") != std::string::npos;
        const bool ours = lower(text).find("vantora") != std::string::npos;
        if (jsError || (ours && std::regex_search(entry.front(), warning)))
            faults.push_back(text);
        entry.clear();
    };
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            close();
            continue;
        }
        if (std::regex_search(line, header))
            close();
        entry.push_back(line);
    }
    close();
    return faults;
}

} // namespace vantora::e2e
