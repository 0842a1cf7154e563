#include "platform/wayland/WaylandSetup.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPlatform.h"

namespace vantora {

std::unique_ptr<WaylandSetup> WaylandSetup::ifFits()
{
    auto connection = WaylandConnection::open();
    if (!connection || !connection->layerShell() || !connection->compositor() || !connection->shm())
        return nullptr;
    return std::unique_ptr<WaylandSetup>(new WaylandSetup(std::move(connection)));
}

WaylandSetup::WaylandSetup(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection))
{
}

WaylandSetup::~WaylandSetup() = default;

std::vector<std::pair<const char*, QByteArray>> WaylandSetup::toolkitEnvironment() const
{
    return {{"QT_QPA_PLATFORM", "wayland"}};
}

// The toolkit's Wayland plugin asks its GL stack (Mesa, LLVM: some 50 MB)
// whether it could draw title bars the first time any window of it paints,
// menus included. Where the compositor draws them itself, the toolkit's own
// are never wanted, and nothing of that stack is loaded.
std::vector<std::pair<const char*, QByteArray>> WaylandSetup::lastingToolkitEnvironment() const
{
    if (connection_ && connection_->decoratesWindows())
        return {{"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"}};
    return {};
}

// Connected already: there is nothing left that could stop the start.
std::optional<QString> WaylandSetup::problem() const
{
    return std::nullopt;
}

std::optional<QString> WaylandSetup::sessionNotice() const
{
    return std::nullopt;
}

std::unique_ptr<Platform> WaylandSetup::start() const
{
    if (!connection_)
        return nullptr;
    return std::make_unique<WaylandPlatform>(std::move(connection_));
}

} // namespace vantora
