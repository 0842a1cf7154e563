#pragma once

#include "Process.h"
#include "TempDir.h"
#include "VirtualDisplay.h"

#include <functional>
#include <optional>

namespace vantora::e2e {

struct DesktopOptions
{
    bool windowManager = true; // openbox
    bool tray = true;          // trayer, top right of the primary monitor
    // xcompmgr, without shadows. With it translucent windows blend with what
    // lies below and window opacity shows; without it the screen shows their
    // premultiplied colours and opacity has no effect.
    bool compositor = false;
};

// The rest of a desktop session around the program under test. Each part is
// ready when the constructor returns, and stopped with the object.
class Desktop
{
public:
    explicit Desktop(VirtualDisplay& display, DesktopOptions options = {});
    ~Desktop();

    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    VirtualDisplay& display() { return display_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    Process start(const std::string& name, const std::string& program, std::vector<std::string> args);
    void waitReady(const std::string& what, Process& process, const std::function<bool()>& ready);

    VirtualDisplay& display_;
    TempDir dir_;
    Environment env_;
    std::optional<Process> compositor_;
    std::optional<Process> tray_;
    std::optional<Process> windowManager_;
};

} // namespace vantora::e2e
