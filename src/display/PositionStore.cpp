/*
 * Keeps badge offsets in the settings as lists of two numbers. A lookup tries the stable key, then
 * the legacy one, and moves a value found there, so even a lookup can write.
 */
#include "display/PositionStore.h"

#include "base/Log.h"
#include "platform/Defaults.h"

#include <QVariantList>

namespace vantora::PositionStore {

namespace {

const QString prefix = QStringLiteral("badgeOffset.");

bool isNumber(const QVariant& value)
{
    // Text such as "12" is refused, although QVariant could convert it.
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong;
}

std::optional<Point> read(const Defaults& defaults, const QString& fullKey)
{
    const QVariant stored = defaults.value(fullKey);
    // Nothing stored is an ordinary case, so it is not logged.
    if (!stored.isValid())
        return std::nullopt;
    // Anything but a list becomes an empty one and fails the size test, which runs before the
    // elements are touched.
    const QVariantList list = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList{};
    if (list.size() != 2 || !isNumber(list[0]) || !isNumber(list[1])) {
        Log::write(QStringLiteral("%1 has an unexpected shape, using the default corner.").arg(fullKey));
        return std::nullopt;
    }
    return Point{list[0].toDouble(), list[1].toDouble()};
}

} // namespace

bool isPlaceKey(const QString& key)
{
    return key.startsWith(prefix);
}

void save(Defaults& defaults, Point offset, const QString& key)
{
    // x comes first; read() relies on this order.
    defaults.setValue(prefix + key, QVariantList{offset.x, offset.y});
}

std::optional<Point> savedOffset(Defaults& defaults, const QString& key, const QString& legacyKey)
{
    if (const std::optional<Point> offset = read(defaults, prefix + key))
        return offset;
    const std::optional<Point> legacy = read(defaults, prefix + legacyKey);
    if (!legacy)
        return std::nullopt;

    // Also replaces a wrong-shaped value under the stable key.
    save(defaults, *legacy, key);
    // Removed only after the new entry is set, so the offset is always under at least one key. The
    // next lookup then ends at the stable key.
    defaults.remove(prefix + legacyKey);
    Log::write(QStringLiteral("moved badge position from %1 to %2").arg(legacyKey, key));
    return legacy;
}

} // namespace vantora::PositionStore
