/*
 * Checks how the free area of a monitor is computed from what X11 panels reserve. X11WorkArea
 * turns raw property numbers into struts or rectangles, and WorkArea::freeArea() applies them to
 * one monitor. Struts are measured from the edges of the whole root window and not of the monitor;
 * published work areas take precedence over them.
 */
#include "platform/WorkArea.h"
#include "platform/x11/X11WorkArea.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace vantora {
namespace {

using Edge = Strut::Edge;

TEST(WorkArea, StrutsAreReadFromBothPropertyForms)
{
    // _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then start and end
    // along each edge in that order.
    const std::vector<std::uint32_t> partial{0, 60, 40, 0, 0, 0, 10, 700, 0, 1919, 0, 0};
    // Left and bottom are 0 and produce no strut. Right is 60 with the range 10 to 700, top 40
    // with the range 0 to 1919.
    EXPECT_EQ(X11WorkArea::strutsOf(partial),
              (std::vector<Strut>{{Edge::right, 60, 10, 700}, {Edge::top, 40, 0, 1919}}));
    // _NET_WM_STRUT: whole edges.
    const std::vector<std::uint32_t> full{0, 0, 0, 30};
    // The short form has no range, so the strut covers the edge from 0 to INT_MAX.
    EXPECT_EQ(X11WorkArea::strutsOf(full), (std::vector<Strut>{{Edge::bottom, 30, 0, INT_MAX}}));
    // Two numbers fit neither form, so nothing is read from them.
    EXPECT_TRUE(X11WorkArea::strutsOf(std::vector<std::uint32_t>{40, 0}).empty());
}

// Three monitors side by side, tops aligned, on a 4224x1080 root window.
const QSize root(4224, 1080);
const QRect left(0, 0, 1920, 1080);
const QRect middle(1920, 0, 1280, 1024);
const QRect right(3200, 0, 1024, 768);

TEST(WorkArea, AStrutShrinksTheMonitorItsPanelStandsOn)
{
    // A strut acts on the monitors its inner edge lies on. The bottom panel reserves 1080 - 994 =
    // 86 from the root's bottom, which leaves the middle monitor 994 of its 1024 rows. The right
    // one ends at 4224 - 60 = 4164, so 964 columns remain from 3200. The left strut of 1950 passes
    // over the whole left monitor but takes only 30 columns from the middle one.
    const struct
    {
        const char* name;
        Strut strut;
        QRect left, middle, right;
    } cases[] = {
        {"a top panel on the left monitor", {Edge::top, 40, 0, 1919}, {0, 40, 1920, 1040}, middle, right},
        {"a bottom panel on the shorter middle monitor, measured from the root's bottom",
         {Edge::bottom, 1080 - 994, 1920, 3199}, left, {1920, 0, 1280, 994}, right},
        {"a left panel", {Edge::left, 50, 0, 1079}, {50, 0, 1870, 1080}, middle, right},
        {"a right panel on the right monitor", {Edge::right, 60, 0, 767}, left, middle, {3200, 0, 964, 768}},
        {"a panel on an inner edge spans the monitors before it but stands on one",
         {Edge::left, 1950, 0, 1023}, left, {1950, 0, 1250, 1024}, right},
        {"a strut over a whole edge reaches every monitor its inner edge lies on",
         {Edge::top, 30, 0, INT_MAX}, {0, 30, 1920, 1050}, {1920, 30, 1280, 994}, {3200, 30, 1024, 738}},
        {"a stretch beside the monitor leaves it alone", {Edge::top, 40, 3200, 4223}, left, middle, {3200, 40, 1024, 728}},
        {"a strut that would leave nothing is not believed", {Edge::top, 1080, 0, 1919}, left, middle, right},
    };
    for (const auto& c : cases) {
        // The second list, the published areas, stays empty so that the struts decide.
        const Reservations reserved{{c.strut}, {}};
        EXPECT_EQ(WorkArea::freeArea(left, reserved, root), c.left) << c.name;
        EXPECT_EQ(WorkArea::freeArea(middle, reserved, root), c.middle) << c.name;
        EXPECT_EQ(WorkArea::freeArea(right, reserved, root), c.right) << c.name;
    }
}

TEST(WorkArea, PublishedWorkAreasAreUsedInsteadOfStruts)
{
    // The strut of 100 would move the left monitor's top to 100; the expected 32 shows that it is
    // ignored.
    const Reservations reserved{{{Edge::top, 100, 0, INT_MAX}}, {{0, 32, 1920, 1048}, {1920, 0, 1280, 1024}}};
    EXPECT_EQ(WorkArea::freeArea(left, reserved, root), QRect(0, 32, 1920, 1048));
    EXPECT_EQ(WorkArea::freeArea(middle, reserved, root), middle);
    EXPECT_EQ(WorkArea::freeArea(right, reserved, root), right) << "no published area: all of it";
}

// Numbers no X server gives, as a faulty panel may still write them: held to
// what X11 can express, so the far edges are computed without overflow.
TEST(WorkArea, PublishedAreasWithHugeNumbersAreHeldToX11Range)
{
    // Two rectangles of four numbers each. 0xFFFFFFFF would be -1 as a signed int; it is cut to
    // 0xFFFF instead.
    const std::vector<std::uint32_t> written{0, 30, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const std::vector<QRect> areas = X11WorkArea::areasOf(written);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], QRect(0, 30, 1, 0xFFFF));
    EXPECT_EQ(areas[1], QRect(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF));
    // The huge height is cut to the monitor: 1080 - 30 = 1050.
    EXPECT_EQ(WorkArea::freeArea(left, {{}, areas}, root), QRect(0, 30, 1, 1050));
}

} // namespace
} // namespace vantora
