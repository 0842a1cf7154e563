#include "platform/Defaults.h"
#include "platform/x11/X11Connection.h"
