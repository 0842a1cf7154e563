#pragma once

#include "base/Geometry.h"

#include <Qt>

namespace vantora {

// The pointer position, in the global space, and the modifier keys held on
// the whole desktop, read together.
struct PointerSample
{
    Point position;
    Qt::KeyboardModifiers modifiers;
};

class PointerSource
{
public:
    virtual ~PointerSource() = default;

    virtual PointerSample sample() const = 0;
};

} // namespace vantora
