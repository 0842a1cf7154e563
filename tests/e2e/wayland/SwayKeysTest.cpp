#include "SwaySession.h"

#include "platform/wayland/SwayKeys.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vantora {
namespace {

using e2e::SwaySession;
using Kind = GlobalKeys::Answer::Kind;

const QKeyCombination identify(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_I);
const QKeyCombination quit(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_Q);
constexpr std::uint32_t identifyId = 7;
constexpr std::uint32_t quitId = 8;
// What the user's configuration binds to the quit combination.
constexpr const char* userBinding = "exec true";

// Holds down Ctrl+Alt+Super and types the letter, as the session's user.
const std::vector<std::string> pressArgs(const char* letter)
{
    return {"-M", "ctrl", "-M", "alt", "-M", "logo", letter, "-m", "logo", "-m", "alt", "-m", "ctrl"};
}

class SwayKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        // The user's own binding of the quit combination.
        session_ = SwaySession::start(whyNot, "bindsym Mod4+Ctrl+Alt+q " + std::string(userBinding) + "\n");
        if (!session_)
            GTEST_SKIP() << whyNot;
        // Binding events as sway sends them to anyone, seen apart from the
        // service under test.
        const auto events = session_->logDir() / "binding-events.json";
        watcher_.emplace("swaymsg", e2e::SpawnOptions{.args = {"-s", session_->ipcSocket().string(), "-m", "-t",
                                                                "subscribe", R"(["binding"])"},
                                                       .stdoutPath = events});
        eventsPath_ = events;
        // The watcher is subscribed once a binding event reaches it.
        for (int attempt = 0; attempt < 10 && bindingEvents(userBinding) == 0; ++attempt) {
            ASSERT_TRUE(press("q"));
            (void)QTest::qWaitFor([&] { return bindingEvents(userBinding) > 0; }, 2000);
        }
        ASSERT_GT(bindingEvents(userBinding), 0) << e2e::readFile(eventsPath_);
    }

    // Presses the user's binding and waits until the watcher has seen it:
    // every press before it has been seen too.
    void pressUsersBinding()
    {
        const int before = bindingEvents(userBinding);
        ASSERT_TRUE(press("q"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bindingEvents(userBinding) == before + 1; }, 10000))
            << "the user's binding still runs";
    }

    void TearDown() override { watcher_.reset(); }

    bool press(const char* letter) { return session_->run("wtype", pressArgs(letter)).exitedWith(0); }

    int bindingEvents(const std::string& command) const
    {
        const std::string text = e2e::readFile(eventsPath_);
        const std::string needle = "\"command\": \"" + command + "\"";
        int count = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

    std::string tag(std::uint32_t id) const { return "nop vantora-" + std::to_string(::getpid()) + "-" + std::to_string(id); }

    std::unique_ptr<SwaySession> session_;
    std::optional<e2e::Process> watcher_;
    std::filesystem::path eventsPath_;
};

TEST_F(SwayKeysTest, BindsPressesAndReleases)
{
    SwayKeys keys(QString::fromStdString(session_->ipcSocket().string()), ::getpid());
    std::vector<std::uint32_t> pressed;
    ASSERT_TRUE(keys.installHandler([&](std::uint32_t id) { pressed.push_back(id); }));
    std::map<std::uint32_t, std::vector<Kind>> answers;
    const auto identifyRef = keys.grab(identify, identifyId, [&](GlobalKeys::Answer a) { answers[identifyId].push_back(a.kind); });
    keys.grab(quit, quitId, [&](GlobalKeys::Answer a) { answers[quitId].push_back(a.kind); });
    keys.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_F13), 9, [&](GlobalKeys::Answer a) { answers[9].push_back(a.kind); });
    EXPECT_TRUE(answers.empty()) << "answers come in a later turn";

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3u; }, 10000));
    EXPECT_EQ(answers[identifyId], std::vector{Kind::granted});
    EXPECT_EQ(answers[quitId], std::vector{Kind::taken}) << "the configuration's binding is the user's";
    EXPECT_EQ(answers[9], std::vector{Kind::failed}) << "a key sway has no name for here";

    ASSERT_TRUE(press("i"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
    EXPECT_EQ(pressed, std::vector{identifyId});
    EXPECT_EQ(bindingEvents(tag(identifyId)), 1);

    pressUsersBinding();
    QTest::qWait(200);
    EXPECT_EQ(pressed, std::vector{identifyId});

    keys.release(identifyRef);
    QTest::qWait(500); // the unbinding on its way out
    ASSERT_TRUE(press("i"));
    pressUsersBinding();
    QTest::qWait(200);
    EXPECT_EQ(bindingEvents(tag(identifyId)), 1) << "no binding after the release";
    EXPECT_EQ(pressed, std::vector{identifyId});
}

// The compositor keeps run-time bindings after their client: the service
// removes them when it goes, with no event loop left to wait in.
TEST_F(SwayKeysTest, UnbindsWhenDestroyed)
{
    {
        SwayKeys keys(QString::fromStdString(session_->ipcSocket().string()), ::getpid());
        keys.installHandler([](std::uint32_t) {});
        std::optional<Kind> answer;
        keys.grab(identify, identifyId, [&](GlobalKeys::Answer a) { answer = a.kind; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        ASSERT_EQ(answer, Kind::granted);
    }
    ASSERT_TRUE(press("i"));
    pressUsersBinding();
    EXPECT_EQ(bindingEvents(tag(identifyId)), 0);
}

} // namespace
} // namespace vantora
