#include "base/Geometry.h"
#include "platform/Defaults.h"
