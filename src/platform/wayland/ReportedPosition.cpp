#include "platform/wayland/ReportedPosition.h"

#include <cmath>

namespace vantora {

namespace {

// Far beyond any arrangement of monitors, near enough that the arithmetic
// that follows stays exact.
constexpr double largest = 1'000'000;

std::optional<double> coordinate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        break;
    default:
        return std::nullopt; // a string that reads as a number is not one
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) > largest)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<QPointF> reportedPosition(const QVariantList& arguments)
{
    if (arguments.size() != 2)
        return std::nullopt;
    const auto x = coordinate(arguments[0]);
    const auto y = coordinate(arguments[1]);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

} // namespace vantora
