#include "platform/wayland/WaylandPlatform.h"

#include "base/Log.h"
#include "platform/LogindWakeWatcher.h"
#include "platform/NoGlobalKeys.h"
#include "platform/NoPointer.h"
#include "platform/QtHttpClient.h"
#include "platform/wayland/HyprlandAnswer.h"
#include "platform/wayland/HyprlandPointer.h"
#include "platform/wayland/KGlobalAccelKeys.h"
#include "platform/wayland/KWinFreeAreas.h"
#include "platform/wayland/KWinMenuPlacer.h"
#include "platform/wayland/KWinPointer.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/SwayFreeAreas.h"
#include "platform/wayland/SwayKeys.h"
#include "platform/wayland/SwayWindows.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreens.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <atomic>

namespace vantora {

namespace {

// The toolkit's own connection usually notices first that the compositor is
// gone, and then ends the process at once after a warning of its own; the
// log gets the program's line before that happens. Process-wide by nature,
// as the toolkit's message handler is.
QtMessageHandler toolkitHandler = nullptr;
std::atomic<bool> goneLogged{false};

void logCompositorGone(const QString& reason)
{
    if (!goneLogged.exchange(true))
        Log::write(QStringLiteral("the Wayland compositor went away (%1); quitting.").arg(reason));
}

void watchToolkitMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The program's line stands for the toolkit's.
    if (message.startsWith(QLatin1String("The Wayland connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))) {
        logCompositorGone(QStringLiteral("the toolkit's connection broke"));
        return;
    }
    // The toolkit's tray code asks its Wayland plugin for a signal only its
    // X11 one has, at every start; nothing is missing for it.
    if (message.contains(QLatin1String("systemTrayWindowChanged")))
        return;
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

// How the desktop's helpers know the menu's window.
const QString menuTitle = QStringLiteral("Vantora Menu");

bool onSessionBus(const QString& service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

// Where the desktop says where its panels stand.
std::unique_ptr<FreeAreaSource> freeAreaSource()
{
    if (const QString sway = SwayIpc::socketFromEnvironment(); !sway.isEmpty())
        return std::make_unique<SwayFreeAreas>(sway);
    if (onSessionBus(QStringLiteral("org.kde.KWin")))
        return std::make_unique<KWinFreeAreas>(QDBusConnection::sessionBus());
    return nullptr;
}

} // namespace

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection))
    , screens_(std::make_unique<WaylandScreens>(*connection_, freeAreaSource()))
{
    QObject::connect(connection_.get(), &WaylandConnection::lost, connection_.get(), [](const QString& reason) {
        logCompositorGone(reason);
        QCoreApplication::exit(1);
    });
    if (!toolkitHandler)
        toolkitHandler = qInstallMessageHandler(watchToolkitMessages);
    // sway's pointer positions during a press count from where a surface
    // was at the press.
    connection_->setHoldsPressOrigin(!qEnvironmentVariableIsEmpty("SWAYSOCK"));
    placeWindows();
    globalKeys_ = makeGlobalKeys();
    pointer_ = makePointer();
    http_ = std::make_unique<QtHttpClient>();
    wake_ = std::make_unique<LogindWakeWatcher>();
}

WaylandPlatform::~WaylandPlatform() = default;

// The compositor places the toolkit's windows; where it can be asked, the
// menu goes to the pointer (and on sway, every window of ours floats).
void WaylandPlatform::placeWindows()
{
    if (const QString sway = SwayIpc::socketFromEnvironment(); !sway.isEmpty())
        swayWindows_ = std::make_unique<SwayWindows>(sway, QCoreApplication::applicationPid(), menuTitle);
    else if (onSessionBus(QStringLiteral("org.kde.KWin")))
        kwinMenus_ = std::make_unique<KWinMenuPlacer>(QDBusConnection::sessionBus(), menuTitle);
}

void WaylandPlatform::popUpMenu(QMenu& menu)
{
    menu.setWindowTitle(menuTitle);
    // The menu takes the size of what it holds now; then that size is fixed,
    // which tiling desktops (sway) take for a window to float at its own
    // size, not to be laid out as a tile.
    menu.setMinimumSize(0, 0);
    menu.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    menu.popup(QCursor::pos());
    menu.setFixedSize(menu.size());
}

// Each desktop's own service for global keys; elsewhere the menu and the
// command line.
std::unique_ptr<GlobalKeys> WaylandPlatform::makeGlobalKeys() const
{
    if (const QString sway = qEnvironmentVariable("SWAYSOCK"); !sway.isEmpty())
        return std::make_unique<SwayKeys>(sway, QCoreApplication::applicationPid());
    if (onSessionBus(QStringLiteral("org.kde.kglobalaccel"))) {
        // Named for System Settings → Shortcuts, where the user can change
        // them.
        const auto chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        return std::make_unique<KGlobalAccelKeys>(
            QDBusConnection::sessionBus(),
            std::vector<KGlobalAccelKeys::Action>{
                {QKeyCombination(chord, Qt::Key_I), QStringLiteral("identify"),
                 QCoreApplication::translate("WaylandPlatform", "Identify Displays")},
                {QKeyCombination(chord, Qt::Key_Q), QStringLiteral("quit"),
                 QCoreApplication::translate("WaylandPlatform", "Quit Vantora")},
            });
    }
    return std::make_unique<NoGlobalKeys>();
}

// Where the desktop tells the pointer's place; most wlroots compositors do
// not.
std::unique_ptr<PointerSource> WaylandPlatform::makePointer() const
{
    const auto toGlobal = [screens = screens_.get()](QPointF p) { return screens->fromCompositor(p); };
    if (onSessionBus(QStringLiteral("org.kde.KWin")))
        return std::make_unique<KWinPointer>(QDBusConnection::sessionBus(), toGlobal);
    if (const QString hyprland = HyprlandAnswer::socketFromEnvironment(); !hyprland.isEmpty())
        return std::make_unique<HyprlandPointer>(hyprland, toGlobal);
    return std::make_unique<NoPointer>();
}

ScreenList& WaylandPlatform::screens()
{
    return *screens_;
}

GlobalKeys& WaylandPlatform::globalKeys()
{
    return *globalKeys_;
}

PointerSource& WaylandPlatform::pointer()
{
    return *pointer_;
}

HttpClient& WaylandPlatform::http()
{
    return *http_;
}

WakeWatcher& WaylandPlatform::wake()
{
    return *wake_;
}

} // namespace vantora
