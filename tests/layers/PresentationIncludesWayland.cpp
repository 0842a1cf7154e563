#include "presentation/Theme.h"
#include "platform/wayland/WaylandConnection.h"
