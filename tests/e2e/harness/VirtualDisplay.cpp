/*
 * Runs an X server for a test and keeps its RandR monitors equal to the layout held in monitors_
 * and primary_. launch starts the server, reads its display number from a pipe and connects x_,
 * after which the start functions lay out the monitors. Later changes update the list, go out
 * through xrandr and end in waitForLayout, which polls until the server reports the same layout.
 * Xorg gets the full layout again on each change, while on Xvfb the monitors concerned are deleted
 * and made anew. makeEdid stands apart and builds a block for attachEdid.
 */
#include "VirtualDisplay.h"

#include "Wait.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vantora::e2e {

namespace {

constexpr auto serverStartTimeout = 30s;
constexpr const char* xorgProgram = "/usr/lib/xorg/Xorg";
constexpr const char* xvfbProgram = "Xvfb";
constexpr const char* dummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
constexpr auto layoutTimeout = 10s;
// Bounds the handles to DUMMY0 to DUMMY15. The error texts spell out 16, so they have to change
// along with it.
constexpr int dummyOutputs = 16;

// With both device options off the server picks up no input devices by itself, so the machine's
// keyboard and mouse stay out of the test. Monitor positions are not set here but through xrandr
// once the server is up.
constexpr char xorgConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 8192 4096
  EndSubSection
EndSection
)";

std::string sizeName(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Physical size at 96 dots per inch, as xrandr --setmonitor wants it.
std::string monitorGeometry(const MonitorPlacement& s)
{
    // 1920 pixels give 508 mm and 1080 give 286, so a monitor at the origin reads
    // 1920/508x1080/286+0+0. The lower bound of 1 keeps a tiny monitor from getting a size of 0
    // mm.
    auto mm = [](int px) { return std::to_string(std::max(1, int(std::lround(px * 25.4 / 96)))); };
    return std::to_string(s.width) + "/" + mm(s.width) + "x" + std::to_string(s.height) + "/" + mm(s.height) + "+"
        + std::to_string(s.x) + "+" + std::to_string(s.y);
}

std::string tail(const std::filesystem::path& path, std::size_t lines)
{
    std::istringstream in(readFile(path));
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::string result;
    // The subtraction is unsigned and would wrap for a file shorter than the wanted lines, so such
    // a file starts at 0 and is returned whole.
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        result += all[i] + "\n";
    return result;
}

} // namespace

VirtualDisplay::VirtualDisplay(Kind kind)
    : kind_(kind)
    , dir_(kind == Kind::Xorg ? "vantora-e2e-xorg" : "vantora-e2e-xvfb")
{
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes while its server still runs. The folder with the logs goes last, as a
    // member destroyed after this body.
    x_.reset();
    if (server_)
        server_->stop(5s);
}

std::filesystem::path VirtualDisplay::serverLog() const
{
    return dir() / (kind_ == Kind::Xorg ? "xorg.log" : "xvfb.log");
}

Environment VirtualDisplay::environment() const
{
    return {
        {"DISPLAY", name_},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
        {"XAUTHORITY", std::nullopt},
    };
}

