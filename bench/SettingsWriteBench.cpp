// What counting an action costs with a large settings file: the program's
// settings file holds consent, today's counts and, under a key the program
// never reads, a list of filler that makes the file the given size.
//   start    reading the file when the store is made
//   count    one counted action on the calling (main) thread: what a menu
//            opening waits for
//   on disk  from the action until the file holds it
// Medians of the given number of runs for each size.
//
//   vantora_settings_write_bench [--runs N] [--sizes MB,MB,...]

#include "platform/Defaults.h"
#include "usage/UsageAction.h"
#include "usage/UsageDay.h"
#include "usage/UsageTracker.h"

#include "Summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace vantora;

namespace {

// A settings file of about megabytes MB with sharing on and one count today.
QByteArray settingsFile(int megabytes)
{
    QByteArray text = R"({"shareUsage": "yes", "usageCounts": {")" + UsageDay::today().toUtf8()
        + R"(": {"menu_open": 1}}, "filler": [)";
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    for (int i = 0; text.size() < target; ++i)
        text += (i ? ",\"" : "\"") + QByteArray::number(i).rightJustified(12, '0') + '"';
    return text + "]}\n";
}

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The counts are written last: keys are kept sorted.
bool holdsCount(const QString& path, qint64 count)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(std::max<qint64>(0, file.size() - 4096))
        && file.read(4096).contains("\"menu_open\": " + QByteArray::number(count));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);

    int runs = 5;
    std::vector<int> sizes{1, 50};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& size : args[++i].split(QLatin1Char(',')))
                sizes.push_back(std::max(1, size.toInt()));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--sizes MB,MB,...]\n", argv[0]);
            return 2;
        }
    }

    const QString path = Defaults::standardFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const int megabytes : sizes) {
        const QByteArray file = settingsFile(megabytes);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        out.close();

        QElapsedTimer timer;
        timer.start();
        Defaults defaults(path);
        const double start = ms(timer);
        UsageTracker tracker(defaults);

        std::vector<double> counts, onDisk;
        for (int run = 0; run < runs; ++run) {
            timer.restart();
            tracker.track(UsageAction::menuOpen);
            counts.push_back(ms(timer));
            // The loop turns as it would in the program, until the file holds the count.
            while (!holdsCount(path, run + 2)) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
            onDisk.push_back(ms(timer));
        }
        std::printf("settings file of %.1f MB, %d counted actions (start: %.1f ms)\n", file.size() / 1048576.0, runs,
                    start);
        summarise("count", "ms", counts);
        summarise("on disk", "ms", onDisk);
    }
    return 0;
}
