#pragma once

#include "platform/PlatformSetup.h"

#include <memory>

namespace vantora {

class WaylandConnection;

// The native Wayland platform. The toolkit runs on its own Wayland plugin
// for the tray, menus and dialogs.
class WaylandSetup final : public PlatformSetup
{
public:
    // The setup when the session's compositor can carry badges and cards (it
    // is reachable and offers a layer shell), holding the connection that
    // found it out for the platform; nothing otherwise.
    static std::unique_ptr<WaylandSetup> ifFits();
    ~WaylandSetup() override;

    std::vector<std::pair<const char*, QByteArray>> toolkitEnvironment() const override;
    std::vector<std::pair<const char*, QByteArray>> lastingToolkitEnvironment() const override;
    std::optional<QString> problem() const override;
    std::optional<QString> sessionNotice() const override;
    std::unique_ptr<Platform> start() const override;

private:
    explicit WaylandSetup(std::unique_ptr<WaylandConnection> connection);

    // Handed to the platform once, when it starts.
    mutable std::unique_ptr<WaylandConnection> connection_;
};

} // namespace vantora
