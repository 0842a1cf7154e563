/*
 * Prepares private folders and an environment for the program under test, then runs it with its
 * output going to log files. An AppHome supplies the folders, an environment is built from it with
 * or without a display, and App starts the process from both. To run as another user, the folders
 * are first handed over with handOverTo() and the same user is then given to App, which goes
 * through setpriv.
 */
#include "App.h"

#include "Hook.h"
#include "VirtualDisplay.h"

#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace vantora::e2e {

AppHome::AppHome()
    : dir_("vantora-e2e-app")
{
}

// An entry with nullopt is a variable the program must not have, so that the display, session bus
// or language of the machine running the tests does not reach it.
Environment AppHome::environmentWithoutDisplay() const
{
    return {
        {"HOME", dir_.sub("home").string()},
        {"XDG_CONFIG_HOME", configHome().string()},
        {"XDG_CACHE_HOME", dir_.sub("cache").string()},
        {"XDG_DATA_HOME", dir_.sub("data").string()},
        {"XDG_RUNTIME_DIR", runtimeDir().string()},
        {Hook::pathVariable, hookSocket().string()},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"QT_QPA_PLATFORM", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
        // English whatever the machine's language, since the tests read
        // texts; a test for another language sets these itself.
        {"LANGUAGE", std::nullopt},
        {"LC_ALL", "C.UTF-8"},
        {"LC_MESSAGES", std::nullopt},
        {"LANG", "C.UTF-8"},
    };
}

Environment AppHome::environment(const VirtualDisplay& display) const
{
    Environment env = environmentWithoutDisplay();
    // Applied last, so the display's own values replace the empty entries above, such as DISPLAY.
    for (const auto& [name, value] : display.environment())
        env[name] = value;
    return env;
}

void AppHome::handOverTo(OtherUser user) const
{
    // Mode 0711: the other user can pass through to a folder whose name it knows, but cannot list
    // what is here.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec
                                                  | std::filesystem::perms::others_exec);
    // The logs folder is not in the list and keeps its owner. chown changes the folder itself, not
    // what is already in it.
    for (const char* name : {"home", "config", "cache", "data", "runtime"}) {
        const auto folder = dir_.sub(name);
        if (::chown(folder.c_str(), user.uid, user.gid) != 0)
            throw std::runtime_error("cannot give " + folder.string() + " to another user");
    }
}

namespace {

// The program, or setpriv running it as the other user.
Process start(const std::filesystem::path& program, std::vector<std::string> args, Environment env,
              const std::filesystem::path& out, const std::filesystem::path& err, const std::optional<OtherUser>& user)
{
    SpawnOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    options.stdoutPath = out;
    options.stderrPath = err;
    if (!user)
        return Process(program.string(), std::move(options));
    // Gives, for example, setpriv --reuid=65534 --regid=65534 --clear-groups -- program args. The
    // "--" keeps setpriv from reading the program's own options as its own. setpriv then becomes
    // the program, so the process id stays the same and signals reach it directly.
    options.args.insert(options.args.begin(),
                        {"--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
                         "--clear-groups", "--", program.string()});
    return Process("setpriv", std::move(options));
}

} // namespace

// The two paths are declared before process_ and so are set by the time start() reads them. Runs
// that share a home need different names, or they would share their log files.
App::App(const std::filesystem::path& program, const AppHome& home, Environment env, const std::string& name,
         std::vector<std::string> args, std::optional<OtherUser> user)
    : stdout_(home.logDir() / (name + ".stdout.log"))
    , stderr_(home.logDir() / (name + ".stderr.log"))
    , process_(start(program, std::move(args), std::move(env), stdout_, stderr_, user))
{
}

std::string App::stderrText() const
{
    return readFile(stderr_);
}

// A last line without a line break still counts, so this can include one the program is halfway
// through writing. An empty log gives no lines.
std::vector<std::string> App::stderrLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(stderrText());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string App::logs() const
{
    return "--- standard error:\n" + stderrText() + "--- standard output:\n" + readFile(stdout_);
}

} // namespace vantora::e2e
