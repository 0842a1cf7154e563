// What the GNOME Shell extension costs the shell, on a headless GNOME Shell
// drawing on the CPU (llvmpipe) with three virtual monitors at 60 Hz, the
// session of the GNOME end-to-end tests:
//
//   moving   a pointer of mutter's remote desktop interface, which works
//            with the extension off too, swept across the three monitors
//            and back, 60 moves a second, for --seconds: the shell's CPU time
//            with the program running and its badges shown; the same sweep
//            once the program has quit (the extension then shows nothing and
//            follows no pointer); and with the extension switched off
//            (gnome-extensions disable). The program's CPU time beside it
//   frames   every frame of every view during the first two sweeps (the
//            frame log of the extension's test interface). The shell draws
//            the cursor itself here, so the view holding the pointer makes a
//            frame for each move: a frame that comes a vblank or more after
//            the one that should have shown a move counts as dropped, once
//            per vblank missed. Frames whose making (before-update to
//            after-update) took longer than 1.5 intervals are counted on
//            every view
//   at rest  2 s after each sweep, for --rest: the program's wake-ups
//            (voluntary context switches of each of its threads, one at
//            least for a thread that ended), whether the extension still
//            polls the pointer (State's polling), and the shell's CPU time
//
// CPU time is utime + stime from /proc/<pid>/stat (threads that ended
// included; in clock ticks, 10 ms here). Each round is a session of its own;
// rounds alternate whether the program runs first or second.
//
//   vantora_gnome_shell_cost_bench [--seconds N] [--rest N] [--rounds N] [--keep DIR] [--app PATH]

#include "GnomeSession.h"
#include "Summary.h"

#include "harness/App.h"
#include "harness/Wait.h"

#include "BusConnection.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vantora::e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char extensionUuid[] = "vantora@halcott.app";
constexpr double movesPerSecond = 60;

// utime + stime of the whole process, threads that ended included.
double cpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces; the fields after it do not.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> field;
    for (std::string f; fields >> f;)
        field.push_back(f);
    // Field 3 (state) is field[0]; utime and stime are fields 14 and 15.
    if (field.size() < 13)
        return 0;
    const double ticks = std::atof(field[11].c_str()) + std::atof(field[12].c_str());
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// A pointer of mutter's remote desktop interface: relative moves only
// without a screen cast, which is enough for a sweep from a known corner.
class RemoteDesktopPointer
{
public:
    explicit RemoteDesktopPointer(const std::string& busAddress)
        : bus_(busAddress)
    {
        const QDBusMessage created =
            call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession", {});
        session_ = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
        call(session_, sessionInterface, "Start", {});
    }

    ~RemoteDesktopPointer()
    {
        try {
            call(session_, sessionInterface, "Stop", {});
        } catch (const std::exception&) {
            // The shell went first.
        }
    }

    // Sent without waiting for the answer, so that a busy shell does not
    // hold the sweep back; the bus keeps their order.
    void moveBy(double dx, double dy)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(service), session_, QString::fromLatin1(sessionInterface),
            QStringLiteral("NotifyPointerMotionRelative"));
        message.setArguments({dx, dy});
        if (!bus_->send(message))
            throw std::runtime_error("cannot send a move to mutter's remote desktop");
    }

    // Waits until the shell has taken every move sent so far.
    void sync() { call(session_, sessionInterface, "NotifyPointerMotionRelative", {0.0, 0.0}); }

private:
    static constexpr char service[] = "org.gnome.Mutter.RemoteDesktop";
    static constexpr char sessionInterface[] = "org.gnome.Mutter.RemoteDesktop.Session";

    QDBusMessage call(const QString& path, const char* interface, const char* method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service), path,
                                                              QString::fromLatin1(interface), QString::fromLatin1(method));
        message.setArguments(args);
        const QDBusMessage reply = bus_->call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error(std::string("mutter's remote desktop refused ") + method + ": "
                                     + reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString());
        return reply;
    }

    BusConnection bus_;
    QString session_;
};

// Voluntary context switches by thread, with the threads' names.
struct Thread
{
    std::string name;
    long long switches = 0;
};

