// The arguments of a KWin script's position report, as D-Bus may carry them:
// the input's first byte counts them, then each is a type byte and its
// value. A position is two finite numbers within any layout, or none.
#include "Check.h"

#include "platform/wayland/ReportedPosition.h"

#include <QVariantList>

#include <bit>
#include <cmath>

using namespace vantora;
using fuzz::check;

namespace {

QVariant argument(fuzz::Reader& input, int depth = 0)
{
    switch (input.take<std::uint8_t>() % 11) {
    case 0:
        return input.take<int>();
    case 1:
        return input.take<uint>();
    case 2:
        return QVariant::fromValue(input.take<qlonglong>());
    case 3:
        return QVariant::fromValue(input.take<qulonglong>());
    case 4:
        return QVariant::fromValue(input.take<short>());
    case 5:
        return QVariant::fromValue(input.take<ushort>());
    case 6:
        return QVariant::fromValue(input.take<uchar>());
    case 7:
        return bool(input.take<std::uint8_t>() & 1);
    case 8:
        return QString::fromUtf8(input.bytes(input.take<std::uint8_t>() % 16));
    case 9:
        if (depth < 4)
            return QVariantList{argument(input, depth + 1), argument(input, depth + 1)};
        return QVariantList{};
    default:
        return std::bit_cast<double>(input.take<std::uint64_t>());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Reader input(data, size);
    QVariantList arguments;
    for (int count = input.take<std::uint8_t>() % 4; count > 0; --count)
        arguments.append(argument(input));
    const std::optional<QPointF> position = reportedPosition(arguments);
    if (position) {
        check(arguments.size() == 2, "a position is two numbers");
        check(std::isfinite(position->x()) && std::isfinite(position->y()), "a position is finite");
        check(std::abs(position->x()) <= 1e6 && std::abs(position->y()) <= 1e6, "a position is within any layout");
    }
    return 0;
}
