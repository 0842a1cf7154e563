/*
 * Starts the program on settings files that are malformed, huge, edited by another program or kept
 * on a full disk, and checks what it shows and what it leaves in the file. Each test writes the
 * file before launchApp(), as SetUp() brings up only the display and the desktop. The outcome is
 * read from the badges, the program's stderr and the file itself. The program saves in its own
 * time, so changes to the file are awaited with waitUntil rather than read once.
 */
#include "E2eTest.h"

#include <fstream>
#include <unistd.h>
#include <sstream>

namespace vantora::e2e {
namespace {

// The real program started on settings files that once stopped it: each
// starts, keeps what it can and moves aside what it cannot read, whole.
class SettingsFileTest : public E2eTest
{
protected:
    void SetUp() override
    {
        startXorg({{1280, 1024, 0, 0}});
        startDesktop();
    }

    void writeSettings(const std::string& text) const
    {
        // An ofstream creates no folders: without this the open would fail silently and the
        // program would start on no settings. The temporary stream closes at the end of its
        // statement, so the text is in the file before launchApp().
        std::filesystem::create_directories(defaultsFile().parent_path());
        std::ofstream(defaultsFile(), std::ios::binary) << text;
    }

    // The files moved aside, by name.
    std::vector<std::filesystem::path> movedAside() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(defaultsFile().parent_path())) {
            if (entry.path().filename().string().starts_with("defaults.json.unreadable."))
                found.push_back(entry.path());
        }
        return found;
    }
};

TEST_F(SettingsFileTest, FiftyThousandNestedListsAreMovedAsideNotACrash)
{
    const std::string deep = R"({"compactBadges": true, "junk": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
    writeSettings(deep);
    launchApp();
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 1; }, 5s));
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside.front()), deep);
    EXPECT_NE(app().stderrText().find("nested deeper than 256 levels"), std::string::npos) << app().logs();
}

TEST_F(SettingsFileTest, AKeyThatIsNoTextIsMovedAsideAndTheRestApplies)
{
    // In a raw string the escape reaches the file as six characters. It names half of a surrogate
    // pair, which has no UTF-8 form by itself.
    writeSettings(R"({"\uD800": 1, "compactBadges": true})");
    launchApp();
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 1 && badges().front().geometry.width == 42; }, 5s))
        << app().logs();
    EXPECT_NE(app().stderrText().find(R"(no valid text (\uD800))"), std::string::npos) << app().logs();
    // Turns the mini badges off again, which makes the program write the file. The search then
    // wants the backslash doubled: the bad key kept as ordinary text that spells out its escape.
    hook().ask("choose miniBadges");
    // Until this write the file holds what no JSON reader takes.
    ASSERT_TRUE(waitUntil([&] { return readFile(defaultsFile()).find(R"( \\uD800": 1)") != std::string::npos; }, 5s))
        << readFile(defaultsFile());
    EXPECT_FALSE(defaults().value("compactBadges", true));
}

TEST_F(SettingsFileTest, UnreadableCountsAreMovedAsideDigitForDigit)
{
    const std::string today = dayStamp(0);
    // The count is above the largest signed 64-bit number, 9223372036854775807, though it would
    // fit an unsigned one; a double would round its last digits.
    writeSettings(R"({"shareUsage": "yes", "usageCounts": {")" + today
                  + R"(": {"menu_open": 12345678901234567890}}, "installID": "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b"})");
    launchApp();
    // An opening of the menu counts, after the old counts have gone aside.
    const OpenMenu menu = openTrayMenu();
    input().key("Escape");
    nlohmann::json stored;
    // Exactly 1: counting begins afresh instead of adding to the old number under the same day.
    ASSERT_TRUE(waitUntil([&] { return (stored = defaults())["usageCounts"][today].value("menu_open", 0) == 1; }, 5s))
        << readFile(defaultsFile());
    const std::string text = readFile(defaultsFile());
    EXPECT_NE(text.find("12345678901234567890"), std::string::npos) << text;
    std::size_t asideKeys = 0;
    for (const auto& [key, value] : stored.items())
        asideKeys += key.starts_with("usageCounts.unreadable.") ? 1 : 0;
    EXPECT_EQ(asideKeys, 1u) << text;
    EXPECT_EQ(stored["installID"], "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b");
}

