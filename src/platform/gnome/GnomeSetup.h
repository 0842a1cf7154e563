#pragma once

#include "platform/PlatformSetup.h"

namespace vantora {

// A GNOME session, Wayland or Xorg: the toolkit on X11 wherever there is an
// X display, so that the X11 platform can stand in while the Shell extension
// does not run; on the shell's Wayland otherwise.
class GnomeSetup final : public PlatformSetup
{
public:
    // Whether the session is GNOME's.
    static bool fits();

    std::vector<std::pair<const char*, QByteArray>> toolkitEnvironment() const override;
    std::optional<QString> problem() const override;
    std::optional<QString> sessionNotice() const override;
    std::unique_ptr<Platform> start() const override;

private:
    static bool hasX11();
};

} // namespace vantora
