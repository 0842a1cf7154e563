#include "app/AppDelegate.h"
#include "base/BuildSettings.h"
#include "app/CommandLine.h"
#include "app/PlatformFactory.h"
#include "app/RemoteControl.h"
#include "app/Translations.h"
#include "base/Log.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/PlatformSetup.h"
#include "platform/SingleInstance.h"
#if VANTORA_TEST_HOOKS
#include "app/TestHook.h"
#endif

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <optional>
#include <vector>

using namespace vantora;

namespace {

using CommandLine::Action;

std::optional<QString> busMethod(Action action)
{
    switch (action) {
    case Action::identify:
        return QStringLiteral("Identify");
    case Action::toggleBadges:
        return QStringLiteral("ToggleBadges");
    case Action::showMenu:
        return QStringLiteral("ShowMenu");
    case Action::quit:
        return QStringLiteral("Quit");
    default:
        return std::nullopt;
    }
}

// Another copy runs in this session: hand it the action, or just say so.
int handOver(Action action, QDBusConnection& bus)
{
    const std::optional<QString> method = busMethod(action);
    if (!method) {
        Log::write(QStringLiteral("already running; not starting a second copy."));
        return EXIT_SUCCESS;
    }
    return RemoteControl::call(bus, *method) ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Another copy runs on the same settings where the session bus cannot reach
// it: on another display, in another session, or without a bus.
int runsElsewhere(Action action, const QString& settingsFolder)
{
    const QString where = QStringLiteral("already running for the settings in %1, on another display or in another "
                                         "session")
                              .arg(settingsFolder);
    if (!busMethod(action)) {
        Log::write(where + QStringLiteral("; not starting a second copy."));
        return EXIT_SUCCESS;
    }
    Log::write(where + QStringLiteral(", where it cannot be asked to do anything from here."));
    return EXIT_FAILURE;
}

// A copy running in this session takes the action over the session bus,
// before anything opens a display: quick, and possible where there is no
// display at all. Nothing when no copy holds the name; the start goes on.
std::optional<int> handOverBeforeDisplay(char* program, Action action)
{
    int argc = 1;
    const QCoreApplication probe(argc, &program);
    // A connection of its own: the shared one would belong to this
    // application object, and calls to the interface a copy starting from
    // here puts on it would never be delivered.
    const QString name = QStringLiteral("vantora-hand-over");
    std::optional<int> handedOver;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (RemoteControl::isClaimed(bus))
            handedOver = handOver(action, bus);
    }
    QDBusConnection::disconnectFromBus(name);
    return handedOver;
}

// Help, the version and refusals are for the terminal, in the user's
// language; the toolkit proper is not started for them.
int answerOnTerminal(char* program, const QStringList& arguments)
{
    int argc = 1;
    QCoreApplication terminal(argc, &program);
    const Translations translations;
    const auto parsed = CommandLine::parse(arguments);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", qPrintable(parsed.error()));
        return 2;
    }
    std::fputs(qPrintable(*parsed == Action::help ? CommandLine::help() : CommandLine::version()), stdout);
    return EXIT_SUCCESS;
}

// Environment settings for Qt, in force only while it starts: programs
// started from here (a browser for a link) must not inherit them.
class QtStartSettings
{
public:
    void setUnlessGiven(const char* name, const QByteArray& value)
    {
        if (!qEnvironmentVariableIsEmpty(name))
            return;
        qputenv(name, value);
        set_.push_back(name);
    }

    void takeBack()
    {
        for (const char* name : set_)
            qunsetenv(name);
        set_.clear();
    }

private:
    std::vector<const char*> set_;
};

} // namespace

int main(int argc, char* argv[])
{
    // The pictures of the identify cards are megabytes each and live for two
    // seconds. Past the first freed one, the allocator would take such blocks
    // from its heap and keep them after: the program would grow with every
    // identify. A fixed threshold keeps them mapped apart and given back.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto parsed = CommandLine::parse(arguments);
    if (!parsed || *parsed == Action::help || *parsed == Action::version)
        return answerOnTerminal(argv[0], arguments);
    const Action action = *parsed;
    if (const std::optional<int> handedOver = handOverBeforeDisplay(argv[0], action))
        return *handedOver;

    const std::unique_ptr<PlatformSetup> setup = PlatformFactory::forThisSession();
    QtStartSettings qtSettings;
    for (const auto& [name, value] : setup->toolkitEnvironment())
        qtSettings.setUnlessGiven(name, value);
    for (const auto& [name, value] : setup->lastingToolkitEnvironment()) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }
    if (const auto problem = setup->problem()) {
        Log::write(*problem);
        return EXIT_FAILURE;
    }

    // Qt's own options are not the program's: settings live in the defaults
    // store, and nothing on the command line changes them.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    qtSettings.takeBack();
    const Translations translations;
    translations.log();
    QApplication::setApplicationName(QStringLiteral("vantora"));
    QApplication::setOrganizationName(QStringLiteral("Halcott"));
    QApplication::setDesktopFileName(QStringLiteral("app.halcott.Vantora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The bus name marks the one running copy of the session, which can
    // take an action over; the lock on the settings folder keeps one copy per
    // user's settings whatever the display or session, since two would report
    // the same days and overwrite each other's counts.
    std::optional<QDBusConnection> bus = QDBusConnection::sessionBus();
    switch (RemoteControl::claim(*bus)) {
    case RemoteControl::Claim::taken:
        return handOver(action, *bus);
    case RemoteControl::Claim::noBus:
        bus.reset();
        break;
    case RemoteControl::Claim::owned:
        break;
    }
    const SingleInstance lock(QFileInfo(Defaults::standardFilePath()).absolutePath());
    if (!lock.isFirst()) {
        if (bus)
            bus->unregisterService(QString::fromLatin1(RemoteControl::serviceName));
        return runsElsewhere(action, lock.folder());
    }
    if (action == Action::quit) {
        Log::write(QStringLiteral("not running; nothing to quit."));
        return EXIT_SUCCESS;
    }

    Defaults defaults(Defaults::standardFilePath());
    const std::unique_ptr<Platform> platform = setup->start();
    if (!platform)
        return EXIT_FAILURE;
    AppDelegate delegate(*platform, defaults);
    delegate.setLaunchNotice(setup->sessionNotice());
    delegate.applicationDidFinishLaunching();

    RemoteControl remote(delegate);
    if (bus && !remote.exportOn(*bus))
        Log::write(QStringLiteral("could not offer the session-bus interface: %1").arg(bus->lastError().message()));
#if VANTORA_TEST_HOOKS
    TestHook hook(delegate);
    hook.listenFromEnvironment();
#endif

    // A fresh start shows the badges, which is what toggling them from "not
    // running" means; the other actions are carried out once the loop runs.
    if (action == Action::identify)
        QTimer::singleShot(0, &delegate, &AppDelegate::identify);
    else if (action == Action::showMenu)
        QTimer::singleShot(0, &delegate, &AppDelegate::popUpMenu);

    const int status = QApplication::exec();
    if (bus)
        bus->unregisterService(QString::fromLatin1(RemoteControl::serviceName));
    return status;
}
