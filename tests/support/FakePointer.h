#pragma once

#include "platform/PointerSource.h"

namespace vantora::test {

// A pointer the test moves, counting how often it was read.
class FakePointer final : public PointerSource
{
public:
    PointerSample sample() const override
    {
        ++reads;
        return current;
    }

    PointerSample current;
    mutable int reads = 0;
};

} // namespace vantora::test
