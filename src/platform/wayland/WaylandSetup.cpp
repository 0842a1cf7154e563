#include "platform/wayland/WaylandSetup.h"

#include "base/Log.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPlatform.h"

namespace vantora {

bool WaylandSetup::fits()
{
    const auto connection = WaylandConnection::open();
    return connection && connection->layerShell() && connection->compositor() && connection->shm();
}

std::vector<std::pair<const char*, QByteArray>> WaylandSetup::toolkitEnvironment() const
{
    return {{"QT_QPA_PLATFORM", "wayland"}};
}

std::optional<QString> WaylandSetup::problem() const
{
    QString error;
    if (!WaylandConnection::open(&error))
        return error;
    return std::nullopt;
}

std::optional<QString> WaylandSetup::sessionNotice() const
{
    return std::nullopt;
}

std::unique_ptr<Platform> WaylandSetup::start() const
{
    QString error;
    auto connection = WaylandConnection::open(&error);
    if (!connection) {
        // The compositor went away between the check and now.
        Log::write(error);
        return nullptr;
    }
    return std::make_unique<WaylandPlatform>(std::move(connection));
}

} // namespace vantora
