#pragma once

#include "platform/PlatformSetup.h"

namespace vantora {

// The X11 platform, also on XWayland.
class X11Setup final : public PlatformSetup
{
public:
    std::vector<std::pair<const char*, QByteArray>> toolkitEnvironment() const override;
    std::optional<QString> problem() const override;
    std::optional<QString> sessionNotice() const override;
    std::unique_ptr<Platform> start() const override;
};

} // namespace vantora
