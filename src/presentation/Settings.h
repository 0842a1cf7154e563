#pragma once

#include "base/Expected.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>

namespace vantora {

class Defaults;

// The shell's persisted appearance settings: whether badges are compact, and
// the active colour, kept as four sRGB reals (red, green, blue, alpha).
namespace Settings {

struct ColourNotSaved
{
    static constexpr const char* text =
        QT_TRANSLATE_NOOP("Settings", "This colour cannot be converted to sRGB, so it will not be kept after a restart. "
                                      "Pick one from the colour wheel or sliders.");

    // In English, for the log; the user is shown it translated.
    QString description() const { return QString::fromUtf8(text); }
};

// Whether the key is one of these settings, as edited in the file by hand.
bool isCompactKey(const QString& key);
bool isColourKey(const QString& key);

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
