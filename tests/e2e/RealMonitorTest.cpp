#include "E2eTest.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace vantora::e2e {
namespace {

// An EDID captured from a real monitor (tests/fixtures/edid).
std::vector<std::uint8_t> capturedEdid(const std::string& file)
{
    std::istringstream hex(readFile(std::filesystem::path(VANTORA_E2E_FIXTURES) / "edid" / file));
    std::vector<std::uint8_t> bytes;
    for (std::string byte; hex >> byte;)
        bytes.push_back(std::uint8_t(std::stoul(byte, nullptr, 16)));
    if (bytes.size() < 128)
        throw std::runtime_error("no EDID in " + file);
    return bytes;
}

// Real monitors' EDIDs on the outputs of the dummy driver: a 27" iMac, whose
// serial and product code have their top bits set, on the second output; a
// Dell, whose name holds a "/", on the third; nothing on the first.
class RealMonitorTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg(threeMonitors);
        display().attachEdid("DUMMY1", capturedEdid("apple-imac-27.hex"));
        display().attachEdid("DUMMY2", capturedEdid("dell-s2418h-hx.hex"));
        startDesktop();
        launchApp();
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 5s)) << badges().size() << " badges";
    }

    Rect monitor(const std::string& name)
    {
        for (const MonitorInfo& m : x().monitors()) {
            if (m.name == name)
                return m.geometry;
        }
        throw std::runtime_error("no monitor " + name);
    }
};

TEST_F(RealMonitorTest, CardsAreNamedFromTheEdidAndABadgeKeepsItsPlaceWhenItsMonitorComesBack)
{
    chooseIdentify();
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = overlays()).size() == 3; }, 5s)) << shown.size() << " overlays";
    const nlohmann::json described = hook().ask("overlays");
    std::map<std::uint32_t, std::string> titles;
    for (const nlohmann::json& overlay : described["overlays"]) {
        if (overlay["window"].is_number())
            titles[overlay["window"].get<std::uint32_t>()] = overlay["title"];
    }
    for (const auto& [name, title] : {std::pair<std::string, std::string>{"DUMMY1", "iMac"}, {"DUMMY2", "S2418H/HX"}}) {
        const Rect m = monitor(name);
        const auto card = std::find_if(shown.begin(), shown.end(), [&](const WindowInfo& w) {
            return std::abs(w.geometry.centerX() - m.centerX()) <= 1 && std::abs(w.geometry.centerY() - m.centerY()) <= 1;
        });
        ASSERT_NE(card, shown.end()) << "no overlay on " << name;
        EXPECT_EQ(titles[card->id], title) << "the card on " << name << "; the program says " << described.dump();
    }

    // Dragged on the iMac, and remembered under its EDID's numbers and name.
    const Rect imac = monitor("DUMMY1");
    input().moveTo(imac.centerX(), imac.centerY());
    const std::optional<WindowInfo> before = settledBadgeOn(imac);
    ASSERT_TRUE(before.has_value());
    altDrag(*before, 240, 300);
    const Rect dropped{before->geometry.x + 240, before->geometry.y + 300, before->geometry.width, before->geometry.height};
    EXPECT_TRUE(waitUntil([&] { return settledBadgeOn(imac).value_or(WindowInfo{}).geometry == dropped; }, 3s))
        << "dragged to " << settledBadgeOn(imac).value_or(WindowInfo{}) << ", expected " << dropped;
    const std::pair<double, double> offset{dropped.x - imac.x, imac.bottom() - dropped.bottom()};
    std::optional<std::pair<double, double>> saved;
    EXPECT_TRUE(waitUntil([&] { return (saved = savedOffset(defaults(), "v1552-m44545-s3445861946-iMac")) == offset; }, 3s))
        << readFile(defaultsFile());

    // Off and on again: a new screen for the program, the same monitor.
    display().removeMonitor("DUMMY1");
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 2; }, 5s)) << badges().size() << " badges with the iMac off";
    ASSERT_EQ(display().addMonitor(threeMonitors[1]), "DUMMY1");
    std::optional<WindowInfo> back;
    EXPECT_TRUE(waitUntil([&] { return (back = settledBadgeOn(imac)) && back->geometry == dropped; }, 5s))
        << "the badge came back at " << back.value_or(WindowInfo{}) << ", not at " << dropped;
    EXPECT_EQ(badges().size(), 3u);
}

// Two of the same monitor, a model that ships the placeholder serial
// 0x01010101 and keeps its real serial as text: one as captured, its twin
// with the next serial text. Each keeps the place remembered for it.
using TwinMonitorTest = E2eTest;

TEST_F(TwinMonitorTest, EachTwinKeepsItsOwnPlace)
{
    startXorg(threeMonitors);
    const std::vector<std::uint8_t> captured = capturedEdid("lenovo-t24i-10.hex");
    std::vector<std::uint8_t> twin = captured;
    const auto text = std::search(twin.begin(), twin.begin() + 128, std::begin("VTA91144"), std::end("VTA91144") - 1);
    ASSERT_NE(text, twin.begin() + 128) << "no serial text in the fixture";
    text[7] = '5';
    twin[127] = std::uint8_t(twin[127] - 1);
    display().attachEdid("DUMMY1", captured);
    display().attachEdid("DUMMY2", twin);
    // Keys as the places of these twins are stored: vendor "LEN", product
    // 24998, and FNV-1a of "VTA91144" and of "VTA91145".
    writeDefaults({{"badgeOffset.v12462-m24998-s2104564275-T24i-10", {100.0, 200.0}},
                     {"badgeOffset.v12462-m24998-s2087786656-T24i-10", {300.0, 400.0}}});
    startDesktop();
    launchApp();
    for (const auto& [index, offset] : {std::pair<std::size_t, std::pair<int, int>>{1, {100, 200}}, {2, {300, 400}}}) {
        const Rect m = threeMonitors[index].rect();
        std::optional<WindowInfo> badge;
        EXPECT_TRUE(waitUntil(
            [&] {
                badge = settledBadgeOn(m);
                return badge && badge->geometry.x == m.x + offset.first
                    && badge->geometry.bottom() == m.bottom() - offset.second;
            },
            5s))
            << "monitor " << index << ": " << badge.value_or(WindowInfo{});
    }
}

} // namespace
} // namespace vantora::e2e
