/*
 * Changes the monitors of a virtual display through its own calls and compares what is then
 * reported with the whole expected layout. The Xorg test also attaches an EDID and reads it back;
 * the Xvfb test covers a monitor without an output. Steps build on each other: each expected
 * layout includes the changes made before it.
 */
#include "E2eTest.h"

#include <map>

// The virtual display itself: later tests rely on monitor changes and EDIDs
// reaching the server exactly as asked.
namespace vantora::e2e {
namespace {

// Monitor name (with a star on the primary one) to geometry.
using Layout = std::map<std::string, Rect>;

// A map makes comparisons independent of the order in which the monitors are listed; the star puts
// the primary flag into the compared key.
Layout layout(VirtualDisplay& display)
{
    Layout result;
    for (const auto& m : display.monitors())
        result.emplace(m.name + (m.primary ? "*" : ""), m.geometry);
    return result;
}

TEST(VirtualDisplayTest, XorgMonitorsFollowEveryChangeAndCarryAnEdid)
{
    auto display = VirtualDisplay::startXorg({{1920, 1080, 0, 0}, {1366, 768, 1920, 0}});
    EXPECT_EQ(layout(*display), (Layout{{"DUMMY0*", {0, 0, 1920, 1080}}, {"DUMMY1", {1920, 0, 1366, 768}}}));

    // 3286 is 1920 + 1366, flush with the right edge of DUMMY1.
    const std::string third = display->addMonitor({1024, 768, 3286, 0});
    display->moveMonitor("DUMMY1", 1920, 200);
    // Shrinking DUMMY0 to 1280 leaves a gap up to 1920, as its neighbours keep their places.
    display->resizeMonitor("DUMMY0", 1280, 1024);
    display->setPrimary(third);
    EXPECT_EQ(layout(*display), (Layout{{"DUMMY0", {0, 0, 1280, 1024}},
                                        {"DUMMY1", {1920, 200, 1366, 768}},
                                        {third + "*", {3286, 0, 1024, 768}}}));

    // Removing the primary monitor hands the star to DUMMY0.
    display->removeMonitor(third);
    EXPECT_EQ(layout(*display), (Layout{{"DUMMY0*", {0, 0, 1280, 1024}}, {"DUMMY1", {1920, 200, 1366, 768}}}));

    const auto edid = makeEdid({.manufacturer = "DEL", .product = 0xa0b1, .serial = 0x01020304, .name = "U2720Q"});
    display->attachEdid("DUMMY1", edid);
    EXPECT_EQ(display->x().outputProperty(display->x().outputs().at("DUMMY1"), "EDID"), edid);
    // "DEL" is 4, 5, 12 in five bits each; product and serial little-endian.
    EXPECT_EQ(std::vector<std::uint8_t>(edid.begin() + 8, edid.begin() + 16),
              (std::vector<std::uint8_t>{0x10, 0xac, 0xb1, 0xa0, 0x04, 0x03, 0x02, 0x01}));
    // The last byte of an EDID block brings the block's sum to 0 modulo 256.
    unsigned sum = 0;
    for (const auto byte : edid)
        sum += byte;
    EXPECT_EQ(sum % 256, 0u) << "checksum";
}

TEST(VirtualDisplayTest, XvfbMonitorsWithAndWithoutAnOutput)
{
    auto display = VirtualDisplay::startXvfb({{1280, 1024, 0, 0}, {1024, 768, 1280, 0}}, /*withOutput=*/1);
    const auto monitors = display->monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(monitors[0].outputs.empty());
    EXPECT_EQ(monitors[1].outputs.size(), 1u);
    EXPECT_EQ(layout(*display), (Layout{{"M0*", {0, 0, 1280, 1024}}, {"M1", {1280, 0, 1024, 768}}}));

    // 1024 - 480 = 544 puts it in the bottom left corner of M0, overlapping it.
    const std::string added = display->addMonitor({640, 480, 0, 1024 - 480});
    display->moveMonitor("M1", 1280, 100);
    EXPECT_EQ(layout(*display), (Layout{{"M0*", {0, 0, 1280, 1024}}, {"M1", {1280, 100, 1024, 768}},
                                        {added, {0, 544, 640, 480}}}));
    display->removeMonitor("M0");
    // The first monitor left takes over as primary.
    EXPECT_EQ(layout(*display), (Layout{{"M1*", {1280, 100, 1024, 768}}, {added, {0, 544, 640, 480}}}));
}

} // namespace
} // namespace vantora::e2e
