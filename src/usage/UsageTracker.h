#pragma once

#include "usage/DayClock.h"
#include "usage/UsageAction.h"

namespace vantora {

namespace UsageTracker {

// Counts the action for today, only while consent is yes. Never fails.
void track(UsageAction action, const DayClock& clock = DayClock::system());

} // namespace UsageTracker

} // namespace vantora
