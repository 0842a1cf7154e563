#pragma once

#include "platform/Screen.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantora {

// What the program shows and remembers about one attached display. Built
// afresh from the screen list whenever badges are rebuilt or the overlay
// flashes; never stored.
class DisplayInfo
{
public:
    struct OverlayLines
    {
        QString title;
        QString subtitle;
    };

    // Absent (with a log line) when the screen has no usable identifier.
    static std::optional<DisplayInfo> make(ScreenPtr screen);

    const ScreenPtr& screen() const { return screen_; }
    const QString& name() const { return name_; }
    std::uint32_t displayID() const { return displayID_; }
    const QString& resolution() const { return resolution_; }
    const QString& stableKey() const { return stableKey_; }
    const QString& legacyKey() const { return legacyKey_; }

    QString badgeText() const;
    OverlayLines overlayLines() const;

private:
    DisplayInfo() = default;

    ScreenPtr screen_;
    QString name_;
    std::uint32_t displayID_ = 0;
    QString resolution_;
    QString stableKey_;
    QString legacyKey_;
};

} // namespace vantora