TEST_F(SettingsFileTest, ThousandsOfStrayKeysAmongTheCountsAreDroppedAtTheStart)
{
    std::ostringstream counts;
    counts << R"({"shareUsage": "yes", "usageCounts": {)";
    for (int i = 0; i < 5000; ++i)
        counts << (i ? "," : "") << "\"stray " << i << "\": {\"menu_open\": 1}";
    counts << R"(, ")" << dayStamp(0) << R"(": {"badge_drag": 2}}})";
    writeSettings(counts.str());
    launchApp();
    nlohmann::json stored;
    // The test changes nothing before this, so the start alone has to bring 5,001 entries down to
    // today's one.
    ASSERT_TRUE(waitUntil([&] { return (stored = defaults())["usageCounts"].size() == 1; }, 15s)) << app().logs();
    EXPECT_EQ(stored["usageCounts"][dayStamp(0)]["badge_drag"], 2);
    // The menu still answers at once.
    openTrayMenu();
    input().key("Escape");
}

TEST_F(SettingsFileTest, AFiftyMegabyteFileStartsAndCounts)
{
    std::string text = R"({"shareUsage": "yes", "filler": [)";
    text.reserve(50u << 20);
    std::size_t filler = 0;
    // Each entry is ten digits, two quotes and a comma, 13 bytes, so 52,428,800 bytes take about
    // four million entries. The loop leaves their number in filler for the check at the end.
    for (; text.size() < (50u << 20); ++filler)
        text += (filler ? ",\"" : "\"") + std::to_string(1000000000 + filler) + "\"";
    text += "]}";
    writeSettings(text);
    launchApp();
    const OpenMenu menu = openTrayMenu();
    input().key("Escape");
    // The counts come after the filler, as the keys are kept in order.
    EXPECT_TRUE(waitUntil([&] { return readFile(defaultsFile()).find(R"("menu_open": 1)") != std::string::npos; }, 10s))
        << app().logs();
    EXPECT_EQ(defaults()["filler"].size(), filler) << "the filler stays as it was";
}

// Another program edits the file between two of Vantora's writes: the key it
// added stays, and the colour and badge size it set are taken over and shown;
// a key Vantora changes itself afterwards is Vantora's again.
TEST_F(SettingsFileTest, EditsMadeByHandBetweenWritesAreKeptAndShown)
{
    writeSettings(R"({"shareUsage": "yes", "compactBadges": false})");
    launchApp();
    input().moveTo(640, 512);
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 1; }, 5s));
    // Each call adds one to menu_open and so causes a write. It waits until the menu has gone, so
    // that the next call opens a new one; a failed ASSERT_TRUE leaves only the lambda, not the
    // test.
    const auto openMenu = [&] {
        const OpenMenu menu = openTrayMenu();
        input().key("Escape");
        ASSERT_TRUE(waitForMenuToClose(menu, 3s));
    };
    openMenu();
    ASSERT_TRUE(waitUntil([&] { return defaults()["usageCounts"][dayStamp(0)].value("menu_open", 0) == 1; }, 5s))
        << readFile(defaultsFile());

    nlohmann::json edited = defaults();
    edited["noteOfMine"] = "kept";
    edited["activeColorRGBA"] = nlohmann::json::parse("[0.1, 0.3, 0.9, 1]");
    edited["compactBadges"] = true;
    // Written beside the file and renamed over it: within one folder the rename replaces the file
    // in one step, so the program cannot read half an edit.
    const std::filesystem::path next = defaultsFile().string() + ".edit";
    std::ofstream(next, std::ios::binary) << edited.dump(2);
    std::filesystem::rename(next, defaultsFile());

    openMenu();
    nlohmann::json stored;
    // 2 is the 1 from the edited copy plus this opening; the same write must carry the foreign
    // edits along.
    ASSERT_TRUE(waitUntil([&] { return (stored = defaults())["usageCounts"][dayStamp(0)].value("menu_open", 0) == 2; }, 5s))
        << readFile(defaultsFile());
    EXPECT_EQ(stored.value("noteOfMine", ""), "kept");
    EXPECT_EQ(stored["activeColorRGBA"], edited["activeColorRGBA"]);
    EXPECT_TRUE(stored.value("compactBadges", false));

    // Shown: a mini badge, lit in the blue of the file.
    Rgb pill{};
    const bool shown = waitUntil(
        [&] {
            const auto now = badges();
            if (now.size() != 1 || now.front().geometry.width != 42)
                return false;
            const Rect g = now.front().geometry;
            pill = x().grab({g.x + 5, g.y + 16, 6, 8}).dominant();
            // The file's 0.1, 0.3, 0.9 is about 26, 77, 230 of 255; the limits leave room for
            // blending and still rule out green or grey.
            return pill.b >= 170 && pill.r <= 90 && pill.g <= 130;
        },
        5s, 50ms);
    EXPECT_TRUE(shown) << "pill " << pill << ", " << badges().size() << " badges";

    hook().ask("choose miniBadges");
    ASSERT_TRUE(waitUntil([&] { return !defaults().value("compactBadges", true); }, 5s)) << readFile(defaultsFile());
    EXPECT_EQ(defaults().value("noteOfMine", ""), "kept");
    EXPECT_TRUE(waitUntil([&] { return badges().size() == 1 && badges().front().geometry.width > 42; }, 5s));
}

