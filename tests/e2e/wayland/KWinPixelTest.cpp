#include "KWinSession.h"

#include "harness/App.h"
#include "harness/Hook.h"
#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace vantora::e2e {
namespace {

// What KWin shows of the program, read from its screenshots in device
// pixels, on outputs of scale 1, 2 and 1.5.
class KWinPixelTest : public ::testing::TestWithParam<double>
{
protected:
    static constexpr int width = 1600;
    static constexpr int height = 900;

    struct PixelRect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    void SetUp() override
    {
        if (const std::string whyNot = kwin_.start({.width = width, .height = height, .outputs = 3, .scale = scale()});
            !whyNot.empty())
            GTEST_SKIP() << whyNot;
        Environment env = home_.environmentWithoutDisplay();
        for (const auto& [name, value] : kwin_.clientEnvironment())
            env[name] = value;
        app_.emplace(VANTORA_E2E_APP, home_, env);
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 20s)) << app_->logs() << kwin_.log();
    }

    double scale() const { return GetParam(); }

    std::vector<nlohmann::json> badges() const { return hook_.badges(); }

    // A frame in the global space (y up from the bottom of the first
    // output) as the device pixels it covers in the screenshot.
    PixelRect pixels(const nlohmann::json& frame) const
    {
        const double x = frame[0].get<double>();
        const double top = height - frame[1].get<double>() - frame[3].get<double>();
        const int left = int(std::floor(x * scale()));
        const int up = int(std::floor(top * scale()));
        return {left, up, int(std::ceil((x + frame[2].get<double>()) * scale())) - left,
                int(std::ceil((top + frame[3].get<double>()) * scale())) - up};
    }

    Screenshot part(const Screenshot& shot, const PixelRect& r) const { return shot.part(r.x, r.y, r.width, r.height); }

    // The pointer on output i and every badge at rest, lit or pointing.
    void pointAt(int x, int y, std::size_t output)
    {
        ASSERT_TRUE(kwin_.input({"move", std::to_string(x), std::to_string(y)})) << kwin_.log();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto all = badges();
                if (all.size() != 3)
                    return false;
                for (std::size_t b = 0; b < all.size(); ++b) {
                    if (all[b]["animating"].get<bool>() || all[b]["here"].get<bool>() != (b == output))
                        return false;
                }
                return true;
            },
            5s))
            << "pointer at " << x << "," << y;
        // The last frame reaches the screen.
        std::this_thread::sleep_for(300ms);
    }

    Screenshot shoot(const std::string& name)
    {
        std::string whyNot;
        std::optional<Screenshot> shot = kwin_.screenshot(name, &whyNot);
        if (!shot)
            ADD_FAILURE() << "no screenshot: " << whyNot;
        return shot.value_or(Screenshot());
    }

    KWinSession kwin_;
    AppHome home_;
    Hook hook_{home_.hookSocket()};
    std::optional<App> app_;
};

// Brightly coloured: the active colour of a bar's fill, not the dark pill,
// its white glyphs or grey text.
int colouredPixels(const Screenshot& shot)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            count += shot.pixel(x, y).chroma() > 80;
        }
    }
    return count;
}

// After each move the badges show what the program would draw afresh: the
// whole arrow turned toward the pointer, the whole bar, the whole glyph.
TEST_P(KWinPixelTest, AfterEveryMoveEachBadgeShowsWhatAFullRepaintShows)
{
    const std::vector<std::array<int, 3>> moves{
        {2 * width + width / 2, height / 2, 2}, {width / 2, height / 2, 0},    {width + 800, 700, 1},
        {2 * width + 100, 100, 2},              {2 * width + 1500, 850, 2},    {width + 50, 450, 1},
    };
    // Coloured pixels of the first badge's bar with the pointer near its
    // output and at the far end of the arrangement.
    int near = -1;
    int far = -1;
    for (const auto& [x, y, output] : moves) {
        SCOPED_TRACE("pointer at " + std::to_string(x) + "," + std::to_string(y));
        pointAt(x, y, std::size_t(output));
        const auto placed = badges();
        const Screenshot sent = shoot("moved");
        hook_.ask("redraw");
        std::this_thread::sleep_for(400ms);
        const Screenshot whole = shoot("redrawn");
        for (std::size_t b = 0; b < placed.size(); ++b) {
            const PixelRect r = pixels(placed[b]["frame"]);
            EXPECT_EQ(part(sent, r).differingPixels(part(whole, r)), 0)
                << "badge " << b << " differs from its full repaint";
        }
        if (x == width + 50)
            near = colouredPixels(part(sent, pixels(placed[0]["frame"])));
        if (x == 2 * width + 1500)
            far = colouredPixels(part(sent, pixels(placed[0]["frame"])));
    }
    EXPECT_GT(near, 0);
    EXPECT_GT(far, near * 3) << "the bar fills with the distance";
}

