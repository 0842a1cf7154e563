#include "E2eTest.h"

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
};

TEST_P(HotKeyTest, CtrlAltSuperIIdentifiesTheDisplays)
{
    input().key("ctrl+alt+super+i");
    std::vector<WindowInfo> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s))
        << shown.size() << " overlays after the identify hot key";
}

TEST_P(HotKeyTest, CtrlAltSuperQQuits)
{
    input().key("ctrl+alt+super+q");
    const auto status = app().process().waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the quit hot key\n" << app().logs();
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_TRUE(waitUntil([&] { return trayIcons().empty(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Lock, HotKeyTest, ::testing::Values(nullptr, "Num_Lock", "Caps_Lock"),
                         [](const auto& info) { return std::string(info.param ? info.param : "None"); });

} // namespace
} // namespace vantora::e2e
