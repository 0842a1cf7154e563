#include "presentation/Theme.h"

#include "base/Log.h"
#include "presentation/Alert.h"
#include "presentation/Settings.h"

namespace vantora {

Theme& Theme::shared()
{
    static Theme theme;
    return theme;
}

Theme::Theme()
    : active_(Settings::loadActiveColor())
{
}

void Theme::setActive(const QColor& colour)
{
    active_ = colour;
    Q_EMIT activeChanged(active_);

    const auto saved = Settings::saveActiveColor(colour);
    if (saved)
        return;
    Log::write(QStringLiteral("colour not saved: %1").arg(saved.error().description()));
    if (!warnedThisPick_) {
        warnedThisPick_ = true;
        Alert::warn(QStringLiteral("Colour not saved"), saved.error().description());
    }
}

} // namespace vantora
