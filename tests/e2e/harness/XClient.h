#pragma once

#include "Rgb.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

struct xcb_connection_t;
struct xcb_screen_t;

namespace vantora::e2e {

// Rectangles in root-window pixels, y down.
struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r);


struct Image
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row

    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool empty() const { return pixels.empty(); }
    // True when any two pixels differ.
    bool hasContent() const;
    // The colour met most often.
    Rgb dominant() const;
    // Binary PPM, readable by every image tool.
    void savePpm(const std::filesystem::path& path) const;
};

struct WindowInfo
{
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    std::string name;     // _NET_WM_NAME, else WM_NAME
    std::string instance; // WM_CLASS, first part
    std::string wmClass;  // WM_CLASS, second part
    Rect geometry;        // in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;
};

std::ostream& operator<<(std::ostream& out, const WindowInfo& w);

struct MonitorInfo
{
    std::string name;
    Rect geometry;
    bool primary = false;
    std::vector<std::uint32_t> outputs;
};

// A connection of the caller's own to a display, and the screen the display
// names; throws (naming who asked) when the display cannot be reached.
struct Connection
{
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
};
Connection connectTo(const std::string& display, const std::string& who);

// One client connection to an X server, for looking at what the program under
// test put on screen. Windows may vanish between two requests; such windows
// are left out of the answers.
class XClient
{
public:
    explicit XClient(const std::string& display);
    ~XClient();

    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    std::uint32_t root() const { return root_; }
    Rect rootGeometry() const;

    std::uint32_t atom(const std::string& name);
    std::string atomName(std::uint32_t atom);

    // The children of the root window, bottom to top.
    std::vector<WindowInfo> topLevelWindows();
    // The viewable children of the root window with the given name.
    std::vector<WindowInfo> viewableTopLevels(const std::string& name);
    // Every window below the given one, depth first.
    std::vector<WindowInfo> descendants(std::uint32_t window);
    std::optional<WindowInfo> window(std::uint32_t id);

    // Mapped tray icons: windows of the given WM_CLASS class that another
    // program (the tray host) has taken into one of its windows.
    std::vector<WindowInfo> trayIcons(const std::string& wmClass);

    std::optional<std::uint32_t> selectionOwner(const std::string& selection);
    // The _NET_WM_WINDOW_OPACITY of a window in [0, 1]; nothing when unset.
    std::optional<double> windowOpacity(std::uint32_t window);
    std::optional<std::string> textProperty(std::uint32_t window, const std::string& property);
    bool hasProperty(std::uint32_t window, const std::string& property);

    // What the screen shows (root window contents, composited if a
    // compositor runs). The rectangle is clipped to the root window.
    Image grab(Rect area);
    Rgb pixel(int x, int y);
    // One pixel of a window's own contents, raw (premultiplied ARGB for a
    // window with alpha). Under a compositor a window keeps its pixels to
    // itself: this is what the program drew there, whatever its opacity.
    // Nothing when the window is gone or the point lies outside it.
    std::optional<std::uint32_t> windowPixel(std::uint32_t window, int x, int y);

    // RandR: the active monitors, in the server's order.
    std::vector<MonitorInfo> monitors();
    // RandR: output ids by name, and the names of the known modes.
    std::map<std::string, std::uint32_t> outputs();
    std::vector<std::string> modeNames();
    // Sets a RandR output property of format 8 (EDID); throws on an X error.
    void setOutputProperty(std::uint32_t output, const std::string& property, std::uint32_t type,
                           std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> outputProperty(std::uint32_t output, const std::string& property);

    std::pair<int, int> pointer();
    // The window that has the keyboard focus; nothing when none has.
    std::optional<std::uint32_t> inputFocus();
    // The top-level window that would receive a click at the pointer now:
    // windows that let input through (an empty input shape) are passed over.
    // Nothing when only the root window is there.
    std::optional<std::uint32_t> windowUnderPointer();
    // The modifier and lock state the next key press would carry.
    std::uint16_t modifiers();

private:
    std::vector<WindowInfo> describe(const std::vector<std::uint32_t>& ids, std::uint32_t parent);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::map<std::string, std::uint32_t> atoms_;
};

} // namespace vantora::e2e
