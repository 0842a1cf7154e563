/*
 * Turns the extension's property maps into ShellMonitor values and gives up the whole list at the
 * first bad entry. parse() bounds the count and hands each map to monitor(), which fetches single
 * fields through take() and rectangles through rect(), then checks ranges before it fills the
 * struct. Nothing here keeps state; a failure travels up as an empty optional.
 */
#include "platform/gnome/ShellMonitor.h"

#include <cmath>

namespace vantora {

namespace {

// Far beyond any real desk, near enough that sums stay in an int.
constexpr int maxCoordinate = 1 << 20;
constexpr int maxMonitors = 64;

template <typename T>
std::optional<T> take(const QVariantMap& entry, const char* key)
{
    // A missing key gives an invalid QVariant, whose type matches no T, so absent and mistyped
    // fields fail alike. Nothing is converted: a scale sent as the integer 2 is refused, because a
    // double is asked for.
    const QVariant value = entry.value(QString::fromLatin1(key));
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

std::optional<QRect> rect(const QVariantMap& entry, const char* x, const char* y, const char* width,
                          const char* height)
{
    const auto left = take<int>(entry, x);
    const auto top = take<int>(entry, y);
    const auto w = take<int>(entry, width);
    const auto h = take<int>(entry, height);
    if (!left || !top || !w || !h)
        return std::nullopt;
    // Both bounds are exclusive: 1048575 passes, 1048576 does not. Position plus size then stays
    // below 2097152, well inside an int.
    const auto within = [](int v) { return v > -maxCoordinate && v < maxCoordinate; };
    if (!within(*left) || !within(*top) || *w <= 0 || *h <= 0 || *w >= maxCoordinate || *h >= maxCoordinate)
        return std::nullopt;
    return QRect(*left, *top, *w, *h);
}

std::optional<ShellMonitor> monitor(const QVariantMap& entry)
{
    ShellMonitor m;
    const auto connector = take<QString>(entry, "connector");
    const auto index = take<uint>(entry, "index");
    const auto geometry = rect(entry, "x", "y", "width", "height");
    const auto workArea = rect(entry, "work-x", "work-y", "work-width", "work-height");
    const auto scale = take<double>(entry, "scale");
    const auto refresh = take<double>(entry, "refresh");
    const auto primary = take<bool>(entry, "primary");
    const auto displayName = take<QString>(entry, "display-name");
    if (!connector || connector->isEmpty() || connector->size() > 64 || !index || !geometry || !workArea || !scale
        || !refresh || !primary || !displayName)
        return std::nullopt;
    // NaN makes every one of these comparisons false and would pass them, hence isfinite(). A
    // refresh of zero is accepted, a scale of zero is not.
    if (!std::isfinite(*scale) || *scale <= 0 || *scale > 16 || !std::isfinite(*refresh) || *refresh < 0)
        return std::nullopt;
    m.connector = *connector;
    m.index = *index;
    m.geometry = *geometry;
    // Panels never leave more than the monitor free.
    m.workArea = workArea->intersected(*geometry);
    // A work area wholly outside its monitor, say 0 to 1920 across for a monitor that starts at
    // 1920, intersects to nothing; the full monitor then stands in.
    if (m.workArea.isEmpty())
        m.workArea = *geometry;
    m.scale = *scale;
    m.refresh = *refresh;
    m.primary = *primary;
    m.displayName = displayName->left(200);
    return m;
}

} // namespace

std::optional<std::vector<ShellMonitor>> ShellMonitor::parse(const QList<QVariantMap>& entries)
{
    // Only too many entries fail here. An empty list is valid and gives an empty vector, which
    // callers can tell from an absent one.
    if (entries.size() > maxMonitors)
        return std::nullopt;
    std::vector<ShellMonitor> monitors;
    for (const QVariantMap& entry : entries) {
        auto m = monitor(entry);
        if (!m)
            return std::nullopt;
        monitors.push_back(std::move(*m));
    }
    return monitors;
}

} // namespace vantora