std::map<std::string, Thread> threadSwitches(pid_t pid)
{
    std::map<std::string, Thread> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        Thread thread;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, thread.name);
        std::ifstream status(task.path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(key, 0) == 0)
                thread.switches = std::atoll(line.c_str() + key.size());
        }
        threads[task.path().filename().string()] = thread;
    }
    return threads;
}

// Wake-ups between two snapshots: those of the threads that lived through
// it, all of a thread that began, and at least one for a thread that ended
// (its last ones are lost with it). Which threads came and went, in notes.
long long wakeupsBetween(const std::map<std::string, Thread>& before, const std::map<std::string, Thread>& after,
                         std::string& notes)
{
    long long total = 0;
    for (const auto& [tid, thread] : after) {
        const auto it = before.find(tid);
        total += thread.switches - (it == before.end() ? 0 : it->second.switches);
        if (it == before.end())
            notes += " +" + thread.name;
    }
    for (const auto& [tid, thread] : before) {
        if (!after.contains(tid)) {
            total += 1;
            notes += " -" + thread.name;
        }
    }
    return total;
}

struct Point
{
    double x;
    double y;
};

struct View
{
    double x, y, width, height;
    double intervalUs;
    bool holds(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct Frame
{
    int view;
    double start, end; // us, monotonic
    bool painted;
    double pointerX, pointerY;
};

struct FrameFigures
{
    long moves = 0;
    long pointerViewFrames = 0; // frames of the view holding the pointer
    long dropped = 0; // vblanks missed while a move waited
    long lateMoves = 0; // moves shown a vblank or more late
    long slowFrames = 0; // made in more than 1.5 intervals, any view
    long frames = 0;
    std::vector<double> framesPerSecondByView;
    std::vector<double> makingMs; // every frame's making
};

// A move as sent: when (us, the monotonic clock the shell's log uses too)
// and where the pointer goes.
struct Move
{
    double at;
    double x;
    double y;
};

// Reads the frame log against the moves that were made.
FrameFigures analyse(const nlohmann::json& log, const std::vector<Move>& sent, double seconds)
{
    std::vector<View> views;
    for (const auto& v : log["views"]) {
        const double rate = v["refreshRate"].get<double>() > 0 ? v["refreshRate"].get<double>() : 60;
        views.push_back({v["x"].get<double>(), v["y"].get<double>(), v["width"].get<double>(),
                         v["height"].get<double>(), 1e6 / rate});
    }
    std::vector<std::vector<Frame>> byView(views.size());
    FrameFigures figures;
    for (const auto& f : log["frames"]) {
        const Frame frame{f[0].get<int>(),         f[1].get<double>(), f[2].get<double>(),
                          f[3].get<int>() != 0,    f[4].get<double>(), f[5].get<double>()};
        byView.at(std::size_t(frame.view)).push_back(frame);
        const double making = frame.end - frame.start;
        figures.makingMs.push_back(making / 1000);
        if (making > 1.5 * views[std::size_t(frame.view)].intervalUs)
            ++figures.slowFrames;
        ++figures.frames;
    }
    for (const auto& frames : byView)
        figures.framesPerSecondByView.push_back(double(frames.size()) / seconds);

    // Each move's time and the view it lands on.
    struct Landed
    {
        double at;
        int view;
    };
    std::vector<Landed> moves;
    for (const Move& m : sent) {
        int view = -1;
        for (std::size_t v = 0; v < views.size(); ++v) {
            if (views[v].holds(m.x, m.y))
                view = int(v);
        }
        moves.push_back({m.at, view});
    }
    figures.moves = long(moves.size());

    // A move reaches the shell through the bus and its input thread: a
    // frame that starts within this of it may not have it yet.
    constexpr double taken = 2000;
    for (std::size_t v = 0; v < views.size(); ++v) {
        const auto& frames = byView[v];
        const double interval = views[v].intervalUs;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (views[v].holds(frames[i].pointerX, frames[i].pointerY))
                ++figures.pointerViewFrames;
        }
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const Frame& before = frames[i - 1];
            const Frame& after = frames[i];
            // Only while the pointer stays on this view: its first frame
            // after arriving has no frame of the motion before it.
            if (!views[v].holds(before.pointerX, before.pointerY) || !views[v].holds(after.pointerX, after.pointerY))
                continue;
            // The first move the frame before could not show; the vblank
            // after it is when a frame should have shown it.
            const Landed* pending = nullptr;
            long waiting = 0;
            for (const Landed& m : moves) {
                if (m.view == int(v) && m.at + taken > before.start && m.at + taken <= after.start) {
                    if (!pending)
                        pending = &m;
                    ++waiting;
                }
            }
            if (!pending)
                continue;
            const double due = before.start + std::ceil((pending->at + taken - before.start) / interval) * interval;
            const long missed = std::lround((after.start - due) / interval);
            if (missed > 0) {
                figures.dropped += missed;
                figures.lateMoves += waiting;
            }
        }
    }
    return figures;
}

