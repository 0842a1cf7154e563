#pragma once

#include "platform/Platform.h"
#include "platform/WakeWatcher.h"
#include "support/FakeGlobalKeys.h"
#include "support/FakeHttpClient.h"
#include "support/FakePointer.h"
#include "support/FakeScreens.h"

namespace vantora::test {

// A desktop made of fakes, for the parts of the program that take a Platform.
class FakePlatform final : public Platform
{
public:
    ScreenList& screens() override { return screenList; }
    GlobalKeys& globalKeys() override { return keys; }
    PointerSource& pointer() override { return pointerSource; }
    HttpClient& http() override { return httpClient; }
    WakeWatcher& wake() override { return wakeWatcher; }

    FakeScreenList screenList;
    FakeGlobalKeys keys;
    FakePointer pointerSource;
    FakeHttpClient httpClient;
    WakeWatcher wakeWatcher; // emit woke() to play a wake from sleep
};

} // namespace vantora::test
