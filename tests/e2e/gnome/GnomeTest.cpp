/*
 * Gives a test its own GNOME Shell session: SetUp starts it and waits for the extension, and
 * TearDown turns new faults in the shell's log into test failures, copies the logs and screenshots
 * out if the test failed, then ends the session. When no session can start, the test is skipped
 * and a flag for the whole process is set, which gnomeSessionSkipped() reads after the run.
 */
#include "GnomeTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace vantora::e2e {

namespace {

bool skippedForShell = false;

} // namespace

bool gnomeSessionSkipped()
{
    return skippedForShell;
}

// Reads two hex digits per channel after the '#', so "#305070" becomes 48, 80, 112. The text needs
// its full seven characters.
Rgb parseColour(const std::string& hex)
{
    return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
            std::stoi(hex.substr(5, 2), nullptr, 16)};
}

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string layoutName(const ::testing::TestParamInfo<GnomeSession::Layout>& info)
{
    return info.param == GnomeSession::Layout::Logical ? "Logical" : "Physical";
}

GnomeSession::Options GnomeTest::options() const
{
    GnomeSession::Options options;
    options.layout = GetParam();
    return options;
}

void GnomeTest::SetUp()
{
    std::string whyNot;
    session_ = GnomeSession::start(whyNot, options());
    if (!session_) {
        skippedForShell = true;
        GTEST_SKIP() << whyNot;
    }
    const std::string problem = session_->waitForExtension();
    ASSERT_TRUE(problem.empty()) << problem;
}

std::vector<std::string> GnomeTest::newLogFaults()
{
    auto faults = shellLogFaults(session_->log());
    // With 2 faults seen before and 3 now, this returns just the third. std::min keeps the start
    // inside the list should it ever be shorter than the last count.
    std::vector<std::string> fresh(faults.begin() + std::ptrdiff_t(std::min(faultsSeen_, faults.size())), faults.end());
    faultsSeen_ = faults.size();
    return fresh;
}

void GnomeTest::TearDown()
{
    if (!session_)
        return;
    // Comes before HasFailure() so that a fault in the log is by itself enough to keep the
    // artifacts.
    for (const std::string& fault : newLogFaults())
        ADD_FAILURE() << "the shell's log:\n" << fault;
    if (HasFailure()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A parameterised test has slashes in its name, which would otherwise become nested
        // folders.
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        const auto kept = std::filesystem::path(VANTORA_E2E_ARTIFACTS) / name;
        std::error_code ignored;
        std::filesystem::remove_all(kept, ignored);
        std::filesystem::create_directories(kept, ignored);
        std::filesystem::copy(session_->logDir(), kept, std::filesystem::copy_options::recursive, ignored);
        std::filesystem::copy(session_->shotsDir(), kept, std::filesystem::copy_options::recursive, ignored);
        std::cout << "Logs and screenshots kept in " << kept.string() << "\n";
    }
    session_.reset();
}

} // namespace vantora::e2e
