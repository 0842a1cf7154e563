#pragma once

#include "platform/PointerSource.h"

namespace vantora {

// The pointer as Qt reports it, for platforms without a cheaper query.
class QtPointer final : public PointerSource
{
public:
    PointerSample sample() const override;
};

} // namespace vantora
