// What the program costs on X11 and on a Wayland desktop (a headless KWin
// drawing on the CPU), side by side, each with three 1600×900 outputs:
//   memory    resident set once started (after the first update check), at
//             the peak of one identify, and after 20 identifies;
//   hand-over how long `vantora --identify` takes to hand its action to the
//             running copy over the session bus and end;
//   sweep     KWin's own CPU time under a pointer sweep across its outputs
//             (60 moves a second, 12 s), with the badges hidden and shown,
//             and the program's own.
// Everything is driven over the session bus, so any build of the program
// can be measured.
//
//   vantora_platform_cost_bench [--rounds N] [--identifies N] [--app PATH]

#include "KWinSession.h"
#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/SessionBus.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "Summary.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by both desktops and by sweep(), whose coordinates are derived from it, so a change here
// keeps them in step.
constexpr int outputWidth = 1600;
constexpr int outputHeight = 900;

struct Options
{
    // Counts pairs of sweeps, hidden then shown; memory and hand-over are not repeated by it.
    int rounds = 3;
    int identifies = 20;
    std::string app = VANTORA_E2E_APP;
};

// One session: its bus, and the environment the program runs in there with
// its settings in a home of its own.
struct Session
{
    // Only a reference, so the bus must outlive the session. The functions that run() stores below
    // also capture their surroundings by reference and must not leave that scope.
    const SessionBus& bus;
    std::function<Environment(const AppHome&)> environment;
};

// The method name is appended to the interface, so "HideBadges" calls
// app.halcott.Vantora.HideBadges. The result is true only when gdbus exits with 0.
bool callProgram(const SessionBus& bus, const std::string& method)
{
    return bus
        .gdbus({"call", "--dest", "app.halcott.Vantora", "--object-path", "/app/halcott/Vantora", "--method",
                "app.halcott.Vantora." + method})
        .status.exitedWith(0);
}

// Started, its badges up and its first update check over.
void waitUntilSettled(const App& program)
{
    // Polls the program's log every 100 ms and gives up after 30 s, putting the log into the
    // exception so that a failed start can be diagnosed.
    if (!waitUntil([&] { return program.logs().find("update check") != std::string::npos; }, 30s, 100ms))
        throw std::runtime_error("the program did not come up:\n" + program.logs());
    std::this_thread::sleep_for(1s);
}

// Resident megabytes. The peak is the highest sample over all the identifies of a run, not an
// average of their peaks.
struct Memory
{
    double rest = 0;
    double peak = 0;
    double after = 0;
};

Memory memory(const Session& session, const Options& options, const std::string& name)
{
    const AppHome home;
    const Environment env = session.environment(home);
    App program(options.app, home, env, name);
    waitUntilSettled(program);
    Memory m;
    m.rest = residentMb(program.pid());
    for (int i = 0; i < options.identifies; ++i) {
        if (!callProgram(session.bus, "Identify"))
            throw std::runtime_error("Identify did not reach the program:\n" + program.logs());
        // The cards come, stay two seconds and fade.
        const auto end = Clock::now() + 3s;
        // Sampling starts once the call has returned and repeats about every 20 ms, at most some
        // 150 readings per identify. A rise that comes and goes between two readings is not seen.
        while (Clock::now() < end) {
            m.peak = std::max(m.peak, residentMb(program.pid()));
            std::this_thread::sleep_for(20ms);
        }
    }
    std::this_thread::sleep_for(1s);
    m.after = residentMb(program.pid());
    return m;
}

// Keeps one copy running and times five further copies started with --identify. They share its
// home and environment, and so its session bus, which is how they can reach it. The count is fixed
// and does not follow --identifies.
std::vector<double> handOver(const Session& session, const Options& options, const std::string& name)
{
    const AppHome home;
    const Environment env = session.environment(home);
    App program(options.app, home, env, name);
    waitUntilSettled(program);
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        // The clock covers the whole life of the command, from before its process is started until
        // its exit has been noticed.
        const auto start = Clock::now();
        App command(options.app, home, env, name + "-command", {"--identify"});
        const auto status = command.process().waitForExit(20s);
        if (!status || !status->exitedWith(0))
            throw std::runtime_error("vantora --identify failed:\n" + command.logs());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Outside the timed span: lets the cards of this identify go before the next command is
        // timed.
        std::this_thread::sleep_for(3s);
    }
    return ms;
}

// Across the three outputs and back, twice, 60 moves a second.
std::vector<std::string> sweep()
{
    std::vector<std::string> commands;
    // Counting both ends, a round has 361 moves; two rounds with a wait of 16 ms after each move
    // come to about 11.6 s.
    const int steps = 360;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i <= steps; ++i) {
            // Climbs from 0 to 180 and falls back to 0. Multiplying before dividing keeps the
            // integer steps even: x is 50 at 0, 2400 at 90 and 4750 at 180, always 50 pixels
            // inside the outer edges.
            const int along = i <= steps / 2 ? i : steps - i;
            const int x = 50 + along * (3 * outputWidth - 100) / (steps / 2);
            // Moves down 7 pixels at a time and wraps after 100 moves, so y stays between 100 and
            // 799.
            const int y = 100 + (i * 7) % (outputHeight - 200);
            commands.insert(commands.end(), {"move", std::to_string(x), std::to_string(y), "wait", "16"});
        }
    }
    return commands;
}

