/*
 * Reads and writes the badge appearance in the standard Defaults store and keeps no copy here, so
 * each read sees what is stored. The active colour is a list of four numbers: red, green, blue and
 * alpha. Loading checks that shape and falls back to the starting orange.
 */
#include "app/Settings.h"

#include "platform/Defaults.h"
#include "platform/Log.h"

#include <QVariantList>

namespace vantora::Settings {

namespace {

const QString compactKey = QStringLiteral("compactBadges");
const QString colourKey = QStringLiteral("activeColorRGBA");

// A whole component such as 1 may come back as an integer, so LongLong counts too.
bool isReal(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
}

} // namespace

bool compactBadges()
{
    return Defaults::standard().boolValue(compactKey);
}

void setCompactBadges(bool compact)
{
    Defaults::standard().setValue(compactKey, compact);
}

QColor startingOrange()
{
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f);
}

QColor loadActiveColor()
{
    const QVariant stored = Defaults::standard().value(colourKey);
    // Never having been set is no error, so this gives the orange without a log line.
    if (!stored.isValid())
        return startingOrange();

    // A value of another type becomes an empty list, which the size check then turns away.
    const QVariantList components = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList{};
    if (components.size() != 4 || !std::all_of(components.begin(), components.end(), isReal)) {
        Log::write(QStringLiteral("%1 has an unexpected shape, using the starting orange.").arg(colourKey));
        return startingOrange();
    }
    // Extended RGB keeps components outside 0...1, which wide-gamut colours
    // have in sRGB.
    return QColor::fromRgbF(components[0].toFloat(), components[1].toFloat(), components[2].toFloat(),
                            components[3].toFloat());
}

Expected<void, ColourNotSaved> saveActiveColor(const QColor& colour)
{
    if (!colour.isValid())
        return unexpected(ColourNotSaved{});
    // An extended colour is stored as it is, since the plain RGB form has no room for a component
    // such as 1.2.
    const QColor srgb = colour.spec() == QColor::ExtendedRgb ? colour : colour.toRgb();
    Defaults::standard().setValue(colourKey, QVariantList{double(srgb.redF()), double(srgb.greenF()),
                                                          double(srgb.blueF()), double(srgb.alphaF())});
    return {};
}

} // namespace vantora::Settings
