#include "E2eTest.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

namespace vantora::e2e {
namespace {

constexpr int inset = 16;
constexpr int badgeHeight = 40;
const Rgb startingOrange{255, 128, 0};

// Where a full badge's parts lie, in its own points.
constexpr double glyphCentreX = 29;
constexpr double glyphCentreY = 15;
constexpr double barLeft = 14;
constexpr double barTop = 29;
constexpr double barWidth = 30;
constexpr double barHeight = 5;

bool isActive(const Rgb& c)
{
    return c.chroma() >= 150 && hueDistance(c.hue(), startingOrange.hue()) <= 12;
}

// Badges under a scale factor: positions are checked in device pixels, the
// arrows and bars against the desk laid out in points.
class ScalingTest : public E2eTest
{
protected:
    // Merges X resources into the server's, as a desktop's settings do.
    void setResources(const std::string& text)
    {
        const TempDir dir("vantora-e2e-xrdb");
        const auto file = dir.path() / "resources";
        std::ofstream(file) << text << "\n";
        SpawnOptions options;
        options.args = {"-nocpp", "-merge", file.string()};
        options.env = display().environment();
        ASSERT_TRUE(Process::run("xrdb", std::move(options)).exitedWith(0));
    }

    WindowInfo badgeOn(const Rect& monitor)
    {
        const std::optional<WindowInfo> badge = settledBadgeOn(monitor);
        if (!badge)
            throw std::runtime_error("no settled badge on the monitor at " + std::to_string(monitor.x));
        return *badge;
    }

    // The picture of a badge once two looks agree: its animations are over.
    Image steadyPicture(const WindowInfo& badge)
    {
        Image last;
        waitUntil(
            [&] {
                Image now = x().grab(badge.geometry);
                const bool same = now.pixels == last.pixels;
                last = std::move(now);
                return same;
            },
            2s, 60ms);
        return last;
    }

    // How much of a badge's bar is filled, 0 to 1, read along its middle row.
    double barFill(const WindowInfo& badge, double scale)
    {
        const Image picture = steadyPicture(badge);
        const int y = int(std::lround((barTop + barHeight / 2) * scale));
        const int x0 = int(std::lround(barLeft * scale));
        const int width = int(std::lround(barWidth * scale));
        int filled = 0;
        for (int x = x0; x < x0 + width; ++x)
            filled += isActive(picture.at(x, y)) ? 1 : 0;
        return double(filled) / width;
    }

