/*
 * Exercises the end-to-end harness against a running GNOME Shell, and its log reader against a
 * fixed text. The parameterised tests take the layout computed by session() as the expectation and
 * compare it with the state, pointer positions and pixels that come back from the shell. Where a
 * step needs a settled screen, shell().quiet() has to succeed first. The last test needs no
 * session and passes a string straight to shellLogFaults().
 */
#include "GnomeTest.h"

#include "harness/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vantora::e2e {
namespace {

using Layout = GnomeSession::Layout;

// The harness itself, before any program runs: the shell's monitors, the
// virtual input, screenshots and the log check must be right, or every
// test built on them proves nothing.
class GnomeHarnessTest : public GnomeTest
{
};

// Physical places the monitors at x 0, 1600 and 4160. Logical divides Meta-1's 2560x1440 by its
// scale to 1280x720, so Meta-2 moves to x 2880. The expected scale of Meta-1 is 2 in both layouts;
// only sizes and positions differ.
TEST_P(GnomeHarnessTest, TheShellHasThreeMonitorsOneAtScaleTwoAndTheExtensionRuns)
{
    const nlohmann::json state = shell().state();
    const auto expected = session().monitors();
    const auto& shown = state["shellMonitors"];
    // Fatal on a mismatch, since the loop indexes both lists with the same i and reading past the
    // end of a const JSON array is undefined.
    ASSERT_EQ(shown.size(), expected.size()) << state.dump();
    // The stage must be the bounding box of the monitors, starting at 0,0: 5184x1440 in Physical,
    // where Meta-1 reaches lowest, and 3904x968 in Logical, where Meta-2 does (200 + 768).
    int right = 0;
    int bottom = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].connector);
        EXPECT_EQ(shown[i]["x"], expected[i].x);
        EXPECT_EQ(shown[i]["y"], expected[i].y);
        EXPECT_EQ(shown[i]["width"], expected[i].width);
        EXPECT_EQ(shown[i]["height"], expected[i].height);
        EXPECT_EQ(shown[i]["scale"], expected[i].scale);
        EXPECT_EQ(shown[i]["primary"], expected[i].primary);
        right = std::max(right, expected[i].x + expected[i].width);
        bottom = std::max(bottom, expected[i].y + expected[i].height);
    }
    EXPECT_EQ(state["stage"]["width"], right);
    EXPECT_EQ(state["stage"]["height"], bottom);
    EXPECT_FALSE(state["overview"].get<bool>());

    const auto info = session().extensionInfo();
    // Empty when the shell does not answer or its answer has no state; the lines below dereference
    // it.
    ASSERT_TRUE(info);
    // State 1 is the one waitForExtension() accepts as running; it gives up on 3 and 4.
    EXPECT_EQ(info->state, 1) << info->error;
    EXPECT_TRUE(session().hasOwner("app.halcott.Vantora.Shell"));
}

TEST_P(GnomeHarnessTest, TheVirtualPointerAndKeyboardReachTheShell)
{
    // The middle of each monitor, the scaled one among them, and past the
    // layout's right edge, which the shell keeps on the last monitor.
    for (const auto& monitor : session().monitors()) {
        // The monitor sizes are all even, so the centres are whole numbers: exact comparison
        // holds, and int(x) below drops nothing.
        const double x = monitor.x + monitor.width / 2.0;
        const double y = monitor.y + monitor.height / 2.0;
        const auto [atX, atY] = shell().movePointer(x, y);
        EXPECT_EQ(atX, x) << monitor.connector;
        EXPECT_EQ(atY, y) << monitor.connector;
        const auto pointer = shell().state()["pointer"];
        EXPECT_EQ(pointer["x"], int(x)) << monitor.connector;
        EXPECT_EQ(pointer["y"], int(y)) << monitor.connector;
    }
    const auto last = session().monitors().back();
    // In Physical this asks for x 5684 and expects 5183, the last column inside Meta-2; y stays at
    // 210.
    const auto [edgeX, edgeY] = shell().movePointer(last.x + last.width + 500, last.y + 10);
    EXPECT_EQ(edgeX, last.x + last.width - 1);
    EXPECT_EQ(edgeY, last.y + 10);

    // A click on Activities in the top bar opens the overview; Escape on
    // the keyboard leaves it.
    shell().movePointer(30, 10);
    shell().click();
    // The overview opens some time after the click returns, so its state is polled.
    EXPECT_TRUE(waitUntil([&] { return shell().state()["overview"].get<bool>(); }, 5s, 50ms));
    ASSERT_TRUE(shell().quiet());
    shell().chord({keysym::escape});
    EXPECT_TRUE(waitUntil([&] { return !shell().state()["overview"].get<bool>(); }, 5s, 50ms));
    // Pressing modifiers alone shows whether chord() also releases them; one left down would alter
    // later clicks and keys.
    shell().chord({keysym::controlL, keysym::altL});
    EXPECT_EQ(shell().state()["pointer"]["modifiers"], 0) << "no key stays held";
}

