#include "usage/UsageTracker.h"

#include "usage/UsageConsent.h"
#include "usage/UsageDay.h"
#include "usage/UsageStore.h"

namespace vantora::UsageTracker {

void track(UsageAction action, const DayClock& clock)
{
    if (UsageConsent::current() != UsageConsent::yes)
        return;
    UsageStore::increment(rawValue(action), UsageDay::today(clock), clock);
}

} // namespace vantora::UsageTracker
