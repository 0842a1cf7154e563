/*
 * Checks how areasOf reads a report: eight whole numbers a screen, x, y, width and height of the
 * screen and then of its free part, with semicolons between screens. One bad entry leaves the
 * whole report without areas.
 */
#include "platform/wayland/KWinFreeAreas.h"

#include <gtest/gtest.h>

#include <climits>

namespace vantora {
namespace {

TEST(KWinFreeAreas, AReportGivesEachScreenAndItsFreePart)
{
    const auto areas = KWinFreeAreas::areasOf(
        QStringLiteral("0,0,1920,1080,0,32,1920,1048;-1280,-200,1280,1024,-1280,-200,1280,990;"));
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].screen, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(areas[0].free, QRect(0, 32, 1920, 1048));
    EXPECT_EQ(areas[1].screen, QRect(-1280, -200, 1280, 1024));
    EXPECT_EQ(areas[1].free, QRect(-1280, -200, 1280, 990));
    // The report names no output, so the field stays empty.
    EXPECT_TRUE(areas[0].output.isEmpty());

    // As far as QRect reaches.
    const auto edge = KWinFreeAreas::areasOf(QStringLiteral("2147483646,-2147483647,1,1,2147483646,-2147483647,1,1"));
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0].free, QRect(QPoint(INT_MAX - 1, INT_MIN + 1), QSize(1, 1)));
}

TEST(KWinFreeAreas, AReportThatIsNotOneGivesNoAreas)
{
    // An edge has to fit an int too: 2 + 2147483646 is one past the largest. In the last case each
    // number fits, but QRect keeps its right edge as x + width - 1, which would fall below the
    // least int.
    const struct
    {
        const char* name;
        const char* report;
    } cases[] = {
        {"seven numbers", "0,0,1920,1080,0,32,1920"},
        {"a word", "0,0,1920,1080,0,32,1920,wide"},
        {"a fraction", "0,0,1920,1080,0,32,1920,1048.5"},
        {"one good screen, one bad", "0,0,1920,1080,0,32,1920,1048;1,2"},
        {"a negative width", "0,0,-1920,1080,0,0,1,1"},
        {"a negative height", "0,0,1920,1080,0,0,1,-1"},
        {"a far edge past an int", "2,0,2147483646,1,0,0,1,1"},
        {"a free part past an int", "0,0,1,1,0,2147483000,1,2147483000"},
        {"an empty screen at an int's least", "0,0,1,1,-2147483648,0,0,1"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(KWinFreeAreas::areasOf(QString::fromLatin1(c.report)).empty()) << c.name;
}

} // namespace
} // namespace vantora
