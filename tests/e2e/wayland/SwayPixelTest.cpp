#include "Screenshot.h"
#include "SwaySession.h"

#include "harness/App.h"
#include "harness/Hook.h"
#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vantora::e2e {
namespace {

// The program on a headless sway whose outputs are all at scale 2, judged on
// grim's screenshots at that scale. (Sway 1.7 offers clients no fractional
// scale: at 1.5 they draw at 2 and sway shrinks it, which its software
// renderer does so coarsely that it cannot be told on the pixels from a
// picture drawn at 1 and enlarged.)
class SwayPixelTest : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        session_ = SwaySession::start(whyNot, SwaySession::scaleConfig(scale()));
        if (!session_)
            GTEST_SKIP() << whyNot;
        app_.emplace(VANTORA_E2E_APP, home_, session_->appEnvironment(home_), "vantora", std::vector<std::string>{},
                     session_->user());
        ASSERT_TRUE(waitUntil([&] { return badges().size() == 3; }, 20s)) << app_->logs();
        layout_ = session_->layout();
        ASSERT_EQ(layout_.size(), 3u);
    }

    double scale() const { return GetParam(); }

    std::vector<nlohmann::json> badges() const { return hook_.badges(); }

    std::optional<Screenshot> shoot(const std::string& name)
    {
        const auto path = session_->screenshot(name);
        return path ? Screenshot::read(*path) : std::nullopt;
    }

    // A frame in the global space as the pixels it covers in the screenshot.
    Screenshot part(const Screenshot& shot, const nlohmann::json& frame) const
    {
        const int primaryHeight = layout_.front().height;
        const double x = frame[0].get<double>();
        const double top = primaryHeight - frame[1].get<double>() - frame[3].get<double>();
        const int left = int(std::floor(x * scale()));
        const int up = int(std::floor(top * scale()));
        return shot.part(left, up, int(std::ceil((x + frame[2].get<double>()) * scale())) - left,
                         int(std::ceil((top + frame[3].get<double>()) * scale())) - up);
    }

    std::unique_ptr<SwaySession> session_;
    std::vector<SwaySession::Output> layout_;
    AppHome home_;
    Hook hook_{home_.hookSocket()};
    std::optional<App> app_;
};

// Sway enlarges a picture drawn at scale 1 without smoothing: into blocks of
// 2×2 equal pixels, the same as its own nearest-pixel shrink-and-enlarge.
// Drawn at scale 2, 3-6 % of a badge's or card's pixels differ from it.
int blockyPixels(const Screenshot& picture, double scale)
{
    return picture.width() * picture.height() - picture.differingPixels(picture.nearestShrunkAndEnlarged(scale), 8);
}

TEST_P(SwayPixelTest, BadgesAndCardsAreDrawnAtTheOutputsScale)
{
    const auto placed = badges();
    std::optional<Screenshot> shot;
    // Drawn: the dark pill where sway's default background is grey.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = shoot("badges");
            if (!shot)
                return false;
            for (const auto& badge : placed) {
                const Screenshot picture = part(*shot, badge["frame"]);
                if (picture.width() == 0 || picture.pixel(picture.height() / 2, 2).r > 0x30)
                    return false;
            }
            return true;
        },
        10s, 250ms))
        << session_->log();
    ASSERT_EQ(shot->width(), (layout_.back().x + layout_.back().width) * scale()) << "screenshot at the outputs' scale";
    for (const auto& badge : placed) {
        const Screenshot picture = part(*shot, badge["frame"]);
        const int size = picture.width() * picture.height();
        EXPECT_LT(blockyPixels(picture, scale()), size - size / 50) << badge["display"];
    }

    hook_.ask("choose identify");
    ASSERT_TRUE(waitUntil([&] { return hook_.ask("overlays")["overlays"].size() == 3; }, 5s));
    std::this_thread::sleep_for(1s); // faded in
    shot = shoot("cards");
    ASSERT_TRUE(shot);
    for (const auto& output : layout_) {
        // The middle of the output, where the card's title stands.
        const int side = int(150 * scale());
        const Screenshot title = shot->part(int((output.x + output.width / 2) * scale()) - side,
                                            int(output.height / 2 * scale()) - side / 2, 2 * side, side);
        const int size = title.width() * title.height();
        EXPECT_LT(blockyPixels(title, scale()), size - size / 100) << output.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayPixelTest, ::testing::Values(2.0),
                         [](const auto& info) { return "Scale" + std::to_string(int(info.param * 10)); });

} // namespace
} // namespace vantora::e2e
