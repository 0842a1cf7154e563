#include "platform/x11/X11Setup.h"

#include "platform/x11/DisplayCheck.h"
#include "platform/x11/X11Platform.h"

#include <QCoreApplication>

namespace vantora {

std::vector<std::pair<const char*, QByteArray>> X11Setup::toolkitEnvironment() const
{
    return {
        // Also on a Wayland session: on XWayland the program can follow the
        // pointer and grab keys at all.
        {"QT_QPA_PLATFORM", "xcb"},
        // The badges are small and redrawn many times a second: sending their
        // pixels costs less than shared memory, after which every repaint has
        // to wait for the X server to be done with the last one.
        {"QT_XCB_NO_MITSHM", "1"},
    };
}

std::optional<QString> X11Setup::problem() const
{
    return DisplayCheck::problem();
}

// On a Wayland session the program runs on XWayland, which only shows it what
// happens over X11 windows.
std::optional<QString> X11Setup::sessionNotice() const
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") != "wayland")
        return std::nullopt;
    // English for the log; the menu shows it through the catalogue.
    return QString::fromUtf8(
        QT_TRANSLATE_NOOP("PlatformSetup", "running on XWayland; the pointer is only followed over X11 windows and hot "
                                           "keys work only while an X11 window has focus. Bind vantora --identify to a "
                                           "shortcut in your desktop's settings."));
}

std::unique_ptr<Platform> X11Setup::start() const
{
    return std::make_unique<X11Platform>();
}

} // namespace vantora