// The settings folder on a disk filled to its last byte: a change cannot be
// saved, and the file is left as it was, not emptied; the menu and the log
// say so once. With room again, the next change is saved and says so.
TEST_F(SettingsFileTest, AFullDiskNeverEmptiesTheSettingsFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const std::filesystem::path folder = defaultsFile().parent_path();
    std::filesystem::create_directories(folder);
    if (!Process::run("mount", {.args = {"-t", "tmpfs", "-o", "size=256k", "tmpfs", folder.string()}}).exitedWith(0))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Unmounts on each way out of the test, a failed ASSERT included. The program is still running
    // then and may hold the folder; -l detaches it even while it is in use.
    struct Unmount
    {
        std::filesystem::path at;
        ~Unmount() { Process::run("umount", {.args = {"-l", at.string()}}); }
    } unmount{folder};

    const std::string before = R"({"compactBadges": false, "activeColorRGBA": [0.1, 0.6, 0.2, 1]})";
    writeSettings(before);
    // Every block of the disk taken.
    {
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing each 4 KiB block makes the failure show in the stream at once; at 256 KiB the
        // loop ends after at most 64 blocks.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    launchApp();
    ASSERT_TRUE(waitUntil([&] { return badges().size() == 1; }, 5s));
    hook().ask("choose miniBadges");
    ASSERT_TRUE(waitUntil([&] { return app().stderrText().find("settings cannot be saved") != std::string::npos; }, 5s))
        << app().logs();
    EXPECT_EQ(readFile(defaultsFile()), before);
    {
        const OpenMenu menu = openTrayMenu();
        const auto greyed = [&] {
            const nlohmann::json shown = trayMenu();
            for (const auto& item : shown["items"]) {
                if (item["text"].get<std::string>().starts_with("Settings cannot be saved")
                    && item["visible"].get<bool>() && !item["enabled"].get<bool>())
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(waitUntil(greyed, 5s)) << trayMenu().dump();
        input().key("Escape");
    }

    std::filesystem::remove(folder / "filler");
    // The change that could not be saved is still in force in the program, so the first choice
    // turns mini badges off and the second on again. The end state, true, differs from the false
    // in the file, which proves a real save.
    hook().ask("choose miniBadges");
    hook().ask("choose miniBadges");
    EXPECT_TRUE(waitUntil([&] { return app().stderrText().find("saved to") != std::string::npos; }, 5s))
        << app().logs();
    EXPECT_TRUE(waitUntil([&] { return defaults().value("compactBadges", false); }, 5s)) << readFile(defaultsFile());
    EXPECT_EQ(defaults()["activeColorRGBA"], nlohmann::json::parse("[0.1, 0.6, 0.2, 1]"));
    const std::string log = app().stderrText();
    // First and last match at the same position means one match; that there is one was asserted
    // above.
    EXPECT_EQ(log.find("settings cannot be saved"), log.rfind("settings cannot be saved")) << "said once: " << log;
}

} // namespace
} // namespace vantora::e2e
