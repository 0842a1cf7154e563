#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vantora::e2e {

using namespace std::chrono_literals;

// How a child ended: a normal exit with a code, or a signal.
struct ExitStatus
{
    bool exited = false;
    int code = 0;
    int signal = 0;

    static ExitStatus fromWaitStatus(int status);
    bool exitedWith(int c) const { return exited && code == c; }
    std::string describe() const;
};

// Changes to the parent's environment: a value sets the variable, nothing
// removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

struct SpawnOptions
{
    std::vector<std::string> args; // without the program itself
    Environment env;
    // Empty: /dev/null. Standard error goes to stdoutPath when stderrPath is
    // empty.
    std::filesystem::path stdoutPath;
    std::filesystem::path stderrPath;
    // Parent fd to hand on to the child under the given number.
    std::vector<std::pair<int, int>> passFds;
};

// A child process in its own process group. The destructor stops the whole
// group (SIGTERM, then SIGKILL) and reaps it, so a failing test never leaves
// anything running behind it. If the test program itself dies, the kernel
// sends the child SIGKILL.
class Process
{
public:
    Process(std::string program, SpawnOptions options);
    ~Process();

    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& program() const { return program_; }

    // False once the child has ended (it is reaped then).
    bool running();
    // The exit status, or nothing when the child still runs after timeout.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    // SIGTERM to the group; SIGKILL after grace. Returns how it ended.
    ExitStatus stop(std::chrono::milliseconds grace = 3s);
    // How it ended, once it has.
    std::optional<ExitStatus> status() const { return status_; }

    // Runs a program to its end; throws when it runs longer than timeout.
    static ExitStatus run(const std::string& program, SpawnOptions options, std::chrono::milliseconds timeout = 20s);

private:
    bool reap(bool block);

    std::string program_;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// Where a program runs from: a path as given if it is executable, a bare
// name looked up in PATH; nothing where there is no such program.
std::optional<std::filesystem::path> findProgram(const std::string& program);

// The current environment with the changes applied, as NAME=value strings.
std::vector<std::string> mergedEnvironment(const Environment& changes);

std::string readFile(const std::filesystem::path& path);

// The process's resident set (VmRSS) in MB, or 0 once it is gone.
double residentMb(pid_t pid);

// Nanoseconds the process's threads have spent on a CPU so far, or 0 once it
// is gone.
long long cpuNs(pid_t pid);

// How often the process's threads have gone to sleep so far (their voluntary
// context switches): each time one waited for something, which then woke it.
long long wakeups(pid_t pid);

} // namespace vantora::e2e
