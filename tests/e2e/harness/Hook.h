#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantora::e2e {

// The test hook of a test build of the program: a local socket that answers
// one request line with one line of JSON ("menu", "choose <name>",
// "overlays"). The program listens at the path in VANTORA_TEST_HOOK.
class Hook
{
public:
    static constexpr char pathVariable[] = "VANTORA_TEST_HOOK";

    explicit Hook(std::filesystem::path socket)
        : socket_(std::move(socket))
    {
    }

    const std::filesystem::path& socket() const { return socket_; }

    // Waits for the program to listen (it does so a moment after its tray
    // icon shows); throws when it never does, or answers with an error.
    nlohmann::json ask(const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The badges as the program sees them ("badges"); none while it does not
    // answer within two seconds.
    std::vector<nlohmann::json> badges() const;

private:
    std::filesystem::path socket_;
};

} // namespace vantora::e2e
