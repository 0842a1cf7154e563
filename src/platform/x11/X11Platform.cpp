#include "platform/x11/X11Platform.h"

#include "platform/x11/X11Screens.h"

namespace vantora {

X11Platform::X11Platform()
    : x11_(X11Connection::ofApplication())
    , screens_(std::make_unique<X11Screens>(x11_))
{
}

X11Platform::~X11Platform() = default;

ScreenList& X11Platform::screens()
{
    return *screens_;
}

} // namespace vantora
