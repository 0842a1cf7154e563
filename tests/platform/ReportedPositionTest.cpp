/*
 * Pins down which argument lists are accepted as a position: exactly two finite numbers within a
 * limited range, with anything else giving an empty result.
 */
#include "platform/wayland/ReportedPosition.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantora {
namespace {

TEST(ReportedPositionTest, TakesTwoFiniteNumbersOfAnyNumericType)
{
    EXPECT_EQ(reportedPosition({3000, 50}), QPointF(3000, 50));
    EXPECT_EQ(reportedPosition({-1600.5, 899.25}), QPointF(-1600.5, 899.25));
    EXPECT_EQ(reportedPosition({qlonglong(12), uint(7)}), QPointF(12, 7));
    // The limit itself is still accepted, on both sides of zero; 1'000'001 is refused in the next
    // test.
    EXPECT_EQ(reportedPosition({1'000'000, -1'000'000}), QPointF(1'000'000, -1'000'000));
}

TEST(ReportedPositionTest, RefusesWhatIsNoPosition)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The text "10" and true are refused although QVariant could convert both to a number: the
    // type counts, not convertibility.
    const QVariantList cases[] = {
        {},
        {10},
        {10, 20, 30},
        {QStringLiteral("10"), 20},
        {10, QVariant()},
        {true, 20},
        {nan, 20},
        {10, inf},
        {-inf, 10},
        {1'000'001, 0},
        {0, qlonglong(1) << 53},
        {QVariantList{10, 20}, 0},
    };
    for (const QVariantList& arguments : cases)
        EXPECT_FALSE(reportedPosition(arguments)) << QVariant(arguments).toString().toStdString();
}

} // namespace
} // namespace vantora
