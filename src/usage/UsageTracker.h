#pragma once

#include "usage/DayClock.h"
#include "usage/UsageAction.h"

namespace vantora {

class Defaults;

// Counts the user's actions per local day in the settings, while consent is
// yes. The store and the clock outlive it.
class UsageTracker
{
public:
    explicit UsageTracker(Defaults& defaults, const DayClock& clock = DayClock::system());

    // Counts the action for today, only while consent is yes. Never fails.
    void track(UsageAction action);

private:
    Defaults& defaults_;
    const DayClock& clock_;
};

} // namespace vantora
