#pragma once

#include "Process.h"
#include "TempDir.h"
#include "XClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantora::e2e {

struct MonitorPlacement
{
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;

    Rect rect() const { return {x, y, width, height}; }
};

// An X server of its own for one test, on a display number the server picks
// itself (-displayfd), with monitors laid out through RandR.
//
// Xorg with the dummy driver gives real outputs (DUMMY0..15): monitors can be
// added, removed, moved, resized and given an EDID, and Qt follows every
// change. Xvfb gives monitors made with --setmonitor: at most one of them sits
// on the output "screen", the others have no output at all.
//
// A monitor is named by its handle: the output name on Xorg, the monitor name
// (M0, M1, ...) on Xvfb. The first monitor is the primary one.
class VirtualDisplay
{
public:
    enum class Kind { Xorg, Xvfb };

    // Why neither kind of server can start on this machine (a program or the
    // dummy driver is not installed), or nothing where both can.
    static std::optional<std::string> whyNoServer();

    static std::unique_ptr<VirtualDisplay> startXorg(const std::vector<MonitorPlacement>& monitors);
    // withOutput: the index of the monitor on the output "screen" (Xvfb keeps a
    // monitor of its own on that output unless one of ours takes it).
    static std::unique_ptr<VirtualDisplay> startXvfb(const std::vector<MonitorPlacement>& monitors,
                                                     std::size_t withOutput = 0);
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; } // ":N"
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path serverLog() const;
    // The server process, for measuring what it costs.
    pid_t serverPid() const { return server_ ? server_->pid() : -1; }
    XClient& x() { return *x_; }

    // DISPLAY for programs on this server, and nothing that would send them
    // elsewhere (Wayland, a session bus, a session manager).
    Environment environment() const;

    // Handles of the monitors that are on, in the order they were made.
    std::vector<std::string> monitorHandles() const;
    std::string addMonitor(const MonitorPlacement& placement);
    void removeMonitor(const std::string& handle);
    void moveMonitor(const std::string& handle, int x, int y);
    void resizeMonitor(const std::string& handle, int width, int height);
    void setPrimary(const std::string& handle);
    // Xorg: any output. Xvfb: only the monitor on the output "screen".
    void attachEdid(const std::string& handle, std::span<const std::uint8_t> edid);

    // What RandR reports now.
    std::vector<MonitorInfo> monitors();

    // Saves what the screen shows: a PNG through ImageMagick, else a PPM with
    // the same name.
    void screenshot(const std::filesystem::path& path);

    // Runs xrandr on this display; throws when it fails.
    void xrandr(const std::vector<std::string>& args);

private:
    struct Monitor
    {
        std::string handle;
        MonitorPlacement placement;
        bool hasOutput = false;
    };

    VirtualDisplay(Kind kind);
    void launch(const std::string& program, std::vector<std::string> args);
    std::string ensureMode(int width, int height);
    void applyXorg(const std::vector<std::string>& turnOff = {});
    void setXvfbMonitor(const Monitor& m, bool primary);
    // Puts a monitor whose placement changed where it now belongs.
    void applyPlacement(const Monitor& m);
    void waitForLayout();
    Monitor& find(const std::string& handle);

    Kind kind_;
    TempDir dir_;
    std::optional<Process> server_;
    std::string name_;
    std::unique_ptr<XClient> x_;
    std::vector<Monitor> monitors_;
    std::string primary_;
    int nextXvfbMonitor_ = 0;
};

// A 128-byte EDID base block (version 1.3) with the given identity, for
// attachEdid.
struct EdidFields
{
    std::string manufacturer = "VNT"; // three letters A-Z
    std::uint16_t product = 0;
    std::uint32_t serial = 0;
    std::string name; // up to 13 characters; no name descriptor when empty
    int widthCm = 52;
    int heightCm = 29;
};

std::vector<std::uint8_t> makeEdid(const EdidFields& fields);

} // namespace vantora::e2e
