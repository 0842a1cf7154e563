/*
 * Sends one request line over a Unix domain socket and parses the line that comes back as JSON.
 * Each request uses a connection of its own: ask() retries until something listens, exchange()
 * sends and reads, and the socket closes on return. One deadline covers both connecting and
 * answering.
 */
#include "Hook.h"

#include "Wait.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantora::e2e {

namespace {

class Socket
{
public:
    Socket()
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (fd_ < 0)
            throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

bool connectTo(const Socket& s, const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too: with the 108 bytes Linux gives sun_path, 107 characters
    // are the longest path.
    if (text.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The answer's line, or what went wrong.
std::string exchange(const Socket& s, const std::string& request, std::chrono::steady_clock::time_point deadline)
{
    const std::string line = request + "\n";
    // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end the
    // test process.
    if (::send(s.fd(), line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        throw std::runtime_error("could not send \"" + request + "\": " + std::strerror(errno));
    std::string answer;
    while (answer.find('\n') == std::string::npos) {
        // The cast rounds toward zero, so less than a millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{s.fd(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            throw std::runtime_error("no answer to \"" + request + "\" in time; so far: " + answer);
        char buffer[4096];
        const ssize_t n = ::read(s.fd(), buffer, sizeof buffer);
        if (n <= 0)
            throw std::runtime_error("the program closed the hook before answering \"" + request + "\"");
        answer.append(buffer, std::size_t(n));
    }
    // Whatever was read after the first newline is dropped.
    answer.resize(answer.find('\n'));
    return answer;
}

} // namespace

nlohmann::json Hook::ask(const std::string& request, std::chrono::milliseconds timeout) const
{
    // Taken before connecting: with a timeout of 10 s, a program that starts to listen after 3 s
    // has 7 s left to answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<Socket> s;
    const bool connected = waitUntil(
        [&] {
            // A fresh socket for each try, since POSIX leaves a socket's state unspecified after a
            // failed connect; emplace closes the one before.
            s.emplace();
            return connectTo(*s, socket_);
        },
        timeout, 20ms);
    if (!connected)
        throw std::runtime_error("the program's test hook does not listen at " + socket_.string()
                                 + " (a build without -DVANTORA_TEST_HOOKS=ON has none)");
    const nlohmann::json answer = nlohmann::json::parse(exchange(*s, request, deadline));
    if (answer.contains("error"))
        throw std::runtime_error("the test hook refused \"" + request + "\": " + answer["error"].get<std::string>());
    return answer;
}

std::vector<nlohmann::json> Hook::badges() const
{
    try {
        // A missing "badges" member reads as null, which does not convert to a vector; that
        // exception ends in the empty list as well.
        return ask("badges", std::chrono::seconds(2))["badges"].get<std::vector<nlohmann::json>>();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace vantora::e2e
