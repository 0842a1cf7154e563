#pragma once

#include "GnomeSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantora::e2e {

// A test in a GNOME Shell session of its own, in one layout mode. Skipped
// when the shell cannot start here; fails when the extension does not come
// up, or when the shell's log shows a JS ERROR or a warning about the
// extension by the end. On failure the log and the screenshots are kept
// under the build's artifacts folder.
class GnomeTest : public ::testing::TestWithParam<GnomeSession::Layout>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The options the session starts with; a test changes them before
    // SetUp runs by overriding this.
    virtual GnomeSession::Options options() const;

    GnomeSession& session() { return *session_; }
    ShellTestClient& shell() { return session_->shell(); }

    // Faults found in the log so far; TearDown checks for new ones only.
    std::vector<std::string> newLogFaults();

    std::unique_ptr<GnomeSession> session_;

private:
    std::size_t faultsSeen_ = 0;
};

// Whether a test was skipped because no shell could start, so that the run
// ends with the skip code rather than as a pass.
bool gnomeSessionSkipped();

// "#rrggbb" as a colour.
Rgb parseColour(const std::string& hex);
// Each channel within tolerance.
bool near(Rgb a, Rgb b, int tolerance);

std::string layoutName(const ::testing::TestParamInfo<GnomeSession::Layout>& info);

} // namespace vantora::e2e
