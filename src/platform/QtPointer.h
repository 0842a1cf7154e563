#pragma once

#include "platform/PointerSource.h"

namespace vantora {

// The pointer as Qt reports it, for platforms without a cheaper query. Qt
// tells nothing of moves over other applications' windows, so it is polled.
struct QtPointer
{
    static PointerSample read();
};

} // namespace vantora
