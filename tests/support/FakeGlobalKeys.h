#pragma once

#include "platform/GlobalKeys.h"

#include <QList>

#include <map>
#include <set>

namespace vantora::test {

// A global key service that grants or refuses grabs as the test says and lets
// the test deliver presses.
class FakeGlobalKeys final : public GlobalKeys
{
public:
    bool installHandler(Handler handler) override
    {
        ++installs;
        handler_ = std::move(handler);
        return true;
    }
    void removeHandler() override
    {
        ++removals;
        handler_ = nullptr;
    }
    Expected<Ref, Refusal> grab(QKeyCombination combination, std::uint32_t id) override
    {
        if (refuseNext != 0) {
            const int status = std::exchange(refuseNext, 0);
            return unexpected(Refusal{status, status == badAccess});
        }
        if (refused.contains(combination))
            return unexpected(Refusal{badAccess, true});
        if (unavailable.contains(combination))
            return unexpected(Refusal{badValue, false});
        const Ref ref = 100 + id;
        grabbed[ref] = combination;
        return ref;
    }
    void release(Ref ref) override { released.insert(ref); }

    // Delivers a press of the combination registered under id.
    void press(std::uint32_t id)
    {
        if (handler_)
            handler_(id);
    }

    // X11's statuses: another client holds the combination; no key for it.
    static constexpr int badAccess = 10;
    static constexpr int badValue = 2;

    int installs = 0;
    int removals = 0;
    // A status with which to refuse the next grab (taken when it is
    // badAccess); 0 grants it.
    int refuseNext = 0;
    // Combinations held by "another application" (refused with BadAccess).
    QList<QKeyCombination> refused;
    // Combinations the desktop cannot set up (refused with BadValue).
    QList<QKeyCombination> unavailable;
    std::map<Ref, QKeyCombination> grabbed;
    std::set<Ref> released;

private:
    Handler handler_;
};

} // namespace vantora::test