struct Sweep
{
    double seconds = 0;
    double shellMs = 0;
    double programMs = 0;
    long sentLate = 0; // moves the benchmark sent over half an interval late
    std::optional<FrameFigures> frames;
    double percent() const { return shellMs / (seconds * 10); }
};

struct Rest
{
    double seconds = 0;
    double shellMs = 0;
    long long programWakeups = -1;
    bool polled = false;
};

double monotonicUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

class Bench
{
public:
    Bench(double seconds, double restSeconds, std::string app, std::optional<std::filesystem::path> keep)
        : seconds_(seconds)
        , restSeconds_(restSeconds)
        , app_(std::move(app))
        , keep_(std::move(keep))
    {
    }

    struct Round
    {
        Sweep shown, quit, off;
        Rest restShown, restQuit, restOff;
    };

    Round run(int number)
    {
        std::string whyNot;
        session_ = GnomeSession::start(whyNot);
        if (!session_)
            throw std::runtime_error("GNOME Shell did not start: " + whyNot);
        const std::string problem = session_->waitForExtension();
        if (!problem.empty())
            throw std::runtime_error(problem);
        shell_ = session_->shellPid();
        pointer_.emplace(session_->busAddress());

        Round round;
        // Every other round sweeps without the program first.
        if (number % 2 == 1) {
            launch();
            round.shown = sweep("badges shown", number);
            round.restShown = rest("badges shown");
            quit();
            round.quit = sweep("program quit", number);
            round.restQuit = rest("program quit");
        } else {
            round.quit = sweep("program quit", number);
            round.restQuit = rest("program quit");
            launch();
            round.shown = sweep("badges shown", number);
            round.restShown = rest("badges shown");
            quit();
        }
        switchOff();
        round.off = sweep("extension off", number);
        round.restOff = rest("extension off");

        for (const auto& fault : shellLogFaults(session_->log()))
            std::fprintf(stderr, "the shell's log:\n%s", fault.c_str());
        pointer_.reset();
        session_.reset();
        return round;
    }

private:
    ShellTestClient& shell() { return session_->shell(); }
    bool extensionOn() { return session_->hasOwner(ShellTestClient::busName); }

    nlohmann::json badges() { return shell().state()["badges"]; }

    void launch()
    {
        home_.emplace();
        program_.emplace(app_, *home_, session_->appEnvironment(*home_), "vantora", std::vector<std::string>{},
                         session_->user());
        const bool shown = waitUntil(
            [&] {
                const auto list = badges();
                return list.size() == 3 && std::all_of(list.begin(), list.end(), [](const nlohmann::json& b) {
                           return b["visible"].get<bool>() && b["opacity"].get<double>() == 1;
                       });
            },
            60s, 100ms);
        if (!shown)
            throw std::runtime_error("the program's three badges did not show:\n" + program_->logs() + "\n"
                                     + shell().state().dump(1));
        settle();
    }

    void quit()
    {
        program_.reset();
        home_.reset();
        if (!waitUntil([&] { return badges().empty() && !shell().state()["program"].get<bool>(); }, 10s, 100ms))
            throw std::runtime_error("the badges stay after the program quit:\n" + shell().state().dump(1));
        settle();
    }