// Adds -displayfd itself and sets name_ and x_, which the layout methods need. The start functions
// already own the object when they call this, so a throw from here still runs the destructor,
// which stops a server left running.
void VirtualDisplay::launch(const std::string& program, std::vector<std::string> args)
{
    // The server picks a free display number itself, takes its lock and
    // writes the number to this pipe once it accepts clients: no race with
    // other servers starting at the same moment.
    int fds[2];
    // O_CLOEXEC keeps both ends from leaking into other children; passFds hands just the write end
    // on, as fd 3. The parent closes its own copy after the spawn, since otherwise read would not
    // see end-of-file when the server dies.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    constexpr int childFd = 3;
    args.insert(args.end(), {"-displayfd", std::to_string(childFd)});

    SpawnOptions options;
    options.args = std::move(args);
    // Xvfb's messages arrive on its standard streams, so this must be the file serverLog names.
    // Xorg writes that log itself through -logfile, and its streams go to a second file.
    const auto output = dir() / (program.find("Xvfb") != std::string::npos ? "xvfb.log" : "xorg.out");
    options.stdoutPath = output;
    options.passFds = {{fds[1], childFd}};
    try {
        server_.emplace(program, std::move(options));
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + serverStartTimeout;
    bool complete = false;
    // poll waits at most 100 ms a turn, so the deadline is checked even while the server stays
    // silent. The number can arrive in pieces, and the newline marks its end: "9" followed by
    // "9\n" is display 99.
    while (!complete && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break; // the server closed its end: it died
            number.append(buffer, std::size_t(n));
            complete = number.find('\n') != std::string::npos;
        }
    }
    ::close(fds[0]);
    if (!complete || number.empty()) {
        // Asked before stop, after which a server that merely hung would also count as ended.
        const std::string why = server_->running() ? "did not report a display within 30 s" : "ended";
        server_->stop(1s);
        throw std::runtime_error(program + " " + why + "; last lines of its log:\n" + tail(serverLog(), 25)
                                 + tail(output, 10));
    }
    // The loop has made sure of a newline, so there is a position to erase from: "99\n" becomes
    // "99", and the name ":99".
    number.erase(number.find_first_not_of("0123456789"));
    name_ = ":" + number;

    // The number arrives when the server listens; connect to be sure.
    std::string error;
    // A refused connection is tried again every 20 ms. The last message is kept, so the final
    // throw tells why.
    const bool connected = waitUntil(
        [&] {
            try {
                x_ = std::make_unique<XClient>(name_);
                return true;
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
        },
        10s, 20ms);
    if (!connected)
        throw std::runtime_error(error);
}

std::optional<std::string> VirtualDisplay::whyNoServer()
{
    const std::string install = " is not installed (Debian: xserver-xorg-core, xserver-xorg-video-dummy, xvfb; "
                                "scripts/setup --test installs them)";
    if (!findProgram(xorgProgram))
        return std::string("no X server can start here: ") + xorgProgram + install;
    // The driver is a module that the server loads, not a program to look up in PATH, so its file
    // just has to exist.
    if (!std::filesystem::exists(dummyDriver))
        return std::string("no X server can start here: the dummy video driver ") + dummyDriver + install;
    if (!findProgram(xvfbProgram))
        return std::string("no X server can start here: ") + xvfbProgram + install;
    return std::nullopt;
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::startXorg(const std::vector<MonitorPlacement>& monitors)
{
    // front() below relies on the list not being empty.
    if (monitors.empty() || monitors.size() > std::size_t(dummyOutputs))
        throw std::invalid_argument("Xorg dummy: between 1 and 16 monitors");
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay(Kind::Xorg));
    const auto config = display->dir() / "xorg.conf";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the server reads it.
    std::ofstream(config) << xorgConfig;
    // -noreset keeps the server from starting over when its last client leaves.
    display->launch(xorgProgram, {"-config", config.string(), "-noreset", "-nolisten", "tcp", "-novtswitch",
                                           "-sharevts", "-logfile", display->serverLog().string()});
    for (std::size_t i = 0; i < monitors.size(); ++i)
        display->monitors_.push_back({"DUMMY" + std::to_string(i), monitors[i], true});
    // Set before applyXorg, which compares each handle with it to place --primary.
    display->primary_ = display->monitors_.front().handle;
    display->applyXorg();
    return display;
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::startXvfb(const std::vector<MonitorPlacement>& monitors,
                                                          std::size_t withOutput)
{
    // An empty list fails here too, as 0 >= 0, so front() below has an element.
    if (withOutput >= monitors.size())
        throw std::invalid_argument("Xvfb: one of the monitors must take the output \"screen\"");
    // The screen has to reach the right and bottom edge of each monitor: 1920x1080 at 0,0 beside
    // 1280x1024 at 1920,0 needs 3200x1080.
    int width = 1, height = 1;
    for (const auto& m : monitors) {
        width = std::max(width, m.x + m.width);
        height = std::max(height, m.y + m.height);
    }
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay(Kind::Xvfb));
    display->launch(xvfbProgram, {"-screen", "0", sizeName(width, height) + "x24", "-noreset", "-nolisten", "tcp"});
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // The counter only goes up, so the handle of a removed monitor is not given out again,
        // unlike on Xorg.
        Monitor m{"M" + std::to_string(display->nextXvfbMonitor_++), monitors[i], i == withOutput};
        display->setXvfbMonitor(m, i == 0);
        display->monitors_.push_back(m);
    }
    display->primary_ = display->monitors_.front().handle;
    display->waitForLayout();
    return display;
}

