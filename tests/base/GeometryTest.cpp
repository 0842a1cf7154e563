/*
 * Tests Rect's edge rules, its union and its distance to a point, with y growing upwards.
 */
#include "base/Geometry.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(Rect, LeftAndTopEdgesAreInsideRightAndBottomAreNot)
{
    // x counts from 10 up to but not including 110, y from just above 20 up to and including 70.
    // The top edge is thus the one with the larger y.
    const Rect r{10, 20, 100, 50}; // x 10..110, y 20..70
    const struct
    {
        Point p;
        bool inside;
    } cases[] = {
        {{50, 40}, true},   {{10, 40}, true},    {{110, 40}, false}, {{50, 70}, true},
        {{50, 20}, false},  {{10, 70}, true},    {{110, 70}, false}, {{10, 20}, false},
        {{109.99, 20.01}, true}, {{9.99, 40}, false}, {{50, 70.01}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << ", " << c.p.y;

    // An empty rectangle contains nothing, not even its own origin.
    EXPECT_FALSE(Rect{}.contains({0, 0}));
}

TEST(Rect, UnionStartsFromTheNullRect)
{
    // Together a and b span x 0..25 and y -5..10, which gives {0, -5, 25, 15}.
    const Rect a{0, 0, 10, 10};
    const Rect b{20, -5, 5, 5};

    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(Rect::null().united(a), a);
    EXPECT_EQ(a.united(Rect::null()), a);
    EXPECT_TRUE(Rect::null().united(Rect::null()).isNull());
    EXPECT_EQ(a.united(b), (Rect{0, -5, 25, 15}));
    EXPECT_EQ(b.united(a), a.united(b));

    // An empty rectangle at a place is not the null rect: it still counts.
    EXPECT_EQ(a.united(Rect{-10, 30, 0, 0}), (Rect{-10, 0, 20, 30}));
}

TEST(Rect, DistanceToTheNearestPoint)
{
    // Every edge counts as distance 0 here, unlike in contains(). (103, 54) is 3 beyond in x and 4
    // in y, so 5 away.
    const Rect r{0, 0, 100, 50};
    const struct
    {
        Point p;
        double distance;
    } cases[] = {
        {{50, 25}, 0}, {{0, 0}, 0}, {{100, 50}, 0}, {{-30, 25}, 30}, {{50, 60}, 10}, {{103, 54}, 5}, {{-3, -4}, 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(r.distanceTo(c.p), c.distance) << c.p.x << ", " << c.p.y;
}

} // namespace
} // namespace vantora
