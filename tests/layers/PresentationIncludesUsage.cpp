#include "presentation/Theme.h"
#include "usage/UsageTracker.h"