    // The direction a badge's arrow points, in radians counter-clockwise from
    // the right: from the glyph's centre to the centre of its white ink,
    // which the arrow's head pulls toward its tip.
    double arrowAngle(const WindowInfo& badge, double scale)
    {
        const Image picture = steadyPicture(badge);
        const double cx = glyphCentreX * scale, cy = glyphCentreY * scale, reach = 10 * scale;
        double sumX = 0, sumY = 0, weight = 0;
        for (int y = int(cy - reach); y < int(cy + reach); ++y) {
            for (int x = int(cx - reach); x < int(cx + reach); ++x) {
                const Rgb& p = picture.at(x, y);
                if (p.chroma() > 60 || p.brightness() < 160)
                    continue;
                const double w = p.brightness() - 100;
                sumX += (x + 0.5) * w;
                sumY += (y + 0.5) * w;
                weight += w;
            }
        }
        if (weight == 0)
            throw std::runtime_error("no arrow on the badge");
        return std::atan2(cy - sumY / weight, sumX / weight - cx);
    }
};

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// The difference of two angles, in degrees, on the circle.
double angleBetween(double a, double b)
{
    return std::abs(degrees(std::remainder(a - b, 2 * std::numbers::pi)));
}

// Xft.dpi 192: every monitor drawn at twice the size, the desk half as wide
// in points as in pixels.
TEST_F(ScalingTest, AUniformScaleKeepsNeighboursTouching)
{
    startXorg(threeMonitors);
    startDesktop({.compositor = true});
    setResources("Xft.dpi: 192");
    launchApp();

    std::vector<WindowInfo> placed;
    for (const MonitorPlacement& m : threeMonitors) {
        const WindowInfo badge = badgeOn(m.rect());
        EXPECT_EQ(badge.geometry.x, m.x + 2 * inset) << badge;
        EXPECT_EQ(badge.geometry.y, m.y + 2 * inset) << badge;
        EXPECT_EQ(badge.geometry.height, 2 * badgeHeight) << badge;
        placed.push_back(badge);
    }

    // One column left of the middle monitor, the pointer touches it: its
    // bar is empty, while the left monitor holds the pointer.
    input().moveTo(threeMonitors[1].x - 1, 300);
    EXPECT_TRUE(waitUntil([&] { return isActive(x().pixel(placed[0].geometry.x + 10, placed[0].geometry.y + 40)); }, 3s))
        << "the left monitor's badge is not lit";
    EXPECT_LE(barFill(placed[1], 2), 0.05);

    // A scale changed while running: still one badge per monitor.
    setResources("Xft.dpi: 96");
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(app().process().running()) << app().logs();
    for (const MonitorPlacement& m : threeMonitors)
        EXPECT_TRUE(settledBadgeOn(m.rect())) << "no single badge on the monitor at " << m.x;
}

// A 2x laptop with a 1x monitor on its right, tops aligned. In points the
// laptop is 1280x800 and the monitor starts at x 1280, 280 points below the
// laptop's bottom: the global space has the laptop's bottom-left at 0, 0.
TEST_F(ScalingTest, ALaptopAt2xBesideAMonitorAt1xTouchInPoints)
{
    const MonitorPlacement laptop{2560, 1600, 0, 0};
    const MonitorPlacement external{1920, 1080, 2560, 0};
    startXorg({laptop, external});
    startDesktop({.compositor = true});
    launchApp({{"QT_SCREEN_SCALE_FACTORS", "DUMMY0=2;DUMMY1=1"}});

    const WindowInfo onLaptop = badgeOn(laptop.rect());
    EXPECT_EQ(onLaptop.geometry.x, 2 * inset);
    EXPECT_EQ(onLaptop.geometry.y, 2 * inset);
    EXPECT_EQ(onLaptop.geometry.height, 2 * badgeHeight);
    const WindowInfo onExternal = badgeOn(external.rect());
    EXPECT_EQ(onExternal.geometry.x, external.x + inset);
    EXPECT_EQ(onExternal.geometry.y, inset);
    EXPECT_EQ(onExternal.geometry.height, badgeHeight);

    // One column left of the monitor: on the laptop, touching the monitor.
    input().moveTo(external.x - 1, 800);
    EXPECT_TRUE(waitUntil([&] { return isActive(x().pixel(onLaptop.geometry.x + 10, onLaptop.geometry.y + 40)); }, 3s))
        << "the laptop's badge is not lit";
    EXPECT_LE(barFill(badgeOn(external.rect()), 1), 0.05);

    // The laptop's bottom-right corner: the monitor's arrow points down and
    // to the left, as the desk lies in points.
    input().moveTo(2500, 1580);
    const WindowInfo arrowBadge = badgeOn(external.rect());
    const double pointerX = 2500 / 2.0, pointerY = 800 - 1580 / 2.0;
    const double centreX = 1280 + inset + arrowBadge.geometry.width / 2.0;
    const double centreY = 800 - (inset + badgeHeight / 2.0);
    const double angle = std::atan2(pointerY - centreY, pointerX - centreX);
    const double seen = arrowAngle(arrowBadge, 1);
    EXPECT_LE(angleBetween(seen, angle), 6) << "arrow at " << degrees(seen) << "°, the desk says " << degrees(angle)
                                            << "°";

    // Far out on the monitor: the laptop's bar as far as the desk's extent
    // says (the pointer 1700 points right of the laptop and 100 below it, the
    // desk's far corner 1920 right and 280 below).
    input().moveTo(external.x + 1700, 900);
    const double fill = std::hypot(1700.0, 100.0) / std::hypot(1920.0, 280.0);
    EXPECT_NEAR(barFill(badgeOn(laptop.rect()), 2), fill, 0.04);

    // Dragged on the laptop, the badge follows the pointer pixel for pixel
    // and its place is kept in points.
    const WindowInfo before = badgeOn(laptop.rect());
    altDrag(before, 240, 300);
    const Rect expected{before.geometry.x + 240, before.geometry.y + 300, before.geometry.width, 2 * badgeHeight};
    EXPECT_TRUE(waitUntil([&] { return badgeOn(laptop.rect()).geometry == expected; }, 3s))
        << "dragged to " << badgeOn(laptop.rect()) << ", expected " << expected;
    std::optional<std::pair<double, double>> saved;
    EXPECT_TRUE(waitUntil([&] { return bool(saved = savedOffset(defaults(), "v0-m0-s0-DUMMY0")); }, 3s));
    EXPECT_EQ(saved, (std::pair{expected.x / 2.0, 800 - (expected.y / 2.0 + badgeHeight)}));
}

} // namespace
} // namespace vantora::e2e
