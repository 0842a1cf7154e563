#pragma once

#include <QPointF>
#include <QVariantList>

#include <optional>

namespace vantora {

// The position in the arguments of a compositor's report: two finite numbers
// of any numeric type (a script sends whole numbers as integers and others as
// doubles), each within a range no real layout reaches. Anything else is
// nothing.
std::optional<QPointF> reportedPosition(const QVariantList& arguments);

} // namespace vantora
