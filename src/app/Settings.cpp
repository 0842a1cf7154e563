#include "app/Settings.h"

#include "platform/Defaults.h"

namespace vantora::Settings {

namespace {
const QString compactKey = QStringLiteral("compactBadges");
}

bool compactBadges()
{
    return Defaults::standard().boolValue(compactKey);
}

void setCompactBadges(bool compact)
{
    Defaults::standard().setValue(compactKey, compact);
}

} // namespace vantora::Settings
