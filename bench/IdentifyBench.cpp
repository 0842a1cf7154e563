// How soon Identify Displays shows, on a virtual three-monitor desktop with a
// window manager, a tray host and a compositor, from the identify hot key
// (from starting xdotool for the I key, with the modifiers already held):
//   xdotool how long the xdotool run that presses the key took, for scale,
//   mapped  until the first overlay is mapped,
//   rising  until the first overlay's opacity is above 0 (its fade has begun),
//   first   that first opacity above 0: near 0 when the fade is seen from its
//           start, larger when part of it went by before anything was drawn.
// Each run starts a fresh copy and identifies twice: the first identify after
// the start, then one more after the first has gone.
//
//   vantora_identify_bench [--runs N] [--app PATH]

#include "harness/App.h"
#include "harness/Desktop.h"
#include "harness/Input.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample
{
    double keyMs = 0; // the xdotool run itself, which includes the press
    double mappedMs = 0;
    double risingMs = 0;
    double firstOpacity = 0;
};

std::vector<WindowInfo> overlays(XClient& x)
{
    return x.viewableTopLevels("Vantora Identify");
}

// Presses the hot key and follows the overlays until one's opacity rises.
std::optional<Sample> identify(XClient& x, Input& input)
{
    // The modifiers first: xdotool waits between the keys of a combination.
    input.xdotool({"keydown", "ctrl+alt+super"});
    const auto pressed = Clock::now();
    input.xdotool({"key", "--delay", "0", "i"});
    const double keyMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    input.xdotool({"keyup", "ctrl+alt+super"});
    Sample s;
    bool mapped = false;
    const bool rose = waitUntil(
        [&] {
            for (const WindowInfo& w : overlays(x)) {
                if (!mapped) {
                    mapped = true;
                    s.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
                }
                if (const double o = x.windowOpacity(w.id).value_or(0); o > 0) {
                    s.risingMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
                    s.firstOpacity = o;
                    return true;
                }
            }
            return false;
        },
        // Often enough to see the first frames, seldom enough to leave the
        // server to the program.
        5s, 4ms);
    if (!rose)
        return std::nullopt;
    s.keyMs = keyMs;
    waitUntil([&] { return overlays(x).empty(); }, 5s);
    return s;
}

void report(const char* title, const std::vector<Sample>& samples)
{
    std::vector<double> key, mapped, rising, first;
    for (const Sample& s : samples) {
        key.push_back(s.keyMs);
        mapped.push_back(s.mappedMs);
        rising.push_back(s.risingMs);
        first.push_back(s.firstOpacity);
    }
    std::printf("%s\n", title);
    summarise("xdotool", "ms", key);
    summarise("mapped", "ms", mapped);
    summarise("rising", "ms", rising);
    summarise("first", "  ", first);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string app = VANTORA_E2E_APP;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--app PATH]\n", argv[0]);
            return 2;
        }
    }

    try {
        auto display = VirtualDisplay::startXorg({{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}, {1024, 768, 3200, 0}});
        Desktop desktop(*display, {.compositor = true});
        Input input(*display);
        XClient& x = display->x();
        std::printf("%s on %s, three monitors, openbox, trayer and xcompmgr; %d runs\n", app.c_str(),
                    display->name().c_str(), runs);

        std::vector<Sample> firsts, seconds;
        for (int run = 0; run < runs; ++run) {
            const AppHome home;
            App program(app, home, home.environment(*display), "run" + std::to_string(run));
            // The keys are grabbed at the end of the launch; the badges are up by then.
            std::this_thread::sleep_for(1500ms);
            const auto first = identify(x, input);
            const auto second = first ? identify(x, input) : std::nullopt;
            if (!first || !second) {
                std::cerr << "run " << run << ": no overlay faded in\n" << program.logs();
                return 1;
            }
            std::printf("run %2d  first identify: mapped %6.1f ms, rising %6.1f ms at %.3f;"
                        "  again: mapped %6.1f ms, rising %6.1f ms at %.3f\n",
                        run, first->mappedMs, first->risingMs, first->firstOpacity, second->mappedMs,
                        second->risingMs, second->firstOpacity);
            firsts.push_back(*first);
            seconds.push_back(*second);
        }
        report("first identify after the start", firsts);
        report("identify again", seconds);
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
