#include "app/PlatformFactory.h"

#include "platform/gnome/GnomeSetup.h"
#include "platform/wayland/WaylandSetup.h"
#include "platform/x11/X11Setup.h"

namespace vantora::PlatformFactory {

std::unique_ptr<PlatformSetup> forThisSession()
{
    // GNOME lets only its Shell extension draw and follow the pointer; the
    // GNOME platform follows it, with X11 standing in while it is off.
    if (GnomeSetup::fits())
        return std::make_unique<GnomeSetup>();
    // The user may ask for X11 (XWayland) by name; a compositor without a
    // layer shell gets it anyway, since nothing else can place the badges
    // there.
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    const bool waylandAllowed = asked.isEmpty() || asked.startsWith("wayland");
    if (waylandAllowed && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (auto wayland = WaylandSetup::ifFits())
            return wayland;
    }
    return std::make_unique<X11Setup>();
}

} // namespace vantora::PlatformFactory
