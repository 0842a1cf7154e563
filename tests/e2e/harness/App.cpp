#include "App.h"

#include "VirtualDisplay.h"

#include <sstream>

namespace vantora::e2e {

AppHome::AppHome()
    : dir_("vantora-e2e-app")
{
}

Environment AppHome::environmentWithoutDisplay() const
{
    return {
        {"HOME", dir_.sub("home").string()},
        {"XDG_CONFIG_HOME", configHome().string()},
        {"XDG_CACHE_HOME", dir_.sub("cache").string()},
        {"XDG_DATA_HOME", dir_.sub("data").string()},
        {"XDG_RUNTIME_DIR", runtimeDir().string()},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"QT_QPA_PLATFORM", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
    };
}

Environment AppHome::environment(const VirtualDisplay& display) const
{
    Environment env = environmentWithoutDisplay();
    for (const auto& [name, value] : display.environment())
        env[name] = value;
    return env;
}

namespace {

SpawnOptions appOptions(std::vector<std::string> args, Environment env, const std::filesystem::path& out,
                        const std::filesystem::path& err)
{
    SpawnOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    options.stdoutPath = out;
    options.stderrPath = err;
    return options;
}

} // namespace

App::App(const std::filesystem::path& program, const AppHome& home, Environment env, const std::string& name,
         std::vector<std::string> args)
    : stdout_(home.logDir() / (name + ".stdout.log"))
    , stderr_(home.logDir() / (name + ".stderr.log"))
    , process_(program.string(), appOptions(std::move(args), std::move(env), stdout_, stderr_))
{
}

std::string App::stderrText() const
{
    return readFile(stderr_);
}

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
