// What one frame of a badge and one frame of an identify card cost the
// program, on the platform of the session it runs in (native Wayland where
// the compositor has a layer shell, else X11):
//   badge  the pointer moves a step every 50 ms on another display, so the
//          badge's arrow and bar animate; CPU per repaint of the badge,
//   card   the card's opacity steps every 50 ms (a fade); CPU per step.
// CPU is the process's user and system time over the run, less what the same
// time costs at rest. Each figure is the median of the rounds.
//
//   vantora_surface_frame_bench [--rounds N] [--steps N]

#include "app/PlatformFactory.h"
#include "display/DisplayInfo.h"
#include "display/LabelModel.h"
#include "platform/Defaults.h"
#include "platform/FloatingSurface.h"
#include "platform/Platform.h"
#include "platform/PlatformSetup.h"
#include "platform/ScreenList.h"
#include "presentation/LabelView.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelWindow.h"
#include "presentation/OverlayWindow.h"
#include "presentation/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vantora;

namespace {

constexpr int stepMs = 50;

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the repaints of a window: the toolkit asks it to update once per
// repaint of any of its widgets, whether it has a window of its own or a
// layer surface shows it.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++paints;
        return false;
    }
};

// Runs steps at the step interval; CPU per frame, at-rest time taken off.
template<typename Step, typename Frames>
double perFrame(int steps, Step step, Frames frames)
{
    const double restStart = cpuMs();
    spin(steps * stepMs / 4);
    const double restPerMs = (cpuMs() - restStart) / (steps * stepMs / 4.0);

    const int before = frames();
    const double start = cpuMs();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < steps; ++i) {
        step(i);
        spin(stepMs);
    }
    const double used = cpuMs() - start - restPerMs * double(clock.elapsed());
    const int made = std::max(1, frames() - before);
    return used / made;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    int rounds = 3;
    int steps = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--steps"))
            steps = std::max(1, std::atoi(argv[i + 1]));
    }

    const auto setup = PlatformFactory::forThisSession();
    for (const auto& [name, value] : setup->toolkitEnvironment()) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }
    if (const auto problem = setup->problem()) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }
    QApplication app(argc, argv);
    const auto platform = setup->start();
    if (!platform)
        return 1;
    QTemporaryDir home;
    Defaults defaults(home.filePath(QStringLiteral("defaults.json")));
    Theme theme(defaults);

    const auto& screens = platform->screens().screens();
    if (screens.size() < 2) {
        std::fprintf(stderr, "needs two displays at least\n");
        return 1;
    }
    // The list is valid only until the next change.
    const QRectF first = screens[0]->toToolkit(screens[0]->frame());
    auto info = DisplayInfo::make(screens[0]);
    auto other = DisplayInfo::make(screens[1]);
    if (!info || !other)
        return 1;

    std::vector<double> badge;
    std::vector<double> card;
    for (int round = 0; round < rounds; ++round) {
        FrameClock clock;
        LabelWindow window(*info, false, defaults, theme, clock);
        PaintCounter counter;
        window.installEventFilter(&counter);
        window.orderFront();
        spin(500);
        badge.push_back(perFrame(
            steps,
            [&](int i) {
                // The pointer sweeps along another display.
                const double angle = std::fmod(0.3 * i, 2 * M_PI);
                window.model().update(false, other->name(), 0.2 + 0.6 * std::fabs(std::sin(0.2 * i)), angle);
            },
            [&] { return counter.paints; }));

        OverlayWindow overlay(*info, QColor(0x1f, 0x6f, 0xeb));
        overlay.surface().show();
        spin(500);
        int stepsMade = 0;
        card.push_back(perFrame(
            steps,
            [&](int i) {
                overlay.surface().setOpacity(0.05 + 0.9 * ((i % 20) / 19.0));
                ++stepsMade;
            },
            [&] { return stepsMade; }));
        overlay.surface().hide();
    }

    std::printf("platform %s, card %dx%d, medians of %d rounds of %d steps\n",
                qPrintable(QGuiApplication::platformName()), int(first.width()), int(first.height()), rounds, steps);
    std::printf("badge frame  %.3f ms CPU\n", median(badge));
    std::printf("card frame   %.3f ms CPU\n", median(card));
    return 0;
}