    void switchOff()
    {
        const auto log = session_->logDir() / "gnome-extensions.log";
        const ExitStatus off = Process::run(
            "gnome-extensions",
            {.args = {"disable", extensionUuid}, .env = session_->environment(), .stdoutPath = log});
        if (!off.exitedWith(0))
            throw std::runtime_error("gnome-extensions disable: " + off.describe() + " " + readFile(log));
        const bool switchedOff = waitUntil(
            [&] {
                const auto info = session_->extensionInfo();
                return info && info->state == 2 && !extensionOn();
            },
            10s, 100ms);
        if (!switchedOff)
            throw std::runtime_error("the extension did not switch off");
        std::this_thread::sleep_for(2s);
    }

    // Fades, first paints and the pointer watch's idle second are over.
    void settle()
    {
        if (extensionOn() && !shell().quiet(300ms, 20s))
            std::printf("   (the stage kept painting before the measurement)\n");
        std::this_thread::sleep_for(2s);
    }

    // Across all three monitors and back, twice, at a height every one
    // spans: the places, from the layout's left edge.
    std::vector<Point> path() const
    {
        const auto monitors = session_->monitors();
        double left = monitors.front().x, right = left, top = -1e9, bottom = 1e9;
        for (const auto& m : monitors) {
            left = std::min<double>(left, m.x);
            right = std::max<double>(right, m.x + m.width);
            top = std::max<double>(top, m.y);
            bottom = std::min<double>(bottom, m.y + m.height);
        }
        const double y = std::round((top + bottom) / 2);
        const int moves = std::max(4, int(seconds_ * movesPerSecond));
        const int perPass = std::max(2, moves / 4);
        std::vector<Point> points;
        for (int i = 0; i < moves; ++i) {
            const int pass = i / perPass;
            double t = double(i % perPass) / (perPass - 1);
            if (pass % 2 == 1)
                t = 1 - t;
            points.push_back({std::round(left + 2 + t * (right - left - 4)), y});
        }
        return points;
    }

    // What to send for a horizontal move: in the physical layout mutter
    // multiplies relative motion by the scale of the monitor it crosses,
    // so each stretch of the way counts divided by its monitor's scale.
    double relative(double from, double to) const
    {
        if (session_->layout() != GnomeSession::Layout::Physical)
            return to - from;
        const double lo = std::min(from, to);
        const double hi = std::max(from, to);
        double units = 0;
        for (const auto& m : session_->monitors()) {
            const double a = std::max<double>(lo, m.x);
            const double b = std::min<double>(hi, m.x + m.width);
            if (b > a)
                units += (b - a) / m.scale;
        }
        return to >= from ? units : -units;
    }

    Sweep sweep(const char* what, int number)
    {
        const auto targets = path();
        // Into the layout's top-left corner, where the shell stops it, and
        // from there to the start.
        for (int i = 0; i < 2; ++i) {
            pointer_->moveBy(0, -100000);
            pointer_->moveBy(-100000, 0);
        }
        pointer_->moveBy(relative(0, targets.front().x), targets.front().y);
        pointer_->sync();
        Point at = targets.front();
        const bool on = extensionOn();
        if (on) {
            const auto p = shell().state()["pointer"];
            if (std::abs(p["x"].get<double>() - at.x) > 1 || std::abs(p["y"].get<double>() - at.y) > 1)
                throw std::runtime_error("the remote desktop's pointer is not where the sweep starts: " + p.dump());
        }
        settle();
        const pid_t program = program_ ? program_->pid() : -1;
        Sweep s;
        if (on)
            shell().startFrameLog();
        std::vector<Move> moves;
        const double shellBefore = cpuMs(shell_);
        const double programBefore = program > 0 ? cpuMs(program) : 0;
        const auto start = Clock::now();
        const auto interval = std::chrono::duration<double>(1 / movesPerSecond);
        for (std::size_t i = 1; i < targets.size(); ++i) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(interval * double(i));
            std::this_thread::sleep_until(due);
            if (Clock::now() - due > interval / 2)
                ++s.sentLate;
            moves.push_back({monotonicUs(), targets[i].x, targets[i].y});
            pointer_->moveBy(relative(at.x, targets[i].x), targets[i].y - at.y);
            at = targets[i];
        }
        pointer_->sync();
        s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        s.shellMs = cpuMs(shell_) - shellBefore;
        s.programMs = program > 0 ? cpuMs(program) - programBefore : 0;
        std::printf("   moving, %s: %zu moves in %.1f s (%ld sent late); shell %.0f ms (%.2f %% of a core)", what,
                    moves.size(), s.seconds, s.sentLate, s.shellMs, s.percent());
        if (program > 0)
            std::printf(", vantora %.0f ms", s.programMs);
        std::printf("\n");
        if (!on)
            return s;