TEST_P(GnomeHarnessTest, AScreenshotIsTheWholeStageInDevicePixels)
{
    const nlohmann::json state = shell().state();
    const int scale = session().screenshotScale();
    // Away from the top bar and from the pointer.
    shell().movePointer(session().monitors().front().width - 5, 600);
    ASSERT_TRUE(shell().quiet());
    const auto shot = session().screenshot("stage");
    // Fatal because the picture is dereferenced from here on; screenshot() returns nothing if the
    // shell's PNG cannot be taken or loaded.
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), state["stage"]["width"].get<int>() * scale);
    EXPECT_EQ(shot->height(), state["stage"]["height"].get<int>() * scale);

    // Each monitor's corners show the background, and just past its lower
    // edge (outside every monitor) there is none: the picture maps device
    // pixels onto the stage as the harness reckons.
    const Rgb background = parseColour(GnomeSession::Options{}.background);
    for (const auto& m : session().monitors()) {
        SCOPED_TRACE(m.connector);
        const int left = m.x * scale;
        const int top = m.y * scale;
        // Right and bottom are the last pixels inside the monitor, hence the -1. At a scale of 2,
        // Meta-2 in Logical covers columns 5760 to 7807 and rows 400 to 1935.
        const int right = (m.x + m.width) * scale - 1;
        const int bottom = (m.y + m.height) * scale - 1;
        // Only lower corners are sampled, as the top bar covers the upper edge of the primary
        // monitor.
        EXPECT_TRUE(near(shot->pixel(right, bottom), background, 2)) << shot->pixel(right, bottom);
        EXPECT_TRUE(near(shot->pixel(left, bottom), background, 2)) << shot->pixel(left, bottom);
        // True for Meta-2 alone. No other monitor shares its columns, so the pixel above it lies
        // outside them all.
        if (m.y > 0) {
            EXPECT_FALSE(near(shot->pixel(left, top - 1), background, 2)) << "above the monitor";
        }
        // The monitor that reaches lowest ends on the picture's last row and has no pixel below it
        // to read.
        if (bottom + 1 < shot->height()) {
            EXPECT_FALSE(near(shot->pixel(left, bottom + 1), background, 2)) << "below the monitor";
        }
        EXPECT_TRUE(near(shot->pixel(left + (right - left) / 2, top + (bottom - top) / 2), background, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GnomeHarnessTest, ::testing::Values(Layout::Physical, Layout::Logical),
                         layoutName);

class GnomeLogTest : public GnomeTest
{
};

TEST_P(GnomeLogTest, AJsErrorInTheShellFailsTheTest)
{
    // Takes up faults already logged, so that those gathered below come from the error thrown
    // next.
    EXPECT_TRUE(newLogFaults().empty());
    shell().throwLater("harness self-test: an uncaught error");
    std::vector<std::string> faults;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Faults are gathered across polls, so one found in any round is kept for the checks
            // after the wait.
            const auto fresh = newLogFaults();
            faults.insert(faults.end(), fresh.begin(), fresh.end());
            return !faults.empty();
        },
        5s, 50ms));
    // The error and its stack must count as one fault, not one for each line.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("JS ERROR: Error: harness self-test: an uncaught error"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("testing.js"), std::string::npos) << "with its stack: " << faults[0];
}

INSTANTIATE_TEST_SUITE_P(Physical, GnomeLogTest, ::testing::Values(Layout::Physical), layoutName);

TEST(ShellLogFaults, JsErrorsAndWarningsAboutTheExtension)
{
    // Four entries are faults. A JS ERROR counts whatever it names; other entries need a warning
    // level or higher in their first line and the extension's name, in any case, somewhere in
    // their text. So the refused message is passed over for its level, and the Settings and
    // WAYLAND_DISPLAY warnings for lacking the name. The disposed-object entry is named only in
    // its stack, and ends at the libmutter header without a blank line.
    const std::string log = R"(GNOME Shell-Message: 10:33:34.030: Failed to register AuthenticationAgent

(gnome-shell:8452): GNOME Shell-WARNING **: 10:33:33.941: Missing required core component Settings, expect trouble…
GNOME Shell-Message: 10:35:01.000: Vantora: refused a message from :1.42: "colour" is not a colour

(gnome-shell:8452): Clutter-WARNING **: 10:33:34.271: Can't update stage views actor vantora-badge[<StWidget>:0x5651] is on because it needs an allocation.

(gnome-shell:8452): Gjs-CRITICAL **: 10:36:10.752: JS ERROR: TypeError: this._layer is null
enable@/home/u/.local/share/gnome-shell/extensions/vantora@halcott.app/extension.js:40:9

(gnome-shell:8452): Gjs-WARNING **: 10:36:11.000: JS WARNING: [/home/u/.local/share/gnome-shell/extensions/vantora@halcott.app/badges.js 12]: reference to undefined property "x"

(gnome-shell:8452): Gjs-CRITICAL **: 10:36:12.000: Object St.Widget (0x1234), has been already disposed — impossible to access it.
== Stack trace for context 0x5651 ==
#0   0x7ff @ /home/u/.local/share/gnome-shell/extensions/vantora@halcott.app/badge.js:88 (0x7f2 @ 20)
libmutter-Message: 10:36:13.000: Added virtual monitor Meta-2
Window manager warning: Failed to set environment variable WAYLAND_DISPLAY for gnome-session
)";
    const auto faults = shellLogFaults(log);
    // Faults keep the order of the log, which the indexes below rely on.
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_NE(faults[0].find("vantora-badge"), std::string::npos);
    EXPECT_NE(faults[1].find("this._layer is null"), std::string::npos);
    EXPECT_NE(faults[1].find("extension.js:40"), std::string::npos) << "the stack goes with it";
    EXPECT_NE(faults[2].find("JS WARNING"), std::string::npos);
    EXPECT_NE(faults[3].find("already disposed"), std::string::npos);
    EXPECT_EQ(faults[3].find("Meta-2"), std::string::npos) << "the next entry is not part of it";
}

} // namespace
} // namespace vantora::e2e
