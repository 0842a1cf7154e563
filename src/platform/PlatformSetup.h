#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantora {

class Platform;

// How the platform of one window system starts: what the toolkit needs
// before it starts, whether this session can be served at all, and the
// facilities once the toolkit runs.
class PlatformSetup
{
public:
    virtual ~PlatformSetup() = default;

    // Environment the toolkit reads while it starts (its platform plugin and
    // the like); each is set only where the user gave none.
    virtual std::vector<std::pair<const char*, QByteArray>> toolkitEnvironment() const = 0;

    // Environment the toolkit reads later, at its first window, and so
    // kept for the whole run (and by the programs started from here); each
    // is set only where the user gave none.
    virtual std::vector<std::pair<const char*, QByteArray>> lastingToolkitEnvironment() const { return {}; }

    // A one-line reason this session cannot be served, found before the
    // toolkit starts, which would abort the process instead.
    virtual std::optional<QString> problem() const = 0;

    // What the user should know about this session (features it cannot
    // offer here), for the log and the menu: in English, a text of the
    // catalogue's "PlatformSetup" context that the menu translates.
    virtual std::optional<QString> sessionNotice() const = 0;

    // The facilities, once the toolkit runs.
    virtual std::unique_ptr<Platform> start() const = 0;
};

} // namespace vantora
