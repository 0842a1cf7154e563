// Whether memory comes back: the program's resident set on a virtual X11
// desktop (Xorg's dummy driver, with a compositor) once started and past its
// first update check, after a run of identifies, and after a minute of
// pointer motion on top, with three monitors and with twelve.
//
//   vantora_memory_bench [--identifies N] [--motion-seconds S] [--app PATH]

#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/Input.h"
#include "harness/SessionBus.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Defaults for a run without arguments; main() raises both counts to at least 1.
struct Options
{
    int identifies = 20;
    int motionSeconds = 60;
    std::string app = VANTORA_E2E_APP;
};

// Resident megabytes of one and the same process, read in this order, so each figure includes
// whatever the earlier steps left behind.
struct Figures
{
    double started = 0;
    double afterIdentifies = 0;
    double afterMotion = 0;
};

// True when gdbus ends with status 0, that is, when the method call was answered. It says nothing
// about the cards, so measure() waits for those itself.
bool identify(const SessionBus& bus)
{
    return bus
        .gdbus({"call", "--dest", "app.halcott.Vantora", "--object-path", "/app/halcott/Vantora", "--method",
                "app.halcott.Vantora.Identify"})
        .status.exitedWith(0);
}

// Twenty moves a second over every monitor, left to right and back, in
// chains of one second for xdotool.
void move(Input& input, const std::vector<MonitorPlacement>& monitors, int seconds)
{
    // Runs on across the seconds, so each chain continues the path where the last one stopped.
    int step = 0;
    for (int second = 0; second < seconds; ++second) {
        std::vector<std::string> chain;
        for (int i = 0; i < 20; ++i, ++step) {
            // Five moves in a row land on one monitor, then the next has its turn, wrapping round
            // to the first. For step 20 on the three-monitor desk, 20 / 5 % 3 picks monitor 1, so
            // x = 1920 + 40 + 1940 % 1200 = 2700 and y = 40 + 1220 % 944 = 316. The margin of 40
            // pixels on each side needs monitors larger than 80 pixels both ways, or the remainder
            // has no valid divisor.
            const MonitorPlacement& m = monitors[std::size_t(step / 5) % monitors.size()];
            const int x = m.x + 40 + (step * 97) % (m.width - 80);
            const int y = m.y + 40 + (step * 61) % (m.height - 80);
            chain.insert(chain.end(), {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05"});
        }
        input.xdotool(chain);
    }
}

// Builds a fresh desktop, bus, home and program for one set of monitors. The order of the locals
// matters: they are destroyed in reverse, so the program goes before the home, bus and display it
// uses.
Figures measure(const std::vector<MonitorPlacement>& monitors, const Options& options)
{
    auto display = VirtualDisplay::startXorg(monitors);
    Desktop desktop(*display, {.compositor = true});
    const SessionBus bus;
    const AppHome home;
    Environment env = home.environment(*display);
    // The program has to be on the same bus that identify() calls, or the call would not find it.
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    App program(options.app, home, env, "memory-" + std::to_string(monitors.size()));
    // The log text is the only sign of readiness here; if the program words it differently, this
    // wait runs out after 30 s and the run fails.
    if (!waitUntil([&] { return program.logs().find("update check") != std::string::npos; }, 30s, 100ms))
        throw std::runtime_error("the program did not come up:\n" + program.logs());
    std::this_thread::sleep_for(1s);

    Figures f;
    f.started = residentMb(program.pid());
    for (int i = 0; i < options.identifies; ++i) {
        if (!identify(bus))
            throw std::runtime_error("Identify did not reach the program:\n" + program.logs());
        // The cards come, stay two seconds and fade.
        std::this_thread::sleep_for(3s);
    }
    std::this_thread::sleep_for(1s);
    f.afterIdentifies = residentMb(program.pid());
    Input input(*display);
    move(input, monitors, options.motionSeconds);
    std::this_thread::sleep_for(1s);
    f.afterMotion = residentMb(program.pid());
    return f;
}

// Fills row by row without gaps: grid(4, 3, 1280, 1024) ends with the monitor at 3840, 2048 and
// spans 5120×3072.
std::vector<MonitorPlacement> grid(int columns, int rows, int width, int height)
{
    std::vector<MonitorPlacement> monitors;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            monitors.push_back({width, height, column * width, row * height});
    }
    return monitors;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Text that is no number reads as 0 and becomes 1. An option given last without its value
        // fails the argc check and ends at the usage message.
        if (arg == "--identifies" && i + 1 < argc)
            options.identifies = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--motion-seconds" && i + 1 < argc)
            options.motionSeconds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--app" && i + 1 < argc)
            options.app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--identifies N] [--motion-seconds S] [--app PATH]\n", argv[0]);
            return 2;
        }
    }
    try {
        std::printf("%s: resident memory, %d identifies, then %d s of motion\n", options.app.c_str(),
                    options.identifies, options.motionSeconds);
        const std::pair<const char*, std::vector<MonitorPlacement>> desks[] = {
            {"3 monitors", {{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}, {1024, 768, 3200, 0}}},
            {"12 monitors", grid(4, 3, 1280, 1024)},
        };
        for (const auto& [name, monitors] : desks) {
            const Figures f = measure(monitors, options);
            std::printf("  %-11s started %6.1f MB   after identifies %6.1f MB   after motion %6.1f MB   (%+.1f MB)\n",
                        name, f.started, f.afterIdentifies, f.afterMotion, f.afterMotion - f.started);
            // When stdout is a file or pipe it is buffered, and the first desk's line would
            // otherwise stay unseen while the second is measured.
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
