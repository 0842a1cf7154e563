#include "E2eTest.h"

#include <string>
#include <utility>
#include <vector>

namespace vantora::e2e {
namespace {

// The program as a German user starts it: the language from LANG alone, as
// most desktops set it.
class GermanTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        startDesktop();
        launchApp({{"LANG", "de_DE.UTF-8"}, {"LC_ALL", std::nullopt}});
    }
};

TEST_F(GermanTest, TrayMenuSpeaksGerman)
{
    const OpenMenu menu = openTrayMenu();
    ASSERT_TRUE(isTrayMenu(menu));

    const std::vector<std::pair<std::string, std::string>> expected{
        {"identify", "Bildschirme identifizieren"},
        {"cornerBadges", "Plaketten in den Ecken"},
        {"activeColour", "Aktive Farbe \u2026"},
        {"launchAtLogin", "Beim Anmelden starten"},
        {"linkPrivacy", "Datenschutzerklärung"},
        {"quit", "Vantora beenden"},
    };
    for (const auto& [name, text] : expected) {
        const auto item = menuItem(name);
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(item->at("text"), text) << name;
    }
    // The shortcut's key names come from Qt's own German catalogue.
    const std::string shortcut = menuItem("identify")->at("shortcut");
    EXPECT_NE(shortcut.find("Strg+"), std::string::npos) << shortcut;
    EXPECT_TRUE(app().logs().find("texts in de from") != std::string::npos) << app().logs();
}

} // namespace
} // namespace vantora::e2e
