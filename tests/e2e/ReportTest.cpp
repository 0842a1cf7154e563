#include "E2eTest.h"

#include <algorithm>
#include <regex>

#include <unistd.h>
#include <sstream>

#ifndef VANTORA_E2E_TEST_CA
#define VANTORA_E2E_TEST_CA "" // builds without the test CA skip these tests
#endif

namespace vantora::e2e {
namespace {

// The built program with reports and update checks going to a loopback
// server of the test's own (the test build points both there).
class ReportTest : public E2eTest
{
protected:
    void SetUp() override
    {
#ifndef VANTORA_E2E_REPORT_SERVER
        GTEST_SKIP() << "this build has no test CA; configure with -DVANTORA_TEST_PKI=ON (scripts/test does)";
#else
        log_ = dir_.path() / "requests.jsonl";
        // On a free port, so that runs side by side never meet.
        server_ = std::make_unique<Process>(
            VANTORA_E2E_REPORT_SERVER,
            SpawnOptions{{"0", log_.string()}, {}, dir_.path() / "server.out", dir_.path() / "server.err", {}});
        std::smatch listening;
        std::string out;
        const std::regex line(R"(listening (\d+)\n)");
        ASSERT_TRUE(waitUntil([&] { return std::regex_search(out = readFile(dir_.path() / "server.out"), listening, line); },
                              10s))
            << readFile(dir_.path() / "server.err");
        port_ = listening[1];
        startXorg({{1280, 1024, 0, 0}});
        startDesktop();
#endif
    }

    // The program of the test build finds the server through the environment.
    App& launchApp()
    {
#ifdef VANTORA_E2E_SERVER_PORT_VARIABLE
        return E2eTest::launchApp({{VANTORA_E2E_SERVER_PORT_VARIABLE, port_}});
#else
        return E2eTest::launchApp();
#endif
    }

    // The requests the server got for a path.
    std::vector<nlohmann::json> requests(const std::string& target) const
    {
        std::vector<nlohmann::json> result;
        std::istringstream lines(readFile(log_));
        for (std::string line; std::getline(lines, line);) {
            const auto request = nlohmann::json::parse(line);
            if (request["target"] == target)
                result.push_back(request);
        }
        return result;
    }

    nlohmann::json storedCounts() const
    {
        return nlohmann::json{
            {dayStamp(-1), {{"menu_open", 3}, {"identify_hotkey", 1}}},
            {dayStamp(0), {{"badge_drag", 1}}},
        };
    }

    TempDir dir_{"report"};
    std::filesystem::path log_;
    std::unique_ptr<Process> server_;
    std::string port_;
};

TEST_F(ReportTest, WithConsentAnEarlierDayIsReportedAtStartAndRemoved)
{
    writeDefaults({{"shareUsage", "yes"}, {"usageCounts", storedCounts()}});
    launchApp();

    std::vector<nlohmann::json> posts;
    ASSERT_TRUE(waitUntil([&] { return !(posts = requests("/api/usage")).empty(); }, 15s)) << app().logs();
    ASSERT_EQ(posts.size(), 1u);
    const nlohmann::json& post = posts.front();
    EXPECT_EQ(post["method"], "POST");
    EXPECT_EQ(post["contentType"], "application/json");

    // One compact object, its members in order.
    const std::string body = post["body"];
    const std::regex shape(R"(\{"app":"vantora","install":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}",)"
                           R"("version":"[^"]+","build":"[^"]+","os":"[0-9]+\.[0-9]+(\.[0-9]+)?","day":")"
                           + dayStamp(-1) + R"(","counts":\{[^{}]*\}\})");
    EXPECT_TRUE(std::regex_match(body, shape)) << body;
    const auto sent = nlohmann::json::parse(body);
    EXPECT_EQ(sent["counts"], (nlohmann::json{{"menu_open", 3}, {"identify_hotkey", 1}}));

    // The day leaves the settings file; today's counts stay for tomorrow.
    nlohmann::json stored;
    EXPECT_TRUE(waitUntil([&] { return (stored = defaults()).value("usageLastAttempt", "") == dayStamp(0); }, 10s))
        << stored.dump(2);
    EXPECT_EQ(stored["usageCounts"], (nlohmann::json{{dayStamp(0), {{"badge_drag", 1}}}}));
    EXPECT_EQ(sent["install"], stored["installID"]);
    EXPECT_EQ(app().stderrText().find(stored["installID"].get<std::string>()), std::string::npos)
        << "the install id is never logged";
    EXPECT_NE(app().stderrText().find("Vantora: usage report sent for " + dayStamp(-1) + "."), std::string::npos);
}

TEST_F(ReportTest, WithoutConsentNothingIsSent)
{
    writeDefaults({{"usageCounts", storedCounts()}});
    launchApp();

    // The update check reaches the same server a few seconds after the
    // start: by then a report would have gone first.
    ASSERT_TRUE(waitUntil([&] { return !requests("/vantora/feed.json").empty(); }, 20s)) << app().logs();
    EXPECT_TRUE(requests("/api/usage").empty());
    EXPECT_EQ(defaults()["usageCounts"], storedCounts());
    EXPECT_FALSE(defaults().contains("usageLastAttempt"));
}

// The settings belong to someone else, as after a run under sudo: the program
// can read them but not write them. Nothing goes out whose outcome could not be
// recorded, the install number stays what it was, and the log says so once
// per run.
TEST_F(ReportTest, SettingsThatCannotBeWrittenSendNothing)
{
    writeDefaults({{"shareUsage", "yes"},
                   {"installID", "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b"},
                   {"usageCounts", storedCounts()}});
    const std::string before = readFile(defaultsFile());
    if (::geteuid() == 0) {
        // Root may write anything: the program runs as another user, and the
        // settings folder stays root's. That user must reach the program and
        // the test CA it trusts.
        if (const auto unreachable = runAsOtherUser({VANTORA_E2E_TEST_CA}))
            GTEST_SKIP() << *unreachable;
    } else {
        std::filesystem::permissions(defaultsFile().parent_path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        const std::size_t checks = requests("/vantora/feed.json").size();
        if (run == 0)
            launchApp();
        else
            restartApp();
        // The update check reaches the same server a few seconds after the
        // start: by then a report would have gone first.
        ASSERT_TRUE(waitUntil([&] { return requests("/vantora/feed.json").size() > checks; }, 20s)) << app().logs();
        EXPECT_TRUE(requests("/api/usage").empty());
        EXPECT_EQ(readFile(defaultsFile()), before);
        const auto lines = app().stderrLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("settings cannot be saved") != std::string::npos; }),
                  1)
            << app().logs();
    }
}

} // namespace
} // namespace vantora::e2e
