/*
 * Builds a display's settings keys from its vendor, model and serial numbers, then its name.
 */
#include "display/DisplayKey.h"

namespace vantora::DisplayKey {

namespace {

QString prefix(const DisplayNumbers& n)
{
    // Both key forms start with this text; changing it would orphan offsets already saved.
    return QStringLiteral("v%1-m%2-s%3-").arg(n.vendor).arg(n.model).arg(n.serial);
}

} // namespace

QString make(const DisplayNumbers& numbers, const QString& name)
{
    return prefix(numbers) + name;
}

QString legacy(const DisplayNumbers& numbers, const QString& name, Size size)
{
    const auto w = static_cast<long long>(std::trunc(size.width));
    const auto h = static_cast<long long>(std::trunc(size.height));
    // For example "v1-m2-s3-1920x1080-Name".
    return prefix(numbers) + QStringLiteral("%1x%2-").arg(w).arg(h) + name;
}

} // namespace vantora::DisplayKey
