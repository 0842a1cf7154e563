/*
 * Checks how DeskSpace lays out displays of different scales on one desk measured in points, and
 * how it maps places between that desk, device pixels and the toolkit's coordinates. In all the
 * layouts the first screen is the primary: its bottom-left corner is the origin and y grows
 * upwards, while device and toolkit rows grow downwards. The other displays are placed from the
 * edges they share in device pixels, so neighbours stay joined even where the toolkit's own
 * coordinates leave a gap between them.
 */
#include "platform/DeskSpace.h"
#include "platform/GlobalSpace.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantora {
namespace {

// A screen as Qt reports it under a scale: the origin in device pixels, the
// size in points.
DeviceScreen qtScreen(QRect device, double scale)
{
    // Only the size is divided: 2560x1600 at scale 2 becomes 1280x800 points, while the corner
    // stays at its device position.
    return {device, scale, QRect(device.topLeft(), (QSizeF(device.size()) / scale).toSize())};
}

// The frames are listed in the order of the screens, given as x, y of the bottom edge, width and
// height.
struct Layout
{
    const char* name;
    std::vector<DeviceScreen> screens;
    std::vector<Rect> frames;
};

// For the aligned bottoms, the shared edge starts at device row 520, which is 260 points down the
// 2x laptop, so at height 800 - 260 = 540. The monitor's top goes there, and its bottom ends up at
// 540 - 1080 = -540.
TEST(DeskSpace, DisplaysThatTouchOnTheDeskTouchInPoints)
{
    const Layout layouts[] = {
        {"one scale of 1: the device layout, y up from the primary's bottom",
         {qtScreen({1920, 300, 1280, 720}, 1), qtScreen({0, 0, 1920, 1080}, 1)},
         {{0, 0, 1280, 720}, {-1920, -60, 1920, 1080}}},
        {"one scale of 2 everywhere: half the device layout",
         {qtScreen({0, 0, 1920, 1080}, 2), qtScreen({1920, 0, 1280, 1024}, 2), qtScreen({3200, 0, 1024, 768}, 2)},
         {{0, 0, 960, 540}, {960, 28, 640, 512}, {1600, 156, 512, 384}}},
        {"a 2x laptop with a 1x monitor on its right, tops aligned",
         {qtScreen({0, 0, 2560, 1600}, 2), qtScreen({2560, 0, 1920, 1080}, 1)},
         {{0, 0, 1280, 800}, {1280, -280, 1920, 1080}}},
        {"the 1x monitor on the laptop's left",
         {qtScreen({1920, 0, 2560, 1600}, 2), qtScreen({0, 0, 1920, 1080}, 1)},
         {{0, 0, 1280, 800}, {-1920, -280, 1920, 1080}}},
        {"bottoms aligned: joined where the shared stretch starts",
         {qtScreen({0, 0, 2560, 1600}, 2), qtScreen({2560, 520, 1920, 1080}, 1)},
         {{0, 0, 1280, 800}, {1280, -540, 1920, 1080}}},
        {"a 2x monitor below a 1x primary",
         {qtScreen({0, 0, 1920, 1080}, 1), qtScreen({0, 1080, 3840, 2160}, 2)},
         {{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}}},
        {"a chain: each placed against the one it touches",
         {qtScreen({0, 0, 2560, 1600}, 2), qtScreen({2560, 0, 1920, 1080}, 1), qtScreen({4480, 0, 2560, 1440}, 2)},
         {{0, 0, 1280, 800}, {1280, -280, 1920, 1080}, {3200, 80, 1280, 720}}},
        {"apart from the rest: its device offset in the nearest one's scale",
         {qtScreen({0, 0, 1000, 1000}, 1), qtScreen({3000, 0, 2000, 2000}, 2)},
         {{0, 0, 1000, 1000}, {3000, 0, 1000, 1000}}},
        {"a mirror: the same place",
         {qtScreen({0, 0, 1920, 1080}, 1), qtScreen({0, 0, 1920, 1080}, 1)},
         {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}},
    };
    for (const Layout& layout : layouts) {
        const DeskSpace desk(layout.screens);
        ASSERT_EQ(desk.size(), layout.frames.size()) << layout.name;
        for (std::size_t i = 0; i < layout.frames.size(); ++i)
            EXPECT_EQ(desk.frame(i), layout.frames[i]) << layout.name << ", screen " << i;
    }
}

TEST(DeskSpace, ThePointerCrossesBetweenScalesWithoutAJump)
{
    // Bottoms aligned: the shared stretch of the edge starts at device row 520.
    const DeskSpace desk({qtScreen({0, 0, 2560, 1600}, 2), qtScreen({2560, 520, 1920, 1080}, 1)});

    // The last device column of the laptop: 2559 / 2 = 1279.5. One pixel further the monitor takes
    // over at 1280, at the same height of 540.
    EXPECT_EQ(desk.fromDevice(QPoint(2559, 520)), (Point{1279.5, 540}));
    EXPECT_EQ(desk.fromDevice(QPoint(2560, 520)), (Point{1280, 540}));
    EXPECT_EQ(desk.fromDevice(QPoint(0, 0)), (Point{0, 800}));
    EXPECT_EQ(desk.fromDevice(QPoint(2560 + 100, 520 + 10)), (Point{1380, 530}));
    // Off every display (a root window larger than the monitors): mapped
    // through the nearest one.
    EXPECT_EQ(desk.fromDevice(QPoint(4000, 400)), (Point{2720, 660}));
}

TEST(DeskSpace, ConvertsToAndFromTheToolkitThroughTheDisplayHoldingThePlace)
{
    // Qt: laptop (0, 0, 1280x800), monitor (2560, 0, 1920x1080): a gap between.
    const DeskSpace desk({qtScreen({0, 0, 2560, 1600}, 2), qtScreen({2560, 0, 1920, 1080}, 1)});

    // A badge 16 points in from the monitor's top-left corner.
    const Rect badge{1296, 800 - 16 - 40, 200, 40};
    EXPECT_EQ(desk.toToolkit(badge), QRectF(2576, 16, 200, 40));
    // A point is mapped without a height to subtract: 16 below the top is 784, the badge's top
    // edge and not its bottom.
    EXPECT_EQ(desk.fromToolkit(QPointF(2576, 16)), (Point{1296, 784}));
    // And on the laptop.
    EXPECT_EQ(desk.toToolkit({16, 744, 200, 40}), QRectF(16, 16, 200, 40));
    EXPECT_EQ(desk.fromToolkit(QPointF(16, 16)), (Point{16, 784}));
    // A window whose centre lies on the monitor is placed by it, even where
    // its left end is still over the laptop.
    EXPECT_EQ(desk.toToolkit({1200, 700, 200, 40}), QRectF(2480, 60, 200, 40));
}

// Without scaling, both mappings have to agree with GlobalSpace, which knows only the primary's
// rectangle. The sample points include the last pixel of the left screen and the first of the
// primary.
TEST(DeskSpace, WithScaleOneEverywhereItIsTheToolkitsOwnSpace)
{
    const QRect primary(1920, 300, 1280, 720);
    const DeskSpace desk({qtScreen(primary, 1), qtScreen({0, 0, 1920, 1080}, 1), qtScreen({3200, 0, 1024, 768}, 1)});
    const GlobalSpace flat(primary);
    for (const QPoint p : {QPoint(0, 0), QPoint(1919, 1079), QPoint(1920, 300), QPoint(2500, 1019), QPoint(4000, 700)}) {
        EXPECT_EQ(desk.fromDevice(p), flat.fromQt(QPointF(p))) << p.x() << "," << p.y();
        EXPECT_EQ(desk.fromToolkit(QPointF(p)), flat.fromQt(QPointF(p))) << p.x() << "," << p.y();
    }
    const Rect window{-1900, 100, 300, 40};
    EXPECT_EQ(desk.toToolkit(window), flat.toQt(window));
}

TEST(DeskSpace, AnEmptyDeskHasNoDisplays)
{
    const DeskSpace desk;
    EXPECT_EQ(desk.size(), 0u);
    // With no display to map through, the point comes back unchanged, without turning y around.
    EXPECT_EQ(desk.fromDevice(QPoint(5, 7)), (Point{5, 7}));
}

} // namespace
} // namespace vantora