        // Mutter's float steps across monitors of two scales may leave it a
        // few pixels off; a sweep cut short by an edge would be far off.
        const auto p = shell().state()["pointer"];
        if (std::abs(p["x"].get<double>() - at.x) > 16 || std::abs(p["y"].get<double>() - at.y) > 1)
            throw std::runtime_error("the sweep did not end where it should: " + p.dump());
        const nlohmann::json log = shell().takeFrameLog();
        if (keep_) {
            std::filesystem::create_directories(*keep_);
            nlohmann::json sentJson = nlohmann::json::array();
            for (const Move& m : moves)
                sentJson.push_back({m.at, m.x, m.y});
            std::ofstream(*keep_ / ("frames-round" + std::to_string(number) + "-" + (program > 0 ? "shown" : "quit")
                                    + ".json"))
                << nlohmann::json{{"log", log}, {"moves", sentJson}}.dump();
        }
        s.frames = analyse(log, moves, s.seconds);
        const auto& f = *s.frames;
        std::printf("   frames, %s: %ld on the pointer's view for %ld moves, %ld dropped (%ld moves late), "
                    "%ld of %ld made in over 1.5 intervals; a second by view:",
                    what, f.pointerViewFrames, f.moves, f.dropped, f.lateMoves, f.slowFrames, f.frames);
        for (const double fps : f.framesPerSecondByView)
            std::printf(" %.1f", fps);
        std::printf("\n");
        if (!f.makingMs.empty())
            summarise("making", "ms", f.makingMs);
        return s;
    }

    Rest rest(const char* what)
    {
        // After the motion the pointer watch stops within a second.
        std::this_thread::sleep_for(2s);
        Rest r;
        const bool on = extensionOn();
        if (on)
            r.polled = shell().state()["polling"].get<bool>();
        // Nothing asks the shell anything from here to the end.
        const double shellBefore = cpuMs(shell_);
        const auto threadsBefore = program_ ? threadSwitches(program_->pid()) : std::map<std::string, Thread>{};
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(restSeconds_));
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        r.shellMs = cpuMs(shell_) - shellBefore;
        std::string threadNotes;
        if (program_)
            r.programWakeups = wakeupsBetween(threadsBefore, threadSwitches(program_->pid()), threadNotes);
        if (on)
            r.polled = r.polled || shell().state()["polling"].get<bool>();
        std::printf("   at rest, %s: shell %.0f ms in %.1f s", what, r.shellMs, r.seconds);
        if (program_)
            std::printf(", vantora %lld wake-ups", r.programWakeups);
        if (!threadNotes.empty())
            std::printf(" (threads that came and went:%s)", threadNotes.c_str());
        if (on)
            std::printf(", the extension %s the pointer", r.polled ? "POLLS" : "does not poll");
        std::printf("\n");
        return r;
    }

    double seconds_;
    double restSeconds_;
    std::string app_;
    std::optional<std::filesystem::path> keep_;
    std::unique_ptr<GnomeSession> session_;
    pid_t shell_ = -1;
    std::optional<RemoteDesktopPointer> pointer_;
    std::optional<AppHome> home_;
    std::optional<App> program_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = 20;
    double restSeconds = 10;
    int rounds = 1;
    std::optional<std::filesystem::path> keep;
    std::string app = VANTORA_E2E_APP;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(2.0, std::atof(argv[++i]));
        else if (arg == "--rest" && i + 1 < argc)
            restSeconds = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (arg == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::cerr << "usage: " << argv[0]
                      << " [--seconds N] [--rest N] [--rounds N] [--keep DIR] [--app PATH]\n";
            return 2;
        }
    }

    std::vector<Bench::Round> results;
    try {
        Bench bench(seconds, restSeconds, app, keep);
        for (int number = 1; number <= rounds; ++number) {
            std::printf("round %d of %d\n", number, rounds);
            results.push_back(bench.run(number));
        }
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        return 1;
    }

    // The median over the rounds of one figure.
    const auto over = [&](auto figure) {
        std::vector<double> values;
        for (const auto& r : results)
            values.push_back(double(figure(r)));
        return median(values);
    };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    const double extraOff = over([](const auto& r) { return r.shown.percent() - r.off.percent(); });
    const double extraQuit = over([](const auto& r) { return r.shown.percent() - r.quit.percent(); });
    std::printf("\nsummary (%d round%s, %.0f s of motion at 60 moves a second, %.0f s at rest; medians)\n", rounds,
                rounds == 1 ? "" : "s", seconds, restSeconds);
    std::printf("  moving:   GNOME Shell, badges shown            %6.2f %% of a core\n",
                over([](const auto& r) { return r.shown.percent(); }));
    std::printf("  moving:   GNOME Shell, program quit            %6.2f %% of a core\n",
                over([](const auto& r) { return r.quit.percent(); }));
    std::printf("  moving:   GNOME Shell, extension off           %6.2f %% of a core\n",
                over([](const auto& r) { return r.off.percent(); }));
    std::printf("  moving:   extra, shown against off             %+6.2f %% of a core  (target under 5 %%: %s)\n",
                extraOff, verdict(extraOff < 5));
    std::printf("  moving:   extra, shown against program quit    %+6.2f %% of a core\n", extraQuit);
    std::printf("  moving:   vantora itself                       %6.0f ms\n",
                over([](const auto& r) { return r.shown.programMs; }));
    const double dropped = over([](const auto& r) { return r.shown.frames->dropped; });
    std::printf("  frames:   dropped, badges shown                %6.0f     (target 0: %s)\n", dropped,
                verdict(dropped == 0));
    std::printf("  frames:   dropped, program quit                %6.0f     (the shell's own)\n",
                over([](const auto& r) { return r.quit.frames->dropped; }));
    std::printf("  frames:   over 1.5 intervals to make, shown    %6.0f     program quit %.0f\n",
                over([](const auto& r) { return r.shown.frames->slowFrames; }),
                over([](const auto& r) { return r.quit.frames->slowFrames; }));
    std::printf("  frames:   making (median), shown               %6.2f ms  program quit %.2f ms\n",
                over([](const auto& r) { return median(r.shown.frames->makingMs); }),
                over([](const auto& r) { return median(r.quit.frames->makingMs); }));
    long long mostWakeups = 0;
    bool polled = false;
    for (const auto& r : results) {
        mostWakeups = std::max(mostWakeups, r.restShown.programWakeups);
        polled = polled || r.restShown.polled || r.restQuit.polled;
    }
    std::printf("  at rest:  vantora wake-ups (most in a round)   %6lld     (target 0: %s)\n", mostWakeups,
                verdict(mostWakeups == 0));
    std::printf("  at rest:  the extension polls the pointer      %6s     (target no: %s)\n", polled ? "yes" : "no",
                verdict(!polled));
    std::printf("  at rest:  GNOME Shell, badges shown            %6.0f ms  program quit %.0f ms, extension off "
                "%.0f ms\n",
                over([](const auto& r) { return r.restShown.shellMs; }),
                over([](const auto& r) { return r.restQuit.shellMs; }),
                over([](const auto& r) { return r.restOff.shellMs; }));
    // Noise: two clock ticks, or how far the shell's own rest moves
    // between rounds, whichever is more.
    const double tick = 1000.0 / double(::sysconf(_SC_CLK_TCK));
    double offLeast = 1e18, offMost = 0;
    for (const auto& r : results) {
        offLeast = std::min(offLeast, r.restOff.shellMs);
        offMost = std::max(offMost, r.restOff.shellMs);
    }
    const double noise = std::max(2 * tick, offMost - offLeast);
    const double restDiff = over([](const auto& r) { return r.restShown.shellMs - r.restOff.shellMs; });
    std::printf("  at rest:  shown against extension off          %+6.0f ms  (target within noise, %.0f ms: %s)\n",
                restDiff, noise, verdict(std::abs(restDiff) <= noise));
    return 0;
}
