/*
 * Starts a painted sway session for each test and checks it from three sides: the layout sway
 * reports, the output that gains focus as the virtual pointer moves, and the pixels of a
 * screenshot. The expected geometry comes from SwaySession::outputs(), whose order must match the
 * colours in backgrounds, as the two are paired by index. A session that can't start skips the
 * test with its reason instead of failing it.
 */
#include "Screenshot.h"
#include "SwaySession.h"

#include "harness/Wait.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vantora::e2e {
namespace {

// Each output painted in a colour of its own, so a screenshot shows where
// each one lies.
const std::vector<Rgb> backgrounds{{0xc0, 0x20, 0x20}, {0x20, 0xc0, 0x20}, {0x20, 0x20, 0xc0}};

class SwayTestBed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        session_ = SwaySession::start(whyNot, SwaySession::solidBackgrounds(backgrounds));
        if (!session_)
            GTEST_SKIP() << whyNot;
    }

    // Parses without exceptions: an empty or broken answer becomes a discarded value, which is no
    // array, so the result is an empty name and a polling caller simply tries again.
    std::string focusedOutput()
    {
        const auto workspaces = nlohmann::json::parse(session_->swaymsg({"-t", "get_workspaces"}), nullptr, false);
        if (workspaces.is_array()) {
            for (const auto& workspace : workspaces) {
                if (workspace.value("focused", false))
                    return workspace.value("output", "");
            }
        }
        return {};
    }

    std::unique_ptr<SwaySession> session_;
};

TEST_F(SwayTestBed, OutputsLieAsConfigured)
{
    // Unlike in focusedOutput, a bad answer throws here, and gtest reports that as a failure.
    const auto answer = nlohmann::json::parse(session_->swaymsg({"-t", "get_outputs"}));
    std::vector<std::string> seen;
    for (const auto& output : answer) {
        for (const SwaySession::Output& wanted : SwaySession::outputs()) {
            if (output["name"] != wanted.name)
                continue;
            seen.push_back(wanted.name);
            const auto& rect = output["rect"];
            EXPECT_EQ(rect["x"], wanted.x) << wanted.name;
            EXPECT_EQ(rect["y"], wanted.y) << wanted.name;
            EXPECT_EQ(rect["width"], wanted.width) << wanted.name;
            EXPECT_EQ(rect["height"], wanted.height) << wanted.name;
        }
    }
    // The loop only checks outputs it finds, so this count is what catches one that is missing.
    EXPECT_EQ(seen.size(), SwaySession::outputs().size());
}

// Sway focuses the output under the pointer, so the focus shows where the
// virtual pointer went: to each output and back.
TEST_F(SwayTestBed, VirtualPointerMovesAcrossOutputs)
{
    auto outputs = SwaySession::outputs();
    outputs.push_back(outputs.front());
    for (const SwaySession::Output& output : outputs) {
        // Five points in from the bottom right corner, so the size of the output matters as well
        // as its origin: x 100 with width 200 gives 295.
        const int x = output.x + output.width - 5;
        const int y = output.y + output.height - 5;
        ASSERT_TRUE(session_->run(VANTORA_E2E_WL_POINTER, {"move", std::to_string(x), std::to_string(y)}).exitedWith(0))
            << readFile(session_->logDir() / "vantora-wl-pointer.log");
        EXPECT_TRUE(waitUntil([&] { return focusedOutput() == output.name; }, 5s))
            << "pointer at " << x << "," << y << "; focus on " << focusedOutput();
    }
    EXPECT_TRUE(session_->run(VANTORA_E2E_WL_POINTER, {"click"}).exitedWith(0));
    EXPECT_FALSE(session_->run(VANTORA_E2E_WL_POINTER, {"move", "5000", "10"}).exitedWith(0))
        << "a point outside the layout is refused";
}

TEST_F(SwayTestBed, ScreenshotShowsEachOutputWhereItLies)
{
    const auto& outputs = SwaySession::outputs();
    std::optional<Screenshot> shot;
    // swaybg paints a moment after the start.
    const bool painted = waitUntil(
        [&] {
            const auto path = session_->screenshot("layout");
            shot = path ? Screenshot::read(*path) : std::nullopt;
            if (!shot)
                return false;
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                // The last pixel inside the output; a shift or a size wrong by one would show
                // another colour.
                if (shot->pixel(outputs[i].x + outputs[i].width - 1, outputs[i].y + outputs[i].height - 1)
                    != backgrounds[i])
                    return false;
            }
            return true;
        },
        20s, 250ms);
    ASSERT_TRUE(shot) << readFile(session_->logDir() / "grim.log");
    // The picture covers the box around all outputs, so these two numbers change with the
    // configured layout.
    EXPECT_EQ(shot->width(), 3904);
    EXPECT_EQ(shot->height(), 1024);
    EXPECT_TRUE(painted) << "each output's last pixel in its colour";
    EXPECT_EQ(shot->pixel(outputs[0].x, outputs[0].y), backgrounds[0]);
    // Row 1000 is still within the picture's 1024 rows, but past the third output's bottom edge.
    EXPECT_NE(shot->pixel(outputs[2].x + 10, 1000), backgrounds[2]) << "below the short output is no output";
}

} // namespace
} // namespace vantora::e2e