void VirtualDisplay::xrandr(const std::vector<std::string>& args)
{
    SpawnOptions options;
    options.args = args;
    options.env = environment();
    // Standard error lands here as well, so the tail in the exception carries xrandr's own
    // message.
    options.stdoutPath = dir() / "xrandr.log";
    const ExitStatus status = Process::run("xrandr", std::move(options), 20s);
    if (!status.exitedWith(0)) {
        std::string command = "xrandr";
        for (const auto& a : args)
            command += " " + a;
        throw std::runtime_error(command + " failed (" + status.describe() + "):\n" + tail(dir() / "xrandr.log", 5));
    }
}

// Returns the name of a mode of this size, preferring one the server already has, then one made by
// an earlier call. RandR refuses a second mode of the same name, so the lookup has to come before
// --newmode.
std::string VirtualDisplay::ensureMode(int width, int height)
{
    const std::string builtIn = sizeName(width, height);
    const std::vector<std::string> known = x_->modeNames();
    if (std::find(known.begin(), known.end(), builtIn) != known.end())
        return builtIn;
    const std::string name = "e2e-" + builtIn;
    if (std::find(known.begin(), known.end(), name) != known.end())
        return name;
    // Reduced-blanking timings at 60 Hz; the dummy driver only needs them to
    // be consistent.
    const int hTotal = width + 160, vTotal = height + 30;
    char clock[32];
    // The pixel clock in MHz: 1000x700 has totals of 1160 and 730, and 1160 * 730 * 60 / 1e6 gives
    // 50.81. Its horizontal timings are then 1000 1048 1080 1160, its vertical ones 700 703 708
    // 730. Using double keeps very large sizes from overflowing int.
    std::snprintf(clock, sizeof clock, "%.2f", hTotal * double(vTotal) * 60 / 1e6);
    xrandr({"--newmode", name, clock, std::to_string(width), std::to_string(width + 48), std::to_string(width + 80),
            std::to_string(hTotal), std::to_string(height), std::to_string(height + 3), std::to_string(height + 8),
            std::to_string(vTotal), "+hsync", "-vsync"});
    return name;
}

// Gathers the outputs into one xrandr call so that they change together. A removed monitor is no
// longer in monitors_, so its handle must come in turnOff, or its output would stay on.
void VirtualDisplay::applyXorg(const std::vector<std::string>& turnOff)
{
    std::vector<std::string> args;
    for (const Monitor& m : monitors_) {
        const std::string mode = ensureMode(m.placement.width, m.placement.height);
        xrandr({"--addmode", m.handle, mode});
        args.insert(args.end(), {"--output", m.handle, "--mode", mode, "--pos",
                                 std::to_string(m.placement.x) + "x" + std::to_string(m.placement.y)});
        if (m.handle == primary_)
            args.push_back("--primary");
    }
    for (const std::string& handle : turnOff)
        args.insert(args.end(), {"--output", handle, "--off"});
    xrandr(args);
    // Without a full query the new outputs stay "disconnected" for Qt.
    xrandr({"-q"});
    waitForLayout();
}

void VirtualDisplay::setXvfbMonitor(const Monitor& m, bool primary)
{
    // A leading "*" makes the monitor primary, and "none" makes one without an output.
    xrandr({"--setmonitor", (primary ? "*" : "") + m.handle, monitorGeometry(m.placement), m.hasOutput ? "screen" : "none"});
}

void VirtualDisplay::waitForLayout()
{
    // Order does not matter, since monitors are matched by name. The equal count rules out an
    // extra monitor that the loop would not notice; position, size and the primary mark must agree
    // too.
    auto matches = [this] {
        const auto now = x_->monitors();
        if (now.size() != monitors_.size())
            return false;
        for (const Monitor& m : monitors_) {
            const auto it = std::find_if(now.begin(), now.end(), [&](const MonitorInfo& i) { return i.name == m.handle; });
            if (it == now.end() || it->geometry != m.placement.rect() || it->primary != (m.handle == primary_))
                return false;
        }
        return true;
    };
    if (!waitUntil(matches, layoutTimeout)) {
        std::ostringstream text;
        text << "RandR did not take the monitor layout; it has:";
        for (const auto& m : x_->monitors())
            text << ' ' << m.name << ' ' << m.geometry << (m.primary ? "*" : "");
        throw std::runtime_error(text.str());
    }
}

