/*
 * Chooses the toolkit and the platform of a GNOME session by whether DISPLAY is set. With it, the
 * X11 setup supplies the environment, the problem check and the fallback platform; without it, Qt
 * runs on Wayland and the platform starts with a null fallback.
 */
#include "platform/gnome/GnomeSetup.h"

#include "platform/gnome/GnomePlatform.h"
#include "platform/x11/X11Setup.h"

#include <QByteArrayList>

namespace vantora {

bool GnomeSetup::fits()
{
    // Entries are compared whole, not as substrings: "ubuntu:GNOME" fits, "GNOME-Flashback" alone
    // does not.
    const QByteArrayList desktops = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return desktops.contains("GNOME") || desktops.contains("GNOME-Classic");
}

bool GnomeSetup::hasX11()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

std::vector<std::pair<const char*, QByteArray>> GnomeSetup::toolkitEnvironment() const
{
    if (hasX11())
        return X11Setup().toolkitEnvironment();
    return {{"QT_QPA_PLATFORM", "wayland"}};
}

std::optional<QString> GnomeSetup::problem() const
{
    if (hasX11())
        return X11Setup().problem();
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    return std::nullopt;
}

// What the session lacks depends on the extension, which may come and go:
// the menu says it while it applies.
std::optional<QString> GnomeSetup::sessionNotice() const
{
    return std::nullopt;
}

std::unique_ptr<Platform> GnomeSetup::start() const
{
    return std::make_unique<GnomePlatform>(hasX11() ? X11Setup().start() : nullptr);
}

} // namespace vantora
