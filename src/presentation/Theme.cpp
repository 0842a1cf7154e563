/*
 * Keeps the active colour in memory between the settings store and the listeners of activeChanged:
 * setActive() pushes a colour out to the store, followStored() pulls the stored one in.
 */
#include "presentation/Theme.h"

#include "base/Log.h"
#include "presentation/Alert.h"
#include "presentation/Settings.h"

namespace vantora {

Theme::Theme(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , active_(Settings::loadActiveColor(defaults))
{
}

void Theme::followStored()
{
    const QColor stored = Settings::loadActiveColor(defaults_);
    // Listeners hear nothing when the colour is the same. A removed entry loads as the starting
    // orange, so that becomes active.
    if (stored == active_)
        return;
    active_ = stored;
    Q_EMIT activeChanged(active_);
}

void Theme::setActive(const QColor& colour)
{
    active_ = colour;
    Q_EMIT activeChanged(active_);

    const auto saved = Settings::saveActiveColor(defaults_, colour);
    if (saved)
        return;
    Log::write(QStringLiteral("colour not saved: %1").arg(saved.error().description()));
    // Each failure is logged, but the alert stays quiet until setWarnedThisPick(false) is called.
    if (!warnedThisPick_) {
        warnedThisPick_ = true;
        Alert::warn(tr("Colour not saved"), QCoreApplication::translate("Settings", Settings::ColourNotSaved::text));
    }
}

} // namespace vantora
