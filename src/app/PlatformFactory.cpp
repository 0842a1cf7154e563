#include "app/PlatformFactory.h"

#include "platform/x11/X11Setup.h"

namespace vantora::PlatformFactory {

std::unique_ptr<PlatformSetup> forThisSession()
{
    return std::make_unique<X11Setup>();
}

} // namespace vantora::PlatformFactory