// The reference points into monitors_, so adding or erasing an entry invalidates it.
VirtualDisplay::Monitor& VirtualDisplay::find(const std::string& handle)
{
    const auto it = std::find_if(monitors_.begin(), monitors_.end(), [&](const Monitor& m) { return m.handle == handle; });
    if (it == monitors_.end())
        throw std::invalid_argument("no monitor " + handle);
    return *it;
}

std::vector<std::string> VirtualDisplay::monitorHandles() const
{
    std::vector<std::string> result;
    for (const Monitor& m : monitors_)
        result.push_back(m.handle);
    return result;
}

std::string VirtualDisplay::addMonitor(const MonitorPlacement& placement)
{
    if (kind_ == Kind::Xvfb) {
        // The output "screen" was given to a monitor at the start and that one cannot be removed,
        // so a later monitor has none.
        Monitor m{"M" + std::to_string(nextXvfbMonitor_++), placement, false};
        setXvfbMonitor(m, false);
        monitors_.push_back(m);
        waitForLayout();
        return m.handle;
    }
    std::set<std::string> used;
    for (const Monitor& m : monitors_)
        used.insert(m.handle);
    // Takes the lowest free number: with DUMMY0 and DUMMY2 on, the new one is DUMMY1, though it
    // goes to the end of the list.
    for (int i = 0; i < dummyOutputs; ++i) {
        const std::string handle = "DUMMY" + std::to_string(i);
        if (used.count(handle))
            continue;
        // Must be in the list first, as applyXorg builds its command from it.
        monitors_.push_back({handle, placement, true});
        applyXorg();
        return handle;
    }
    throw std::runtime_error("all 16 dummy outputs are in use");
}

void VirtualDisplay::removeMonitor(const std::string& handle)
{
    // find comes first for both kinds, so an unknown handle throws before anything has changed.
    if (find(handle).hasOutput && kind_ == Kind::Xvfb)
        throw std::invalid_argument("Xvfb: the monitor on the output \"screen\" stays");
    std::erase_if(monitors_, [&](const Monitor& m) { return m.handle == handle; });
    // The first remaining monitor takes over as primary.
    const bool wasPrimary = primary_ == handle;
    if (wasPrimary)
        primary_ = monitors_.empty() ? std::string() : monitors_.front().handle;
    if (kind_ == Kind::Xvfb) {
        xrandr({"--delmonitor", handle});
        // The primary mark is given when a monitor is made, so the one that takes over is deleted
        // and made again with it.
        if (wasPrimary && !primary_.empty()) {
            xrandr({"--delmonitor", primary_});
            setXvfbMonitor(find(primary_), true);
        }
        waitForLayout();
    } else {
        applyXorg({handle});
    }
}

void VirtualDisplay::moveMonitor(const std::string& handle, int x, int y)
{
    // This is the entry in monitors_ itself, so the new position is what the server gets and what
    // waitForLayout then compares with.
    Monitor& m = find(handle);
    m.placement.x = x;
    m.placement.y = y;
    applyPlacement(m);
}

void VirtualDisplay::resizeMonitor(const std::string& handle, int width, int height)
{
    Monitor& m = find(handle);
    m.placement.width = width;
    m.placement.height = height;
    applyPlacement(m);
}

void VirtualDisplay::applyPlacement(const Monitor& m)
{
    if (kind_ == Kind::Xvfb) {
        // Qt misses a monitor changed in place; remove and add in two steps.
        xrandr({"--delmonitor", m.handle});
        setXvfbMonitor(m, m.handle == primary_);
        waitForLayout();
    } else {
        applyXorg();
    }
}

void VirtualDisplay::setPrimary(const std::string& handle)
{
    const std::string previous = primary_;
    // find throws for an unknown handle before the assignment, which leaves the old primary in
    // place.
    primary_ = find(handle).handle;
    if (kind_ == Kind::Xvfb) {
        // The old primary must lose its mark and the new one gain it, so both are made again.
        // primary_ already holds the new handle here, which decides who gets the mark.
        for (const std::string& h : {previous, handle}) {
            if (h.empty())
                continue;
            xrandr({"--delmonitor", h});
            setXvfbMonitor(find(h), h == primary_);
        }
        waitForLayout();
    } else {
        applyXorg();
    }
}

