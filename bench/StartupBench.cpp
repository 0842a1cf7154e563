// Start-up time and memory of the program on a virtual three-monitor desktop
// with a window manager and a tray host already running:
//   time  from spawning the process to its tray icon being mapped in the tray,
//   memory  resident set (VmRSS) one second after the spawn.
//
//   vantora_startup_bench [--runs N] [--warmup N] [--app PATH]

#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample
{
    // Runs from just before the App object is made to the first poll that finds the icon, so it
    // can read late by about one poll interval.
    double startMs = 0;
    double rssMb = 0;
};

// Walks every window below the root and takes the first viewable match. The throw ends up in
// main's handler, which makes the program exit with 1.
std::uint32_t trayPanel(XClient& x)
{
    for (const WindowInfo& w : x.descendants(x.root())) {
        if (w.wmClass == "trayer" && w.instance == "panel" && w.viewable)
            return w.id;
    }
    throw std::runtime_error("no tray panel");
}

// Looks only below the panel, so other windows of the program do not count. An icon window that
// exists but is not yet viewable does not count either.
bool iconInTray(XClient& x, std::uint32_t panel)
{
    const auto inside = x.descendants(panel);
    return std::any_of(inside.begin(), inside.end(),
                       [](const WindowInfo& w) { return w.wmClass == "vantora" && w.viewable; });
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    int warmup = 1;
    std::string app = VANTORA_E2E_APP;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag given last, without a value, falls through to the usage message. Text that is no
        // number reads as 0 and is raised to 1 here: summarise() needs at least one value.
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--warmup" && i + 1 < argc)
            warmup = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [--app PATH]\n", argv[0]);
            return 2;
        }
    }

    try {
        auto display = VirtualDisplay::startXorg({{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}, {1024, 768, 3200, 0}});
        Desktop desktop(*display);
        XClient& x = display->x();
        const std::uint32_t panel = trayPanel(x);
        std::printf("%s on %s, three monitors, openbox and trayer; %d runs after %d warm-up\n", app.c_str(),
                    display->name().c_str(), runs, warmup);

        std::vector<Sample> samples;
        for (int run = 0; run < warmup + runs; ++run) {
            const AppHome home;
            const auto env = home.environment(*display);
            // Read before the process is started, so that the cost of spawning is part of the
            // start-up time.
            const auto spawned = Clock::now();
            App program(app, home, env, "run" + std::to_string(run));

            // 1 ms polls of the small tray subtree: cheap next to a start-up.
            if (!waitUntil([&] { return iconInTray(x, panel); }, 20s, 1ms)) {
                std::cerr << "run " << run << ": no tray icon within 20 s\n" << program.logs();
                return 1;
            }
            Sample s;
            s.startMs = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
            // Counted from the spawn, not from the icon: after a start of 300 ms this sleeps about
            // 700 ms more. If the icon took 1.4 s it returns at once, and the memory is read at
            // about 1.4 s instead.
            std::this_thread::sleep_until(spawned + 1s);
            s.rssMb = residentMb(program.pid());

            program.process().stop();
            // An icon left over from this run would satisfy the next run's wait at once and give
            // it a start time near zero.
            if (!waitUntil([&] { return !iconInTray(x, panel); }, 10s)) {
                std::cerr << "run " << run << ": the icon stayed in the tray after the program ended\n";
                return 1;
            }
            // With one warm-up, run 0 is printed with a star and dropped, and run 1 is the first
            // one kept.
            const bool counted = run >= warmup;
            std::printf("run %2d%s  start %6.1f ms   resident %5.1f MB\n", run, counted ? " " : "*", s.startMs,
                        s.rssMb);
            if (counted)
                samples.push_back(s);
        }

        std::vector<double> starts, memory;
        for (const Sample& s : samples) {
            starts.push_back(s.startMs);
            memory.push_back(s.rssMb);
        }
        std::printf("(* warm-up, not counted)\n");
        summarise("start-up", "ms", starts);
        summarise("resident", "MB", memory);
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
