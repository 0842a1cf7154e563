/*
 * Starts a private dbus-daemon, learns its address from the file that catches its standard output,
 * and points gdbus at that address.
 */
#include "SessionBus.h"

#include "Wait.h"

#include <stdexcept>

namespace vantora::e2e {

SessionBus::SessionBus()
    : dir_("bus")
    , daemon_("dbus-daemon", SpawnOptions{{"--session", "--nofork", "--print-address=1"}, {}, dir_.path() / "address",
                                          dir_.path() / "daemon.log", {}})
{
    // The file may be read before the daemon has finished its line, so an address counts once the
    // newline is there.
    const bool up = waitUntil(
        [&] {
            const std::string text = readFile(dir_.path() / "address");
            const auto end = text.find('\n');
            if (end == std::string::npos)
                return false;
            address_ = text.substr(0, end);
            return true;
        },
        10s);
    if (!up)
        throw std::runtime_error("dbus-daemon gave no address:\n" + readFile(dir_.path() / "daemon.log"));
}

SessionBus::Result SessionBus::gdbus(std::vector<std::string> args) const
{
    const std::filesystem::path output = dir_.path() / "gdbus.out";
    SpawnOptions options{std::move(args), {{"DBUS_SESSION_BUS_ADDRESS", address_}}, output, {}, {}};
    // gdbus takes the bus after the command: gdbus call --session ...
    options.args.insert(options.args.empty() ? options.args.end() : options.args.begin() + 1, "--session");
    // A run past 20 s throws, while a failing exit code goes back to the caller in the result.
    const ExitStatus status = Process::run("gdbus", std::move(options), 20s);
    return {status, readFile(output)};
}

} // namespace vantora::e2e
