/*
 * Turns a screen into the texts and settings keys used for it. The default constructor is private,
 * so make() builds the object and fills in its fields; badgeText() and overlayLines() then only
 * combine them.
 */
#include "display/DisplayInfo.h"

#include "base/Log.h"
#include "display/DisplayKey.h"

#include <QCoreApplication>

#include <cmath>

namespace vantora {

std::optional<DisplayInfo> DisplayInfo::make(ScreenPtr screen)
{
    // A null screen and one without a number share the failure path; the null one is logged with
    // an empty name.
    const std::optional<std::uint32_t> id = screen ? screen->displayNumber() : std::nullopt;
    if (!id) {
        Log::write(QStringLiteral("display %1 has no usable identifier \u2014 skipping this display.")
                       .arg(screen ? screen->name() : QString()));
        return std::nullopt;
    }

    DisplayInfo info;
    info.displayID_ = *id;
    info.name_ = screen->name();
    const Size size = screen->frame().size();
    // Cut toward zero, as in DisplayKey::legacy, so 1919.5 shows as 1919 and matches that key.
    const auto w = static_cast<long long>(std::trunc(size.width));
    const auto h = static_cast<long long>(std::trunc(size.height));
    info.resolution_ = QCoreApplication::translate("DisplayInfo", "%1\u00D7%2", "width × height").arg(w).arg(h);
    const DisplayNumbers numbers = screen->numbers();
    info.stableKey_ = DisplayKey::make(numbers, info.name_);
    info.legacyKey_ = DisplayKey::legacy(numbers, info.name_, size);
    // Moved last, because the steps above still read through screen.
    info.screen_ = std::move(screen);
    return info;
}

QString DisplayInfo::badgeText() const
{
    const QString id = QString::number(displayID_);
    // Only the last four digits appear: 1234567 gives #4567, while 42 stays #42.
    return name_ + QStringLiteral(" \u00B7 #") + id.right(4) + QStringLiteral(" \u00B7 ") + resolution_;
}

DisplayInfo::OverlayLines DisplayInfo::overlayLines() const
{
    return {name_, QCoreApplication::translate("DisplayInfo", "ID %1  \u2022  %2", "identifier and resolution")
                       .arg(QString::number(displayID_), resolution_)};
}

} // namespace vantora
