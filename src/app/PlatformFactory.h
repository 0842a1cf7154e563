#pragma once

#include <memory>

namespace vantora {

class PlatformSetup;

// The one place that knows which window systems there are and picks the one
// of this session.
namespace PlatformFactory {

std::unique_ptr<PlatformSetup> forThisSession();

} // namespace PlatformFactory

} // namespace vantora
