#include "E2eTest.h"

#include <functional>

namespace vantora::e2e {
namespace {

// Global key grabs on a real server, pressed through XTEST like a keyboard,
// with and without a lock key on (each changes the state a press carries).
class HotKeyTest : public E2eTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        launchApp();
        if (const char* lock = GetParam()) {
            const auto before = x().modifiers();
            input().key(lock);
            ASSERT_TRUE(waitUntil([&] { return x().modifiers() != before; }, 2s)) << lock << " did not lock";
        }
    }

    // The keys are grabbed at the end of the launch, a moment after the tray
    // icon shows; a press before that goes nowhere. Presses again until it
    // takes effect.
    bool pressUntil(const std::string& keys, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            input().key(keys);
            if (waitUntil(done, 500ms))
                return true;
        }
        return false;
    }
};

TEST_P(HotKeyTest, CtrlAltSuperIIdentifiesTheDisplays)
{
    std::vector<WindowInfo> shown;
    EXPECT_TRUE(pressUntil("ctrl+alt+super+i", [&] { return (shown = overlays()).size() == 3; }))
        << shown.size() << " overlays after the identify hot key";
}

TEST_P(HotKeyTest, CtrlAltSuperQQuits)
{
    ASSERT_TRUE(pressUntil("ctrl+alt+super+q", [&] { return !app().process().running(); }))
        << "still running after the quit hot key\n" << app().logs();
    EXPECT_TRUE(app().process().status()->exitedWith(0)) << app().process().status()->describe();
    EXPECT_TRUE(waitUntil([&] { return trayIcons().empty(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Lock, HotKeyTest, ::testing::Values(nullptr, "Num_Lock", "Caps_Lock"),
                         [](const auto& info) { return std::string(info.param ? info.param : "None"); });

} // namespace
} // namespace vantora::e2e
