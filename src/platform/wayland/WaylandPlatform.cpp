#include "platform/wayland/WaylandPlatform.h"

#include "base/Log.h"
#include "platform/LogindWakeWatcher.h"
#include "platform/NoGlobalKeys.h"
#include "platform/NoPointer.h"
#include "platform/QtHttpClient.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandScreens.h"

#include <QCoreApplication>

namespace vantora {

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection))
    , screens_(std::make_unique<WaylandScreens>(*connection_))
{
    QObject::connect(connection_.get(), &WaylandConnection::lost, connection_.get(), [](const QString& reason) {
        Log::write(QStringLiteral("the Wayland compositor went away (%1); quitting.").arg(reason));
        QCoreApplication::exit(1);
    });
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
