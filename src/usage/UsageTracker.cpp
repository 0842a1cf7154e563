/*
 * Adds one to today's count for an action in the usage store, and leaves the store untouched
 * unless consent is yes at that moment.
 */
#include "usage/UsageTracker.h"

#include "usage/UsageConsent.h"
#include "usage/UsageDay.h"
#include "usage/UsageStore.h"

namespace vantora {

UsageTracker::UsageTracker(Defaults& defaults, const DayClock& clock)
    : defaults_(defaults)
    , clock_(clock)
{
}

void UsageTracker::track(UsageAction action)
{
    if (UsageConsent::current(defaults_) != UsageConsent::yes)
        return;
    UsageStore::increment(defaults_, rawValue(action), UsageDay::today(clock_), clock_);
}

} // namespace vantora
