#include "usage/UsageStore.h"
#include "app/AppDelegate.h"
