/*
 * Builds a desktop session on a virtual display from up to three child processes: a compositor, a
 * tray and a window manager. The constructor points the session's folders into a temporary
 * directory, then starts one program at a time and waits for it before going on. Output goes to a
 * log per program, which is quoted when a program ends early or stays unready.
 */
#include "Desktop.h"

#include "Wait.h"

#include <sstream>
#include <stdexcept>

namespace vantora::e2e {

namespace {

// waitReady spells this limit out in its message, so change both together.
constexpr auto readyTimeout = 15s;

} // namespace

Desktop::Desktop(VirtualDisplay& display, DesktopOptions options)
    : display_(display)
    , dir_("vantora-e2e-desktop")
    , env_(display.environment())
{
    // Nothing of the session may touch the real home folder.
    env_["HOME"] = dir_.sub("home").string();
    env_["XDG_CONFIG_HOME"] = dir_.sub("config").string();
    env_["XDG_CACHE_HOME"] = dir_.sub("cache").string();
    env_["XDG_DATA_HOME"] = dir_.sub("data").string();
    env_["XDG_RUNTIME_DIR"] = dir_.sub("runtime").string();

    XClient& x = display_.x();
    if (options.compositor) {
        compositor_.emplace(start("xcompmgr", "xcompmgr", {}));
        waitReady("xcompmgr", *compositor_, [&] { return x.selectionOwner("_NET_WM_CM_S0").has_value(); });
    }
    // The tray host goes first: a window that asks to be mapped while openbox
    // is still starting can be lost, while windows already on screen are
    // reliably taken in.
    const auto trayPanel = [&]() -> std::optional<WindowInfo> {
        for (WindowInfo& w : x.descendants(x.root())) {
            if (w.wmClass == "trayer" && w.instance == "panel" && w.viewable)
                return w;
        }
        return std::nullopt;
    };
    if (options.tray) {
        tray_.emplace(start("trayer", "trayer",
                            {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"}));
        // Owning the selection is not enough: the window manager's check below needs a panel that
        // is already on screen.
        waitReady("trayer", *tray_, [&] { return x.selectionOwner("_NET_SYSTEM_TRAY_S0") && trayPanel(); });
    }
    if (options.windowManager) {
        windowManager_.emplace(start("openbox", "openbox", {"--sm-disable"}));
        waitReady("openbox", *windowManager_, [&] {
            if (!x.hasProperty(x.root(), "_NET_SUPPORTING_WM_CHECK"))
                return false;
            // A managed window sits in a frame of the window manager's.
            const auto panel = options.tray ? trayPanel() : std::nullopt;
            // A panel whose parent is still the root has no frame yet, so openbox has not taken it
            // in.
            return !options.tray || (panel && panel->parent != x.root());
        });
    }
}

Desktop::~Desktop()
{
    // Last started, first stopped.
    windowManager_.reset();
    tray_.reset();
    compositor_.reset();
}

Process Desktop::start(const std::string& name, const std::string& program, std::vector<std::string> args)
{
    SpawnOptions options;
    options.args = std::move(args);
    options.env = env_;
    // waitReady finds the log by its own first argument, so both calls must get the same name.
    options.stdoutPath = dir() / (name + ".log");
    return Process(program, std::move(options));
}

void Desktop::waitReady(const std::string& what, Process& process, const std::function<bool()>& ready)
{
    // The wait also ends when the process does, so an early end is reported at once; the second
    // running() tells the two outcomes apart.
    if (waitUntil([&] { return ready() || !process.running(); }, readyTimeout) && process.running())
        return;
    const std::string state = process.running() ? "did not become ready within 15 s"
                                                : "ended with " + process.status()->describe();
    std::ostringstream windows;
    for (const WindowInfo& w : display_.x().descendants(display_.x().root()))
        windows << "  " << w << "\n";
    // Thrown from the constructor, this skips ~Desktop; the optional members are then destroyed in
    // reverse order of declaration, which stops what was started.
    throw std::runtime_error(what + " " + state + "; its log:\n" + readFile(dir() / (what + ".log")) + "windows:\n"
                             + windows.str());
}

} // namespace vantora::e2e
