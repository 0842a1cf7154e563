#pragma once

#include "platform/GlobalKeys.h"

#include <QTimer>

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
    Ref grab(QKeyCombination, std::uint32_t, Answered answered) override
    {
        QTimer::singleShot(0, [answered = std::move(answered)] { answered({Answer::Kind::failed, unavailable}); });
        return 0;
    }
    void release(Ref) override {}
};

} // namespace vantora
