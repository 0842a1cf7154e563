/*
 * Loads and saves two appearance values through the Defaults object passed in. Nothing is cached
 * here, so a read reflects what is stored at that moment. A colour is written as a list of four
 * doubles; on the way back the list passes a shape check and each component is then clamped.
 */
#include "presentation/Settings.h"

#include "base/Log.h"
#include "platform/Defaults.h"

#include <QVariantList>

#include <algorithm>

namespace vantora::Settings {

namespace {

const QString compactKey = QStringLiteral("compactBadges");
const QString colourKey = QStringLiteral("activeColorRGBA");

// Whole numbers pass too, so a list such as [1, 0.5, 0, 1] is accepted; text and booleans are not.
bool isReal(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
}

// A component outside 0...1 would make an invalid or unpaintable colour: the
// badges would turn invisible.
float component(const QVariant& v)
{
    const double value = v.toDouble();
    // NaN fails the comparison and becomes 0, as -0.2 does; 1.7 becomes 1.
    return value >= 0 ? float(std::min(value, 1.0)) : 0.0f;
}

} // namespace

bool isCompactKey(const QString& key)
{
    return key == compactKey;
}

bool isColourKey(const QString& key)
{
    return key == colourKey;
}

bool compactBadges(const Defaults& defaults)
{
    return defaults.boolValue(compactKey);
}

void setCompactBadges(Defaults& defaults, bool compact)
{
    defaults.setValue(compactKey, compact);
}

QColor startingOrange()
{
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f);
}

QColor loadActiveColor(const Defaults& defaults)
{
    const QVariant stored = defaults.value(colourKey);
    if (!stored.isValid())
        return startingOrange();

    // Any other type becomes an empty list, so the size test rejects it before an element is
    // indexed.
    const QVariantList components = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList{};
    if (components.size() != 4 || !std::all_of(components.begin(), components.end(), isReal)) {
        Log::write(QStringLiteral("%1 has an unexpected shape, using the starting orange.").arg(colourKey));
        return startingOrange();
    }
    return QColor::fromRgbF(component(components[0]), component(components[1]), component(components[2]),
                            component(components[3]));
}

Expected<void, ColourNotSaved> saveActiveColor(Defaults& defaults, const QColor& colour)
{
    if (!colour.isValid())
        return unexpected(ColourNotSaved{});
    // Extended components may lie outside 0...1 and are stored that way; component() brings them
    // into range on loading.
    const QColor srgb = colour.spec() == QColor::ExtendedRgb ? colour : colour.toRgb();
    defaults.setValue(colourKey, QVariantList{double(srgb.redF()), double(srgb.greenF()), double(srgb.blueF()),
                                              double(srgb.alphaF())});
    return {};
}

} // namespace vantora::Settings
