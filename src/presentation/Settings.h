#pragma once

#include "base/Expected.h"

#include <QColor>
#include <QString>

namespace vantora {

class Defaults;

// The shell's persisted appearance settings: whether badges are compact, and
// the active colour, kept as four sRGB reals (red, green, blue, alpha).
namespace Settings {

struct ColourNotSaved
{
    QString description() const
    {
        return QStringLiteral("This colour cannot be converted to sRGB, so it will not be kept after a restart. "
                              "Pick one from the colour wheel or sliders.");
    }
};

// Whether badges are compact; false when never set.
bool compactBadges(const Defaults& defaults);
void setCompactBadges(Defaults& defaults, bool compact);

// The plain orange used until the user picks a colour.
QColor startingOrange();

// The stored colour, or the starting orange when none is stored or the stored
// value has the wrong shape (which is left in place).
QColor loadActiveColor(const Defaults& defaults);
Expected<void, ColourNotSaved> saveActiveColor(Defaults& defaults, const QColor& colour);

} // namespace Settings

} // namespace vantora
