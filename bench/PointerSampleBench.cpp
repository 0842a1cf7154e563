// What following the pointer costs per sample:
//
//   x11PointerSample      X11PointerQuery::sample(): one QueryPointer round trip
//                         to the X server in DISPLAY, converted to the global
//                         space (left out, with a message, without DISPLAY)
//   tickAtRest            what a pushed sample costs with the pointer where it
//                         was: decide capture, hand the sample to the badge
//                         controller of three badges, which finds it unchanged
//   tickMoving            the same with the pointer on another display at
//                         every sample: every badge model changes and starts
//                         its animations (the paints that follow are not in it)
//   polledTickAtRest      the fallback for window systems that cannot push: a
//                         poll 30 times a second through its own timer and the
//                         event loop, at rest, with the tracker following it:
//                         CPU time of the main thread per poll, the wait in the
//                         loop included (manual time; the process CPU column
//                         counts a whole second of polls per iteration)
//
// Runs on the X server in DISPLAY when there is one, so the badges are real
// windows there, else on the offscreen platform.

#include "display/MouseTracker.h"
#include "platform/Defaults.h"
#include "platform/GlobalSpace.h"
#include "platform/PointerSource.h"
#include "platform/PolledPointer.h"
#include "platform/QtFloatingSurface.h"
#include "platform/Screen.h"
#include "platform/ScreenList.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11PointerQuery.h"
#include "platform/x11/X11Screens.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/Theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

namespace {

using namespace vantora;

class BenchScreen final : public Screen
{
public:
    BenchScreen(QString name, std::uint32_t number, Rect frame)
        : name_(std::move(name))
        , number_(number)
        , frame_(frame)
    {
    }

    QString name() const override { return name_; }
    std::optional<std::uint32_t> displayNumber() const override { return number_; }
    DisplayNumbers numbers() const override { return {}; }
    Rect frame() const override { return frame_; }
    Rect visibleFrame() const override { return frame_; }
    QScreen* qtScreen() const override { return nullptr; }
    QRectF toToolkit(const Rect& global) const override { return GlobalSpace::current().toQt(global); }
    Point fromToolkit(QPointF position) const override { return GlobalSpace::current().fromQt(position); }
    std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const override
    {
        return std::make_unique<QtFloatingSurface>(content, *this, clickThrough);
    }

private:
    QString name_;
    std::uint32_t number_;
    Rect frame_;
};

// The three monitors of the end-to-end suite, in the global space.
class BenchScreens final : public ScreenList
{
public:
    BenchScreens()
        : screens_{std::make_shared<BenchScreen>(QStringLiteral("Left"), 101, Rect{0, 0, 1920, 1080}),
                   std::make_shared<BenchScreen>(QStringLiteral("Middle"), 102, Rect{1920, 56, 1280, 1024}),
                   std::make_shared<BenchScreen>(QStringLiteral("Right"), 103, Rect{3200, 312, 1024, 768})}
    {
    }

    const std::vector<ScreenPtr>& screens() const override { return screens_; }

private:
    std::vector<ScreenPtr> screens_;
};

class BenchPointer final : public PointerSource
{
public:
    PointerSample current() const override { return now; }
    void start() override {}
    void stop() override {}
    PointerSample now{{960, 540}, Qt::NoModifier};
};

// A badge controller showing its three badges.
struct ShownBadges
{
    ShownBadges()
    {
        labeler.show();
        QCoreApplication::processEvents();
    }
    ~ShownBadges() { labeler.hide(); }

    void tick()
    {
        const PointerSample sample = pointer.current();
        labeler.applyMouse(sample.position, MouseTracker::isCapture(sample.modifiers));
    }

    BenchScreens screens;
    BenchPointer pointer;
    Defaults defaults{Defaults::standardFilePath()};
    Theme theme{defaults};
    DisplayLabeler labeler{screens, pointer, defaults, theme};
};

void x11PointerSample(benchmark::State& state)
{
    const auto x11 = X11Connection::ofApplication();
    if (!x11) {
        state.SkipWithError("not on X11");
        return;
    }
    const X11Screens screens(*x11);
    const X11PointerQuery pointer(*x11, screens);
    for (auto _ : state)
        benchmark::DoNotOptimize(pointer.sample());
}

void tickAtRest(benchmark::State& state)
{
    ShownBadges badges;
    badges.tick();
    for (auto _ : state)
        badges.tick();
}

void tickMoving(benchmark::State& state)
{
    ShownBadges badges;
    // Left monitor, then the right one: every badge changes at every tick.
    const Point places[] = {{500, 500}, {3700, 700}};
    long i = 0;
    for (auto _ : state) {
        badges.pointer.now.position = places[i++ & 1];
        badges.tick();
        if ((i & 1023) == 0) {
            // Let the scheduled repaints and animation frames go, untimed,
            // so they do not pile up.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}

// The offscreen platform says at every raise() that it cannot.
QtMessageHandler defaultHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support ")))
        defaultHandler(type, context, message);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void polledTickAtRest(benchmark::State& state)
{
    ShownBadges badges;
    QEventLoop loop;
    constexpr int pollsPerIteration = 30;
    int polls = 0;
    PolledPointer polled([&]() -> std::optional<PointerSample> {
        if (++polls == pollsPerIteration)
            loop.quit();
        return badges.pointer.now;
    });
    MouseTracker tracker(polled);
    tracker.setOnUpdate([&](Point p, bool capture) { badges.labeler.applyMouse(p, capture); });
    tracker.start();
    for (auto _ : state) {
        // A second of polling in one run of the loop, so leaving the loop
        // costs next to nothing per poll.
        polls = 0;
        const double start = threadCpuSeconds();
        loop.exec();
        state.SetIterationTime((threadCpuSeconds() - start) / pollsPerIteration);
    }
    tracker.stop();
    state.SetLabel("per poll");
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir;
    // The badges read and may write the settings file: not the user's.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!x11) {
        std::fprintf(stderr, "DISPLAY is unset: x11PointerSample is left out; the rest runs offscreen\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);

    if (x11)
        benchmark::RegisterBenchmark("x11PointerSample", x11PointerSample);
    benchmark::RegisterBenchmark("tickAtRest", tickAtRest);
    benchmark::RegisterBenchmark("tickMoving", tickMoving);
    benchmark::RegisterBenchmark("polledTickAtRest", polledTickAtRest)->UseManualTime()->Iterations(5);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
