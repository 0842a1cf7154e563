/*
 * Starts, watches and stops child processes, and reads figures about them from /proc. A child
 * leads a process group of its own, so stop() can reach its descendants in that group as well. The
 * exit status is stored once the child is reaped, and later calls answer from it instead of
 * waiting again. A failed start is reported by the constructor through a pipe from the child.
 */
#include "Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantora::e2e {

std::optional<std::filesystem::path> findProgram(const std::string& program)
{
    // A name with a slash is taken as a path and skips the search, as shells do.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? std::optional<std::filesystem::path>(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

namespace {

std::string errorText(int error)
{
    return std::strerror(error);
}

// PATH lookup done before fork, so the child only calls execve.
std::string resolve(const std::string& program)
{
    const auto found = findProgram(program);
    // An unfound program is passed on unchanged; when execve then fails, its error reaches the
    // caller through the pipe.
    return found ? found->string() : program;
}

int openOutput(const std::filesystem::path& path)
{
    const char* name = path.empty() ? "/dev/null" : path.c_str();
    // Appending without truncating keeps what an earlier process wrote to the same path.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + std::string(name) + ": " + errorText(errno));
    return fd;
}

// Closes its descriptor at the end of the scope, also when the constructor of Process throws
// midway; -1 means nothing to close.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

ExitStatus ExitStatus::fromWaitStatus(int status)
{
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string ExitStatus::describe() const
{
    if (exited)
        return "exit code " + std::to_string(code);
    // Neither an exit nor a signal was recorded, as when something else reaped the process.
    if (signal == 0)
        return "an unknown end";
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// The current environment with the changes laid over it: a value sets or replaces a variable, an
// empty optional removes it. The map keeps names unique and the result sorted by name.
std::vector<std::string> mergedEnvironment(const Environment& changes)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            merged[name] = *value;
        else
            merged.erase(name);
    }
    std::vector<std::string> result;
    result.reserve(merged.size());
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // stod skips the blanks and stops at the unit: "VmRSS:   20480 kB" gives 20480 / 1024 =
        // 20. Without such a line, as for a process that is gone, the result is 0.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    }
    return 0;
}

// Adds up the first field of each thread's schedstat, its time on a CPU. Threads that have ended
// are no longer listed, so the sum can fall between two calls.
long long cpuNs(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        long long onCpu = 0;
        if (in >> onCpu)
            total += onCpu;
    }
    return total;
}

long long wakeups(pid_t pid)
{
    long long total = 0;
    const std::string key = "voluntary_ctxt_switches:";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // The match is anchored at the line's start, so "nonvoluntary_ctxt_switches:" is not
            // counted.
            if (line.rfind(key, 0) == 0)
                total += std::atoll(line.c_str() + key.size());
        }
    }
    return total;
}

Process::Process(std::string program, SpawnOptions options)
    : program_(std::move(program))
{
    const std::string path = resolve(program_);
    std::vector<std::string> argStrings{program_};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings = mergedEnvironment(options.env);

    // The pointers lead into argStrings and envStrings, which must stay unchanged until after the
    // fork. Building them here also keeps allocation out of the child, where a lock held by
    // another thread at the fork would never be released.
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Fd devNull{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    Fd out{openOutput(options.stdoutPath)};
    // Without a path of its own, stderr duplicates stdout's descriptor, so both write to the same
    // log in order.
    Fd err{options.stderrPath.empty() ? ::fcntl(out.fd, F_DUPFD_CLOEXEC, 0) : openOutput(options.stderrPath)};
    int errorPipe[2];
    // A successful execve closes the child's write end, so the parent reads end of file; a failed
    // one sends its errno. This tells "could not start" from "started and ended with 127".
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + errorText(errno));
    Fd errorRead{errorPipe[0]};
    Fd errorWrite{errorPipe[1]};

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + errorText(errno));
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect would send no death signal; the changed
        // parent id reveals that case.
        if (::getppid() != parent)
            ::_exit(127);
        // A blocked signal mask and ignored signals survive execve, so the child resets the mask
        // and SIGPIPE for the new program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(devNull.fd, 0);
        ::dup2(out.fd, 1);
        ::dup2(err.fd, 2);
        for (const auto& [from, to] : options.passFds) {
            // dup2 clears close-on-exec on the copy but does nothing when both numbers are equal,
            // so the flag is cleared by hand there.
            if (from == to)
                ::fcntl(to, F_SETFD, 0);
            else
                ::dup2(from, to);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] auto written = ::write(errorWrite.fd, &error, sizeof error);
        ::_exit(127);
    }

    ::setpgid(pid, pid); // the child does the same; whichever runs first wins
    ::close(errorWrite.fd);
    // The parent's write end has to be closed before the read, or end of file would never come; -1
    // keeps the destructor from closing the number again.
    errorWrite.fd = -1;
    int error = 0;
    ssize_t n;
    do {
        n = ::read(errorRead.fd, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof error) {
        // The failed child is reaped here because pid_ is not set yet and no destructor will run.
        int status = 0;
        ::waitpid(pid, &status, 0);
        throw std::runtime_error("cannot run " + program_ + ": " + errorText(error));
    }
    pid_ = pid;
}

Process::Process(Process&& other) noexcept
    : program_(std::move(other.program_))
    , pid_(other.pid_)
    , status_(other.status_)
{
    // Only one object may own the child; without this the moved-from destructor would stop it.
    other.pid_ = -1;
}

Process::~Process()
{
    if (pid_ > 0 && !status_)
        stop();
}

// Returns true when nothing is left to wait for: the status is known, or there is no child. With
// block false it only looks; with true it waits for the end.
bool Process::reap(bool block)
{
    if (status_ || pid_ <= 0)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        status_ = ExitStatus::fromWaitStatus(status);
        return true;
    }
    if (r < 0 && errno == ECHILD) {
        status_ = ExitStatus{}; // reaped elsewhere: ended, how is unknown
        return true;
    }
    return false;
}

bool Process::running()
{
    return !reap(false);
}

std::optional<ExitStatus> Process::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        // Checked after the look at the child, so even a timeout of zero reports a process that
        // has already ended.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

// Asks the whole group to end, waits up to grace for the leader, then kills what remains. A status
// already known is returned without sending any signal.
ExitStatus Process::stop(std::chrono::milliseconds grace)
{
    if (status_ || pid_ <= 0)
        return status_.value_or(ExitStatus{});

    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Look without reaping, so the group id cannot be reused before the
    // stragglers of the group get their SIGKILL.
    for (;;) {
        // Zeroed because waitid also returns 0 while the child still runs; si_pid is then 0 and
        // the loop goes on.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid_)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(5ms);
    }
    ::kill(-pid_, SIGKILL);
    // May block, since SIGKILL cannot be caught and the leader is bound to end.
    reap(true);
    return status_.value_or(ExitStatus{});
}

// Returns whatever status the program ended with, so callers judge failure themselves; only a
// timeout throws, after the program has been stopped.
ExitStatus Process::run(const std::string& program, SpawnOptions options, std::chrono::milliseconds timeout)
{
    Process process(program, std::move(options));
    if (auto status = process.waitForExit(timeout))
        return *status;
    process.stop(500ms);
    throw std::runtime_error(program + " did not finish within " + std::to_string(timeout.count()) + " ms");
}

} // namespace vantora::e2e
