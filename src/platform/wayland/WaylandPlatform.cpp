#include "platform/wayland/WaylandPlatform.h"

#include "base/Log.h"
#include "platform/LogindWakeWatcher.h"
#include "platform/NoGlobalKeys.h"
#include "platform/NoPointer.h"
#include "platform/QtHttpClient.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreens.h"

#include <QCoreApplication>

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
    if (message.startsWith(QLatin1String("The Wayland connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error")))
        logCompositorGone(message);
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

} // namespace

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection))
    , screens_(std::make_unique<WaylandScreens>(*connection_))
{
    QObject::connect(connection_.get(), &WaylandConnection::lost, connection_.get(), [](const QString& reason) {
        logCompositorGone(reason);
        QCoreApplication::exit(1);
    });
    if (!toolkitHandler)
        toolkitHandler = qInstallMessageHandler(watchToolkitMessages);
    globalKeys_ = std::make_unique<NoGlobalKeys>();
    pointer_ = std::make_unique<NoPointer>();
    http_ = std::make_unique<QtHttpClient>();
    wake_ = std::make_unique<LogindWakeWatcher>();
}

WaylandPlatform::~WaylandPlatform() = default;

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
