#pragma once

#include "Process.h"
#include "TempDir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantora::e2e {

class VirtualDisplay;

// A user other than the test's, for a copy of the program that must not have
// the test's rights (as root, files can always be written).
struct OtherUser
{
    uid_t uid = 65534; // nobody
    gid_t gid = 65534; // nogroup
};

// The private folders of the program under test: its own home, settings
// folder (XDG_CONFIG_HOME) and runtime folder (XDG_RUNTIME_DIR, 0700). Copies
// started from the same AppHome share them, as two starts by one user would.
class AppHome
{
public:
    AppHome();

    std::filesystem::path configHome() const { return dir_.sub("config"); }
    std::filesystem::path runtimeDir() const { return dir_.sub("runtime"); }
    std::filesystem::path logDir() const { return dir_.sub("logs"); }
    // Where a test build of the program offers its test hook.
    std::filesystem::path hookSocket() const { return runtimeDir() / "hook"; }

    // The environment for a copy on the given display: its DISPLAY, these
    // folders, the test hook's socket, and no session bus, so that Qt shows
    // its own tray menu.
    Environment environment(const VirtualDisplay& display) const;
    // The same folders and no display at all.
    Environment environmentWithoutDisplay() const;
    // Gives the folders to another user, who can then run the program with
    // them; the test can still reach into them.
    void handOverTo(OtherUser user) const;

private:
    TempDir dir_;
};

// One run of the program, standard output and standard error each in a log
// file. Stopped (SIGTERM, then SIGKILL) with the object.
class App
{
public:
    // Runs as user when one is given (through setpriv).
    App(const std::filesystem::path& program, const AppHome& home, Environment env, const std::string& name = "vantora",
        std::vector<std::string> args = {}, std::optional<OtherUser> user = std::nullopt);

    Process& process() { return process_; }
    pid_t pid() const { return process_.pid(); }

    std::filesystem::path stdoutPath() const { return stdout_; }
    std::filesystem::path stderrPath() const { return stderr_; }
    std::string stderrText() const;
    std::vector<std::string> stderrLines() const;
    // Both logs, for a failure message.
    std::string logs() const;

private:
    std::filesystem::path stdout_;
    std::filesystem::path stderr_;
    Process process_;
};

} // namespace vantora::e2e
