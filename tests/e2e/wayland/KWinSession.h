#pragma once

#include "Screenshot.h"

#include "harness/Process.h"
#include "harness/SessionBus.h"
#include "harness/TempDir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora::e2e {

// A headless KWin (Wayland, virtual outputs side by side) on a session bus of
// its own, with its own runtime and settings folders; stopped with the
// object. Where it cannot start, start() says why and the test skips.
class KWinSession
{
public:
    struct Options
    {
        // In points; at a scale each output has this many points and
        // scale times as many pixels.
        int width = 1600;
        int height = 900;
        int outputs = 3;
        double scale = 1;
    };

    KWinSession();
    ~KWinSession();

    // Empty when KWin and its KGlobalAccel are on the bus; the reason otherwise.
    std::string start(Options options);
    std::string start() { return start(Options{}); }

    const std::string& busAddress() const { return bus_->address(); }
    const std::string& socket() const { return socket_; }
    const std::filesystem::path& runtimeDir() const { return runtimeDir_; }
    // What a client of this session needs: its bus, runtime folder and socket.
    Environment clientEnvironment() const;
    const SessionBus& bus() const { return *bus_; }
    // KWin's process, while it runs.
    pid_t pid() const { return kwin_ ? kwin_->pid() : 0; }

    // Runs the fake-input tool with these commands (see kwin_fake_input.c);
    // true when every command reached KWin.
    bool input(const std::vector<std::string>& commands) const;

    // What KWin shows of the whole workspace, in device pixels (outputs
    // side by side at width × scale each), or nothing with the reason in
    // *whyNot.
    std::optional<Screenshot> screenshot(const std::string& name, std::string* whyNot = nullptr) const;
    // One output, in its own device pixels.
    std::optional<Screenshot> screenshotOf(const std::string& output, const std::string& name) const;
    // Changes an output as the display settings do (see kwin_output.c);
    // true once KWin has applied it.
    bool changeOutput(const std::vector<std::string>& args) const;

    std::string log() const;

private:
    TempDir dir_;
    std::filesystem::path runtimeDir_;
    std::string socket_;
    std::unique_ptr<SessionBus> bus_;
    std::optional<Process> kwin_;
};

} // namespace vantora::e2e
