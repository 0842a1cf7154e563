#include "platform/GlobalSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace vantora {
namespace {

// A 1920x1080 display at the root's origin, and the primary, 1280x720, to its
// right and 300 pixels lower.
const QRect left(0, 0, 1920, 1080);
const QRect primary(1920, 300, 1280, 720);

TEST(GlobalSpace, OriginIsTheBottomLeftOfThePrimaryDisplay)
{
    const GlobalSpace space(primary);

    EXPECT_EQ(space.fromQt(primary), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(space.fromQt(left), (Rect{-1920, -60, 1920, 1080}));
    EXPECT_EQ(space.fromQt(QPointF(1920, 300)), (Point{0, 720}));
    EXPECT_EQ(space.fromQt(QPointF(1920, 1020)), (Point{0, 0}));
    EXPECT_EQ(space.fromQt(QPointF(0, 0)), (Point{-1920, 1020}));

    EXPECT_EQ(space.toQt(Rect{-1920, -60, 1920, 1080}), QRectF(left));
    EXPECT_EQ(space.topLeftInQt({0, 0}, 720), QPointF(1920, 300));
    EXPECT_EQ(space.topLeftInQt({100, -60}, 40), QPointF(2020, 1040));

    const QRectF odd(-17.5, 2000.25, 33.5, 7.75);
    EXPECT_EQ(space.toQt(space.fromQt(odd)), odd);
}

// Pixel coordinates on both sides of each edge of [first, last], and one in
// the middle.
std::vector<int> aroundEdges(int first, int last)
{
    std::vector<int> values;
    for (int d = -2; d <= 2; ++d) {
        values.push_back(first + d);
        values.push_back(last + d);
    }
    values.push_back((first + last) / 2);
    return values;
}

// With the conversion, the global edge rule picks exactly the pixels that Qt
// counts as inside a rectangle.
TEST(GlobalSpace, EdgeRuleMatchesQtPixelContainment)
{
    const GlobalSpace space(primary);
    for (const QRect& r : {left, primary, QRect(-40, 1500, 8, 5)}) {
        const Rect global = space.fromQt(r);
        for (const int y : aroundEdges(r.top(), r.bottom())) {
            for (const int x : aroundEdges(r.left(), r.right()))
                EXPECT_EQ(global.contains(space.fromQt(QPointF(x, y))), r.contains(x, y)) << x << ", " << y;
        }
    }
}

TEST(GlobalSpace, CurrentIsBuiltOnThePrimaryScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect geometry = screen->geometry();

    EXPECT_EQ(GlobalSpace::current().fromQt(geometry), (Rect{0, 0, double(geometry.width()), double(geometry.height())}));
}

} // namespace
} // namespace vantora
