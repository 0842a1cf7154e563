#pragma once

#include "Screenshot.h"

#include "harness/App.h"
#include "harness/Process.h"
#include "harness/TempDir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora::e2e {

// A headless sway with three outputs of mixed sizes, and the programs the
// test runs inside it. Sway refuses to run as root: as root, the session
// belongs to a throw-away user made for it and removed with it. Everything
// it started is stopped by its id when the object goes.
class SwaySession
{
public:
    struct Output
    {
        std::string name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static const std::vector<Output>& outputs();
    // The outputs at a scale, side by side in the layout's points as sway
    // reckons them (pixels over scale, rounded), and the
    // configuration that puts them there.
    static std::vector<Output> scaledOutputs(double scale);
    static std::string scaleConfig(double scale);
    // Configuration that paints each output in one colour, in order.
    static std::string solidBackgrounds(const std::vector<Rgb>& colours);

    // The running session, or nothing with the reason in whyNot. The extra
    // configuration stands for the user's own (bindings, say).
    static std::unique_ptr<SwaySession> start(std::string& whyNot, const std::string& extraConfig = {});
    ~SwaySession();

    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The user the session runs as when the test runs as root.
    const std::optional<OtherUser>& user() const { return user_; }
    const std::filesystem::path& ipcSocket() const { return ipcSocket_; }
    // For programs of the session: its Wayland display, runtime folder, IPC
    // socket and private settings folder, and no X display or session bus.
    Environment environment() const;

    // What the program needs to run in this session with its settings and
    // hook in home, which is handed to the session's user.
    Environment appEnvironment(AppHome& home) const;

    // A program running as the session's user, with its environment.
    Process spawn(const std::string& program, std::vector<std::string> args, const std::string& logName);
    // Runs a program as the session's user to its end.
    ExitStatus run(const std::string& program, std::vector<std::string> args,
                   std::chrono::milliseconds timeout = 20s);
    // swaymsg's answer (raw JSON) to the arguments; empty when it failed.
    std::string swaymsg(std::vector<std::string> args);
    // Where sway has the active outputs in its layout, in points.
    std::vector<Output> layout();

    // A screenshot of the whole layout as binary PPM (grim), or nothing.
    std::optional<std::filesystem::path> screenshot(const std::string& name);
    std::filesystem::path logDir() const { return dir_.sub("logs"); }
    // Ends sway while its clients still run, as a crash would.
    void stopCompositor();
    std::string log() const;

private:
    SwaySession();
    bool launch(std::string& whyNot, const std::string& extraConfig);
    SpawnOptions asUser(const std::string& program, std::vector<std::string> args,
                        const std::filesystem::path& log) const;

    TempDir dir_;
    std::optional<OtherUser> user_;
    std::string userName_;
    std::filesystem::path runtimeDir_;
    std::filesystem::path ipcSocket_;
    std::optional<Process> sway_;
};

} // namespace vantora::e2e