struct SweepCost
{
    double kwinMs = 0;
    double programMs = 0;
};

// CPU time is a running total, so the cost is the difference between readings on either side of
// the sweep, turned from nanoseconds into milliseconds. A program pid of 0 leaves the program out
// and reports 0 for it.
SweepCost sweepCost(const KWinSession& kwin, pid_t program)
{
    const long long kwinBefore = cpuNs(kwin.pid());
    const long long programBefore = program ? cpuNs(program) : 0;
    if (!kwin.input(sweep()))
        throw std::runtime_error("the sweep did not reach KWin");
    return {double(cpuNs(kwin.pid()) - kwinBefore) / 1e6, program ? double(cpuNs(program) - programBefore) / 1e6 : 0};
}

void printMemory(const char* where, const Memory& m, int identifies)
{
    std::printf("  %-8s at rest %6.1f MB   peak of an identify %6.1f MB   after %d identifies %6.1f MB\n", where,
                m.rest, m.peak, identifies, m.after);
}

int run(const Options& options)
{
    const std::vector<MonitorPlacement> monitors{{outputWidth, outputHeight, 0, 0},
                                                 {outputWidth, outputHeight, outputWidth, 0},
                                                 {outputWidth, outputHeight, 2 * outputWidth, 0}};
    std::printf("%s, three %dx%d outputs side by side\n", options.app.c_str(), outputWidth, outputHeight);

    // Declared outside the block because the X11 figures are printed only after the desktop they
    // came from is gone.
    Memory x11Memory;
    std::vector<double> x11HandOver;
    {
        // The block ends the X server, compositor and bus before KWin starts, so they take no CPU
        // or memory while KWin is measured.
        auto display = VirtualDisplay::startXorg(monitors);
        Desktop desktop(*display, {.compositor = true});
        const SessionBus bus;
        const Session x11{bus, [&](const AppHome& home) {
                              Environment env = home.environment(*display);
                              env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
                              return env;
                          }};
        x11Memory = memory(x11, options, "x11-memory");
        x11HandOver = handOver(x11, options, "x11-handover");
    }

    KWinSession kwin;
    // start() returns the reason for a failure as text; any text ends the run, before the X11
    // figures have been printed.
    if (const std::string whyNot = kwin.start({.width = outputWidth, .height = outputHeight, .outputs = 3});
        !whyNot.empty())
        throw std::runtime_error(whyNot);
    const Session wayland{kwin.bus(), [&](const AppHome& home) {
                              Environment env = home.environmentWithoutDisplay();
                              // Assigned last, so KWin's values replace any of the same name from
                              // the home's environment.
                              for (const auto& [variable, value] : kwin.clientEnvironment())
                                  env[variable] = value;
                              return env;
                          }};
    const Memory kwinMemory = memory(wayland, options, "kwin-memory");
    const std::vector<double> kwinHandOver = handOver(wayland, options, "kwin-handover");

    std::printf("memory (resident)\n");
    printMemory("X11", x11Memory, options.identifies);
    printMemory("KWin", kwinMemory, options.identifies);
    std::printf("vantora --identify to a running copy\n");
    summarise("X11", "ms", x11HandOver);
    summarise("KWin", "ms", kwinHandOver);

    // One program serves all rounds, so its start-up cost falls outside every sweep.
    const AppHome home;
    App program(options.app, home, wayland.environment(home), "kwin-sweep");
    waitUntilSettled(program);
    std::vector<double> alone, with, programMs, ratio;
    // Hidden and shown are measured back to back in each round, so a slow drift of the machine
    // affects both about equally. The second of sleep after each call keeps the hiding or showing
    // itself out of the reading.
    for (int round = 0; round < options.rounds; ++round) {
        callProgram(kwin.bus(), "HideBadges");
        std::this_thread::sleep_for(1s);
        const SweepCost hidden = sweepCost(kwin, program.pid());
        callProgram(kwin.bus(), "ShowBadges");
        std::this_thread::sleep_for(1s);
        const SweepCost shown = sweepCost(kwin, program.pid());
        std::printf("round %d  KWin %7.1f ms with the badges hidden, %7.1f ms shown (%+.0f %%); the program %6.1f ms\n",
                    round, hidden.kwinMs, shown.kwinMs, 100 * (shown.kwinMs / hidden.kwinMs - 1), shown.programMs);
        alone.push_back(hidden.kwinMs);
        with.push_back(shown.kwinMs);
        programMs.push_back(shown.programMs);
        // The increase is taken within each round before it is summarised: 1000 ms hidden and 1100
        // ms shown give 10 %. The program's own time is kept from the shown sweep only.
        ratio.push_back(100 * (shown.kwinMs / hidden.kwinMs - 1));
    }
    std::printf("KWin's CPU under a 12 s sweep\n");
    summarise("hidden", "ms", alone);
    summarise("shown", "ms", with);
    summarise("extra", "% ", ratio);
    summarise("program", "ms", programMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value that is missing makes the option fall through to the usage message and status 2;
        // a failed measurement ends with status 1.
        if (arg == "--rounds" && i + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--identifies" && i + 1 < argc)
            options.identifies = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--app" && i + 1 < argc)
            options.app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--identifies N] [--app PATH]\n", argv[0]);
            return 2;
        }
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
}
