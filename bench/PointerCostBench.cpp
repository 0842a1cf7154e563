// What following the pointer costs the program, on a virtual three-monitor
// desktop (Xorg with the dummy driver, openbox, trayer) with its badges shown:
//
//   at rest  CPU time and wake-ups of the program and of
//            vantora_reference_poll (the least a 30 Hz poll can cost: one
//            QueryPointer per tick, nothing drawn) over the same period, side
//            by side; xeyes runs too, for scale. The program should sleep
//            through it
//   moving   the pointer swept across the three monitors 20 times a second by
//            one xdotool run; CPU time of the program and of xeyes over it
//   repaints drawing into the badge windows as the X server sees it: every
//            DAMAGE report (raw rectangles) on them; none expected at rest
//   memory   the program's resident set (VmRSS) once started
//
// CPU time is the sum over all threads of the first field of
// /proc/<pid>/task/<tid>/schedstat (nanoseconds on a CPU), read before and
// after each period; wake-ups the sum of their voluntary context switches
// (each one a wait that something ended) from /proc/<pid>/task/<tid>/status.
//
//   vantora_pointer_cost_bench [--seconds N] [--rounds N] [--compositor] [--app PATH]

#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/Input.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "Summary.h"

#include <xcb/xcb.h>
#if VANTORA_BENCH_DAMAGE
#include <xcb/damage.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

const std::vector<MonitorPlacement> threeMonitors{
    {1920, 1080, 0, 0},
    {1280, 1024, 1920, 0},
    {1024, 768, 3200, 0},
};

// CPU time by thread name.
std::map<std::string, long long> cpuNsByThread(pid_t pid)
{
    std::map<std::string, long long> result;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        long long onCpu = 0;
        if (in >> onCpu)
            result[name] += onCpu;
    }
    return result;
}

// Counts what is drawn into a set of windows, on a connection of its own.
class RepaintCounter
{
public:
    explicit RepaintCounter(const std::string& display)
    {
#if VANTORA_BENCH_DAMAGE
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("repaint counter: cannot connect to " + display);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            throw std::runtime_error("the X server has no DAMAGE extension");
        firstEvent_ = damage->first_event;
        // The extension answers nothing before its version is asked.
        std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
#else
        (void)display;
#endif
    }

    ~RepaintCounter()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    static bool available() { return VANTORA_BENCH_DAMAGE != 0; }

    // Watching a window twice counts its drawing once.
    void watch(std::uint32_t window)
    {
        if (!watched_.insert(window).second)
            return;
#if VANTORA_BENCH_DAMAGE
        const xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        // The server reports the whole window once when watching begins; a
        // round trip makes sure that report is in before anything is counted.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        drain();
#else
        (void)window;
#endif
    }

    // Reads every report that has arrived; returns how many so far.
    long drain()
    {
#if VANTORA_BENCH_DAMAGE
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == firstEvent_ + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                ++reports_;
                pixels_ += long(notify->area.width) * notify->area.height;
            }
            std::free(event);
        }
#endif
        return reports_;
    }

    long reports() const { return reports_; }
    long pixels() const { return pixels_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t firstEvent_ = 0;
    std::set<std::uint32_t> watched_;
    long reports_ = 0;
    long pixels_ = 0;
};

struct Measured
{
    std::map<std::string, double> cpuMs; // by process
    std::map<std::string, long long> wakeups; // by process
    std::map<std::string, double> programThreadsMs; // the program's, by thread name
    double seconds = 0;
    long repaints = 0;
    long repaintedPixels = 0;
    long otherRepaints = 0; // of the windows watched for comparison
};

// Runs while until() is false, draining the repaint counter, and measures the
// CPU time of every process over that time.
std::vector<WindowInfo> badges(XClient& x);

template<typename Until>
Measured measure(const std::map<std::string, pid_t>& processes, XClient& x, RepaintCounter& repaints,
                 RepaintCounter& others, Until&& until)
{
    std::map<std::string, long long> before;
    std::map<std::string, long long> wakeupsBefore;
    // Badges made anew since the last period (a late screen change) count too.
    for (const WindowInfo& b : badges(x))
        repaints.watch(b.id);
    repaints.drain();
    others.drain();
    const long reportsBefore = repaints.reports();
    const long pixelsBefore = repaints.pixels();
    const long othersBefore = others.reports();
    const auto threadsBefore = cpuNsByThread(processes.at("vantora"));
    for (const auto& [name, pid] : processes) {
        before[name] = cpuNs(pid);
        wakeupsBefore[name] = wakeups(pid);
    }
    const auto start = Clock::now();
    while (!until()) {
        std::this_thread::sleep_for(100ms);
        repaints.drain();
        others.drain();
    }
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& [name, pid] : processes) {
        m.cpuMs[name] = double(cpuNs(pid) - before[name]) / 1e6;
        m.wakeups[name] = wakeups(pid) - wakeupsBefore[name];
    }
    for (const auto& [name, ns] : cpuNsByThread(processes.at("vantora"))) {
        const auto it = threadsBefore.find(name);
        m.programThreadsMs[name] = double(ns - (it == threadsBefore.end() ? 0 : it->second)) / 1e6;
    }
    m.repaints = repaints.drain() - reportsBefore;
    m.repaintedPixels = repaints.pixels() - pixelsBefore;
    m.otherRepaints = others.drain() - othersBefore;
    return m;
}