// Text and edges at the output's resolution, not pixels of scale 1 blown
// up. An enlarged picture is no copy of its own nearest-pixel shrink and
// enlarge here: KWin enlarges with smoothing. Its edges rise in as many
// more, lower steps instead, which the same picture shrunk back does not:
// drawn at scale 1 the badges' steepness was 0.56-0.67 of their shrunk
// copies', drawn at the output's 0.76-0.85.
class KWinScaledPixelTest : public KWinPixelTest
{
};

TEST_P(KWinScaledPixelTest, BadgesAndCardsAreDrawnAtTheOutputsScale)
{
    constexpr double steepAsShrunk = 0.72;
    pointAt(width + width / 2, height / 2, 1);
    const Screenshot shot = shoot("badges");
    for (const auto& badge : badges()) {
        const Screenshot picture = part(shot, pixels(badge["frame"]));
        const double steep = picture.edgeSteepness();
        const double shrunk = picture.nearestShrunk(scale()).edgeSteepness();
        EXPECT_GT(steep, steepAsShrunk * shrunk) << badge["display"] << ": " << steep << " vs " << shrunk;
    }

    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return hook_.ask("overlays")["overlays"].size() == 3; }, 5s));
    std::this_thread::sleep_for(1s); // faded in
    const Screenshot cards = shoot("cards");
    for (int output = 0; output < 3; ++output) {
        // The middle of the output, where the card's title stands.
        const int side = int(200 * scale());
        const int x = int((output * width + width / 2) * scale()) - side;
        const int y = int(height / 2 * scale()) - side / 2;
        const Screenshot title = cards.part(x, y, 2 * side, side);
        const double steep = title.edgeSteepness();
        const double shrunk = title.nearestShrunk(scale()).edgeSteepness();
        EXPECT_GT(steep, steepAsShrunk * shrunk) << "card " << output << ": " << steep << " vs " << shrunk;
    }
}

// An output's scale and another's turn change while the cards show: the
// cards end as ever, and the badge of the output now at scale 2 is drawn
// afresh at 2.
class KWinOutputChangeTest : public KWinPixelTest
{
};

TEST_P(KWinOutputChangeTest, ScaleAndTransformChangedWhileTheCardsShowLeaveNothingWrong)
{
    pointAt(width / 2, height / 2, 0);
    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return hook_.ask("overlays")["overlays"].size() == 3; }, 5s));
    ASSERT_TRUE(kwin_.changeOutput({"scale", "Virtual-1", "2"})) << kwin_.log();
    ASSERT_TRUE(kwin_.changeOutput({"transform", "Virtual-2", "90"})) << kwin_.log();
    EXPECT_TRUE(waitUntil([&] { return hook_.ask("overlays")["overlays"].empty(); }, 10s)) << "the cards end";
    ASSERT_TRUE(app_->process().running()) << app_->logs();

    // Virtual-1 keeps its 1600x900 pixels, 800x450 points now, at its place
    // in the layout.
    std::optional<nlohmann::json> badge;
    ASSERT_TRUE(waitUntil(
        [&] {
            badge.reset();
            for (const auto& each : badges()) {
                if (each["display"] == "Virtual-1" && !each["animating"].get<bool>()
                    && each["frame"][0].get<double>() < width + 800)
                    badge = each;
            }
            return badge.has_value();
        },
        5s))
        << nlohmann::json(badges()).dump();
    std::this_thread::sleep_for(500ms);
    const auto shot = kwin_.screenshotOf("Virtual-1", "rescaled");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), width) << "the output in its device pixels";
    const auto& frame = (*badge)["frame"];
    const int x = 2 * (int(frame[0].get<double>()) - width);
    const int y = 2 * (height - int(frame[1].get<double>() + frame[3].get<double>()));
    const Screenshot picture = shot->part(x, y, 2 * int(frame[2].get<double>()), 2 * int(frame[3].get<double>()));
    EXPECT_LT(picture.pixel(picture.height() / 2, 4).brightness(), 0x60) << "the badge where it was placed";
    const double steep = picture.edgeSteepness();
    const double shrunk = picture.nearestShrunk(2).edgeSteepness();
    EXPECT_GT(steep, 0.72 * shrunk) << "drawn at the new scale: " << steep << " vs " << shrunk;
}

std::string scaleName(const ::testing::TestParamInfo<double>& info)
{
    return "Scale" + std::to_string(int(info.param * 10));
}

INSTANTIATE_TEST_SUITE_P(Scales, KWinPixelTest, ::testing::Values(1.0, 2.0, 1.5), scaleName);
INSTANTIATE_TEST_SUITE_P(Scales, KWinScaledPixelTest, ::testing::Values(2.0, 1.5), scaleName);
// From scale 1 to 2.
INSTANTIATE_TEST_SUITE_P(Scales, KWinOutputChangeTest, ::testing::Values(1.0), scaleName);

} // namespace
} // namespace vantora::e2e
