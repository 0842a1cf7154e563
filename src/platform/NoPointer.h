#pragma once

#include "platform/PointerSource.h"

namespace vantora {

// For a desktop that does not tell programs where the pointer is (sway and
// most wlroots compositors): nothing to follow, nothing pushed.
class NoPointer final : public PointerSource
{
public:
    using PointerSource::PointerSource;

    PointerSample current() const override { return {}; }
    bool knowsPosition() const override { return false; }
    bool knowsModifiers() const override { return false; }
    void start() override {}
    void stop() override {}
};

} // namespace vantora
