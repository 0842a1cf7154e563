#pragma once

#include "platform/PlatformSetup.h"

namespace vantora {

// The native Wayland platform. The toolkit runs on its own Wayland plugin
// for the tray, menus and dialogs.
class WaylandSetup final : public PlatformSetup
{
public:
    // Whether the session's compositor can carry badges and cards: it is
    // reachable and offers a layer shell.
    static bool fits();

    std::vector<std::pair<const char*, QByteArray>> toolkitEnvironment() const override;
    std::optional<QString> problem() const override;
    std::optional<QString> sessionNotice() const override;
    std::unique_ptr<Platform> start() const override;
};

} // namespace vantora