void VirtualDisplay::attachEdid(const std::string& handle, std::span<const std::uint8_t> edid)
{
    const Monitor& m = find(handle);
    if (!m.hasOutput)
        throw std::invalid_argument(handle + " has no output to carry an EDID");
    // An Xorg handle is itself the output name. On Xvfb the handle is a monitor name such as M0,
    // so the output has to be named separately.
    const std::string output = kind_ == Kind::Xorg ? handle : "screen";
    const auto ids = x_->outputs();
    const auto it = ids.find(output);
    if (it == ids.end())
        throw std::runtime_error("no RandR output " + output);
    x_->setOutputProperty(it->second, "EDID", XCB_ATOM_INTEGER, edid);
}

void VirtualDisplay::screenshot(const std::filesystem::path& path)
{
    SpawnOptions options;
    options.args = {"-window", "root", path.string()};
    options.env = environment();
    // An exception and a failing exit code both lead to the fallback, which grabs the root window
    // over x_ and turns shot.png into shot.ppm.
    try {
        if (Process::run("import", std::move(options), 30s).exitedWith(0))
            return;
    } catch (const std::exception&) {
    }
    auto fallback = path;
    x_->grab(x_->rootGeometry()).savePpm(fallback.replace_extension(".ppm"));
}

std::vector<MonitorInfo> VirtualDisplay::monitors()
{
    return x_->monitors();
}

// Starts from zeros, so a byte not written below stays 0. The checksum covers the other 127 bytes
// and so has to come last.
std::vector<std::uint8_t> makeEdid(const EdidFields& fields)
{
    if (fields.manufacturer.size() != 3)
        throw std::invalid_argument("EDID manufacturer: three letters");
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), e.begin());
    // Three 5-bit letters, A = 1, big-endian.
    std::uint16_t id = 0;
    // VNT is 22, 14, 20, which packs to 0x59d4 and is stored as 0x59, 0xd4. The mask keeps five
    // bits, so lower-case letters give the same result.
    for (const char c : fields.manufacturer)
        id = std::uint16_t(id << 5 | ((c - 'A' + 1) & 0x1f));
    e[8] = std::uint8_t(id >> 8);
    e[9] = std::uint8_t(id);
    // Product and serial are little-endian, unlike the manufacturer: 0x1234 is stored as 0x34,
    // 0x12.
    e[10] = std::uint8_t(fields.product);
    e[11] = std::uint8_t(fields.product >> 8);
    for (int i = 0; i < 4; ++i)
        e[std::size_t(12 + i)] = std::uint8_t(fields.serial >> (8 * i));
    e[16] = 1;  // week
    // Counted from 1990.
    e[17] = 30; // 2020
    e[18] = 1;
    e[19] = 3;
    e[20] = 0x80; // digital input
    // One byte each, so sizes above 255 cm do not fit.
    e[21] = std::uint8_t(fields.widthCm);
    e[22] = std::uint8_t(fields.heightCm);
    // Stored as gamma times 100, less 100: 220 - 100 = 120.
    e[23] = 120; // gamma 2.2
    e[24] = 0x0a;
    for (int i = 38; i < 54; ++i)
        e[std::size_t(i)] = 0x01; // no standard timings
    // Descriptors: the name (0xFC) if any, the rest dummy (0x10).
    for (int d = 0; d < 4; ++d) {
        // The four start at 54, 72, 90 and 108, and the last ends at 125. Byte 126 stays 0, for no
        // extension blocks.
        const std::size_t at = 54 + std::size_t(d) * 18;
        e[at + 3] = 0x10;
        if (d == 0 && !fields.name.empty()) {
            e[at + 3] = 0xfc;
            // The field is 13 bytes: a shorter name is closed with a line feed and padded with
            // spaces, so "Test" gets 0x0a and eight 0x20. A name of 13 characters fills it with no
            // line feed.
            const std::string text = fields.name.substr(0, 13);
            for (std::size_t i = 0; i < 13; ++i)
                e[at + 5 + i] = i < text.size() ? std::uint8_t(text[i]) : (i == text.size() ? 0x0a : 0x20);
        }
    }
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += e[std::size_t(i)];
    // Brings the sum of the block to a multiple of 256: a sum of 1000 leaves 232, so the byte is
    // 24. The outer remainder turns 256 into 0 when the sum already fits.
    e[127] = std::uint8_t((256 - sum % 256) % 256);
    return e;
}

} // namespace vantora::e2e