std::vector<WindowInfo> badges(XClient& x)
{
    return x.viewableTopLevels("Vantora Badge");
}

bool hasTrayIcon(XClient& x)
{
    return !x.trayIcons("vantora").empty();
}

void report(const char* phase, const Measured& m)
{
    for (const auto& [name, ms] : m.cpuMs) {
        std::printf("  %-7s %-16s %9.1f ms CPU in %5.1f s   %6.2f %% of a core   %7lld wake-ups\n", phase,
                    name.c_str(), ms, m.seconds, ms / (m.seconds * 10.0), m.wakeups.at(name));
        if (name != "vantora")
            continue;
        for (const auto& [thread, threadMs] : m.programThreadsMs) {
            if (threadMs >= 0.05)
                std::printf("  %-7s   thread %-16s %6.1f ms\n", phase, thread.c_str(), threadMs);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = 10;
    int rounds = 1;
    bool compositor = false;
    std::string app = VANTORA_E2E_APP;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--compositor")
            compositor = true;
        else if (arg == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::cerr << "usage: " << argv[0] << " [--seconds N] [--rounds N] [--compositor] [--app PATH]\n";
            return 2;
        }
    }

    try {
        auto display = VirtualDisplay::startXorg(threeMonitors);
        Desktop desktop(*display, {.compositor = compositor});
        Input input(*display);
        XClient& x = display->x();
        input.moveTo(threeMonitors[0].width / 2, threeMonitors[0].height / 2);

        const AppHome home;
        const auto spawned = Clock::now();
        App program(app, home, home.environment(*display));
        // Generous, for a program run under a profiler.
        if (!waitUntil([&] { return hasTrayIcon(x) && badges(x).size() == 3; }, 120s))
            throw std::runtime_error("the program did not show its tray icon and three badges:\n" + program.logs());
        std::this_thread::sleep_for(1s);
        const double rss = residentMb(program.pid());
        const double startedAfter = std::chrono::duration<double>(Clock::now() - spawned).count();

        SpawnOptions quiet;
        quiet.env = display->environment();
        const TempDir logs("vantora-bench-pointer");
        SpawnOptions referenceOptions = quiet;
        referenceOptions.stdoutPath = logs.path() / "reference.log";
        Process reference(VANTORA_REFERENCE_POLL, referenceOptions);
        Process eyes("xeyes", quiet);
        if (!waitUntil(
                [&] {
                    for (const WindowInfo& w : x.descendants(x.root())) {
                        if (w.wmClass == "XEyes" && w.viewable)
                            return true;
                    }
                    return false;
                },
                10s))
            throw std::runtime_error("xeyes did not show its window");

        RepaintCounter repaints(display->name());
        for (const WindowInfo& b : badges(x))
            repaints.watch(b.id);
        // xeyes's drawing, to show it really follows the pointer.
        RepaintCounter eyesRepaints(display->name());
        for (const WindowInfo& w : x.descendants(x.root())) {
            if (w.wmClass == "XEyes")
                eyesRepaints.watch(w.id);
        }
        // Everything settles: fades, the first paints, xeyes's first frames,
        // and the first update check, 5 s after the start, is over.
        std::this_thread::sleep_for(2s);
        std::this_thread::sleep_until(spawned + 8s);

        const std::map<std::string, pid_t> processes{{"vantora", program.pid()},
                                                      {"reference_poll", reference.pid()},
                                                      {"xeyes", eyes.pid()},
                                                      {"Xorg", display->serverPid()}};

        // Sweeps of 200 px steps from x = 100 to 4100 and back at y = 400,
        // which every monitor spans, by one xdotool run: every move changes
        // the pointer, one in ten crosses onto another monitor. One pointer
        // follower at a time, the other stopped (SIGSTOP), so that the
        // server's share can be told apart too.
        const auto sweep = [&](const char* who, pid_t pausedPid) {
            const int moves = int(seconds * 20);
            input.moveTo(100, 400);
            std::this_thread::sleep_for(500ms);
            ::kill(pausedPid, SIGSTOP);
            std::vector<std::string> steps;
            for (int i = 0; i < moves; ++i) {
                const bool right = (i / 20) % 2 == 0;
                steps.insert(steps.end(), {"mousemove_relative", "--", right ? "200" : "-200", "0", "sleep", "0.05"});
            }
            SpawnOptions mover = quiet;
            mover.args = steps;
            std::optional<Process> moving;
            moving.emplace("xdotool", mover);
            const Measured m = measure(processes, x, repaints, eyesRepaints, [&] { return !moving->running(); });
            ::kill(pausedPid, SIGCONT);
            const std::string phase = std::string("moving, ") + who + " alone";
            std::printf(" %s: %d moves in %.1f s (%.1f a second)\n", phase.c_str(), moves, m.seconds,
                        moves / m.seconds);
            report("moving", m);
            std::printf("  moving  badge repaints: %ld damage reports, %ld pixels; xeyes: %ld damage reports\n",
                        m.repaints, m.repaintedPixels, m.otherRepaints);
            // The stopped one catches up with what it missed.
            std::this_thread::sleep_for(1s);
            return m;
        };

        std::vector<double> restRatios, motionRatios, motionWithServerRatios, repaintsPerSecond;
        std::vector<long> restRepaints;
    std::vector<double> restWakeups, referenceWakeups;
        for (int round = 1; round <= rounds; ++round) {
            std::printf("round %d of %d\n", round, rounds);

            input.moveTo(threeMonitors[0].width / 2, threeMonitors[0].height / 2);
            std::this_thread::sleep_for(1s);
            const auto restEnd = Clock::now() + std::chrono::duration<double>(seconds);
            const Measured rest =
                measure(processes, x, repaints, eyesRepaints, [&] { return Clock::now() >= restEnd; });
            std::printf(" at rest, pointer on the primary monitor, side by side\n");
            report("rest", rest);
            std::printf("  rest    per 1/30 s tick: vantora %.0f us, reference_poll %.0f us of CPU\n",
                        rest.cpuMs.at("vantora") * 1000 / (rest.seconds * 30),
                        rest.cpuMs.at("reference_poll") * 1000 / (rest.seconds * 30));
            std::printf("  rest    badge repaints: %ld damage reports, %ld pixels; xeyes: %ld damage reports\n",
                        rest.repaints, rest.repaintedPixels, rest.otherRepaints);

            const Measured program = sweep("vantora", eyes.pid());
            const Measured other = sweep("xeyes", processes.at("vantora"));

            restRatios.push_back(rest.cpuMs.at("vantora") / rest.cpuMs.at("reference_poll"));
            motionRatios.push_back(program.cpuMs.at("vantora") / other.cpuMs.at("xeyes"));
            motionWithServerRatios.push_back((program.cpuMs.at("vantora") + program.cpuMs.at("Xorg"))
                                             / (other.cpuMs.at("xeyes") + other.cpuMs.at("Xorg")));
            repaintsPerSecond.push_back(double(program.repaints) / program.seconds);
            restRepaints.push_back(rest.repaints);
            restWakeups.push_back(double(rest.wakeups.at("vantora")));
            referenceWakeups.push_back(double(rest.wakeups.at("reference_poll")));
        }

        const double restRatio = median(restRatios);
        const double motionRatio = median(motionRatios);
        const long mostRestRepaints = *std::max_element(restRepaints.begin(), restRepaints.end());
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        std::printf("\nsummary (%d round%s of %.0f s, %s compositor; medians)\n", rounds, rounds == 1 ? "" : "s",
                    seconds, compositor ? "with a" : "without a");
        std::printf("  at rest:  vantora / reference_poll CPU        %6.2f x  (target at most 0.2 x: %s)\n", restRatio,
                    verdict(restRatio <= 0.2));
        std::printf("  at rest:  vantora wake-ups (median of rounds) %6.0f    (target 0: %s; reference_poll %.0f)\n",
                    median(restWakeups), verdict(median(restWakeups) == 0), median(referenceWakeups));
        if (RepaintCounter::available())
            std::printf("  at rest:  badge repaints (most in a round)    %6ld    (target 0: %s)\n", mostRestRepaints,
                        verdict(mostRestRepaints == 0));
        else
            std::printf("  at rest:  badge repaints not counted: built without xcb-damage\n");
        const double withServer = median(motionWithServerRatios);
        std::printf("  moving:   vantora / xeyes CPU                 %6.2f x  (target at most 4 x: %s)\n",
                    motionRatio, verdict(motionRatio <= 4));
        std::printf("  moving:   the same with the X server's share  %6.2f x  (target at most 2 x: %s)\n", withServer,
                    verdict(withServer <= 2));
        if (RepaintCounter::available())
            std::printf("  moving:   badge repaints a second             %6.1f\n", median(repaintsPerSecond));
        std::printf("  memory:   resident %.1f MB, %.1f s after the start (target under 45 MB: %s)\n", rss,
                    startedAfter, verdict(rss < 45));

        reference.stop();
        std::printf("  reference_poll saw %s", readFile(logs.path() / "reference.log").c_str());
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
