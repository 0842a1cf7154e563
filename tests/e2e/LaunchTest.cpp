/*
 * Starts the program where it can reach no X display and checks how it gives up: a normal exit
 * within 15 seconds, a non-zero code and exactly one line on stderr. Each case lays its own
 * variables over a home environment without a display.
 */
#include "E2eTest.h"

#include <filesystem>

namespace vantora::e2e {
namespace {

// A display number no server listens on.
std::string unusedDisplay()
{
    // With a socket or lock file for 4000 but neither for 4001, this gives ":4001".
    for (int n = 4000;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))
            && !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
}

struct NoDisplayCase
{
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Environment env;
    std::string mentions; // in the line, when not empty
};

void PrintTo(const NoDisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase>
{
};

TEST_P(NoDisplayTest, ExitsWithOneLineAndNoCrash)
{
    const AppHome home;
    Environment env = home.environmentWithoutDisplay();
    for (const auto& [name, value] : GetParam().env)
        env[name] = value;
    App app(appPath(), home, env);

    const auto status = app.process().waitForExit(15s);
    ASSERT_TRUE(status.has_value()) << "still running without a display\n" << app.logs();
    EXPECT_TRUE(status->exited) << "ended by " << status->describe() << "\n" << app.logs();
    EXPECT_NE(status->code, 0);

    const auto lines = app.stderrLines();
    // Stops the test here on empty output, since front() below needs a line.
    ASSERT_EQ(lines.size(), 1u) << app.stderrText();
    EXPECT_TRUE(lines.front().starts_with("Vantora: ")) << lines.front();
    if (!GetParam().mentions.empty()) {
        EXPECT_NE(lines.front().find(GetParam().mentions), std::string::npos) << lines.front();
    }
}

// Picked once, so the DISPLAY value and the text expected in the message are the same.
const std::string deadDisplay = unusedDisplay();

INSTANTIATE_TEST_SUITE_P(Launch, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"NoDisplaySet", {}, ""},
                                           NoDisplayCase{"OnlyWaylandSet", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
                                           NoDisplayCase{"NoServerOnDisplay", {{"DISPLAY", deadDisplay}}, deadDisplay}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantora::e2e
