#pragma once

#include "platform/GlobalKeys.h"

namespace vantora {

// For a desktop that offers no global key service: every grab is refused, so
// the menu remains the way to every command.
class NoGlobalKeys final : public GlobalKeys
{
public:
    // The status of a refusal by a missing service.
    static constexpr int unavailable = -1;

    bool installHandler(Handler) override { return true; }
    void removeHandler() override {}
    Expected<Ref, Refusal> grab(QKeyCombination, std::uint32_t) override { return unexpected(Refusal{unavailable}); }
    void release(Ref) override {}
};

} // namespace vantora
