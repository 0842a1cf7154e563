#pragma once

#include "platform/Platform.h"
#include "support/FakeGlobalKeys.h"
#include "support/FakePointer.h"
#include "support/FakeScreens.h"

namespace vantora::test {

// A desktop made of fakes, for the parts of the program that take a Platform.
class FakePlatform final : public Platform
{
public:
    ScreenList& screens() override { return screenList; }
    GlobalKeys& globalKeys() override { return keys; }
    const PointerSource& pointer() override { return pointerSource; }

    FakeScreenList screenList;
    FakeGlobalKeys keys;
    FakePointer pointerSource;
};

} // namespace vantora::test
