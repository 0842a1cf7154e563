#include "GnomeTest.h"

#include "harness/App.h"
#include "harness/Hook.h"
#include "harness/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <signal.h>

namespace vantora::e2e {
namespace {

using Layout = GnomeSession::Layout;
using Box = Screenshot::Box;

// A menu item's text as shown: Qt's '&' marks dropped, "&&" kept as one.
std::string withoutMnemonic(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

const Rgb background = parseColour(GnomeSession::Options{}.background);

// Pixels of the box that are not the background.
double drawnShare(const Screenshot& shot, const Box& box)
{
    const auto bounds = shot.bounds([](Rgb c) { return !near(c, background, 6); }, box);
    return box.width * box.height > 0 ? double(bounds.count) / (box.width * box.height) : 0;
}

// Pixels of the box in the colour's hue, however light or dark: a card's face
// is shaded.
double shareOf(const Screenshot& shot, const Box& box, Rgb colour)
{
    const auto bounds = shot.bounds(
        [&](Rgb c) { return c.chroma() > 80 && hueDistance(c.hue(), colour.hue()) < 10; }, box);
    return box.width * box.height > 0 ? double(bounds.count) / (box.width * box.height) : 0;
}

// The program in the session, on the extension: what the shell draws for it
// and what the user's hands do there.
class GnomeAppTest : public GnomeTest
{
protected:
    void SetUp() override
    {
        GnomeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        launch();
    }

    void TearDown() override
    {
        // Before the shell: what the extension does when the program goes
        // is checked in the shell's log too.
        app_.reset();
        GnomeTest::TearDown();
    }

    void launch()
    {
        app_.emplace(VANTORA_E2E_APP, home_, session().appEnvironment(home_), "vantora", std::vector<std::string>{},
                     session().user());
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto list = badges();
                return list.size() == 3 && std::all_of(list.begin(), list.end(), [](const nlohmann::json& b) {
                           return b["visible"].get<bool>() && b["opacity"].get<double>() == 1;
                       });
            },
            30s, 100ms))
            << app_->logs() << "\n" << shell().state().dump(1);
        ASSERT_TRUE(shell().quiet());
    }

    nlohmann::json badges() { return shell().state()["badges"]; }
    nlohmann::json cards() { return shell().state()["cards"]; }

    std::map<std::string, nlohmann::json> badgesByConnector()
    {
        std::map<std::string, nlohmann::json> map;
        for (const auto& badge : badges())
            map[badge["connector"].get<std::string>()] = badge;
        return map;
    }

    GnomeSession::Monitor monitor(const std::string& connector)
    {
        for (const auto& m : session().monitors()) {
            if (m.connector == connector)
                return m;
        }
        throw std::runtime_error("no monitor " + connector);
    }

    // A rectangle of the stage in the screenshot's device pixels.
    Box device(double x, double y, double width, double height)
    {
        const int s = session().screenshotScale();
        return {int(std::lround(x * s)), int(std::lround(y * s)), int(std::lround(width * s)),
                int(std::lround(height * s))};
    }
    Box device(const nlohmann::json& r)
    {
        return device(r["x"].get<double>(), r["y"].get<double>(), r["width"].get<double>(),
                      r["height"].get<double>());
    }

    Screenshot shoot(const std::string& name)
    {
        EXPECT_TRUE(shell().quiet()) << "the stage keeps painting";
        auto shot = session().screenshot(name);
        if (!shot)
            throw std::runtime_error("no screenshot");
        return *shot;
    }

    // The pointer somewhere on a monitor where no badge is.
    void pointerOn(const GnomeSession::Monitor& m)
    {
        shell().movePointer(m.x + m.width * 0.6, m.y + m.height * 0.7);
    }

    // Another run of the program with the same folders and environment.
    ExitStatus runCommand(std::vector<std::string> args)
    {
        App run(VANTORA_E2E_APP, home_, session().appEnvironment(home_), "vantora-command", std::move(args),
                session().user());
        const auto status = run.process().waitForExit(20s);
        if (!status)
            throw std::runtime_error("the command did not end: " + run.logs());
        return *status;
    }

    // The cards are up on every monitor, fully faded in.
    bool cardsShown()
    {
        const auto list = cards();
        return list.size() == 3 && std::all_of(list.begin(), list.end(), [](const nlohmann::json& c) {
                   return !c["leaving"].get<bool>() && c["opacity"].get<double>() == 1;
               });
    }

    // The cards as soon as they are all fully up, and a picture of them:
    // they stay only a moment, and the shell takes the picture at once
    // (writing it out takes longer).
    std::pair<Screenshot, nlohmann::json> shootCards(const std::string& name)
    {
        if (!waitUntil([&] { return cardsShown(); }, 10s, 20ms))
            throw std::runtime_error("no cards: " + cards().dump(1) + "\n" + app_->logs());
        const auto list = cards();
        auto shot = session().screenshot(name);
        if (!shot)
            throw std::runtime_error("no screenshot");
        return {*shot, list};
    }

    // Each card drawn in its colour on its monitor.
    void expectCardsDrawn(const Screenshot& shot, const nlohmann::json& list)
    {
        for (const auto& card : list) {
            SCOPED_TRACE(card.dump());
            const GnomeSession::Monitor m = monitor(card["connector"]);
            const Box box = device(card);
            const Box area = device(m.x, m.y, m.width, m.height);
            EXPECT_GE(box.x, area.x);
            EXPECT_LE(box.x + box.width, area.x + area.width);
            EXPECT_GT(shareOf(shot, box, parseColour(card["colour"])), 0.3) << "the card's face in its colour";
        }
    }

    // In the logical layout, what is on the monitor at scale 2 drawn at its
    // resolution: the screenshot enlarges the scale-1 monitor's picture, so
    // there edges rise in twice the steps, and so would they on the scaled
    // one if it were drawn at scale 1. (In the physical layout every monitor
    // is drawn a pixel for a pixel; the sizes tell the scale there.)
    void expectDrawnForScale(const Screenshot& shot, const Box& scaled, const Box& plain)
    {
        if (session().layout() != Layout::Logical)
            return;
        const double steep = shot.part(scaled.x, scaled.y, scaled.width, scaled.height).edgeSteepness();
        const double plainSteep = shot.part(plain.x, plain.y, plain.width, plain.height).edgeSteepness();
        EXPECT_GT(steep, plainSteep * 1.6) << "drawn at half the resolution and enlarged";
    }

    // Holds Alt over the badge's middle and drags it by dx, dy in a few
    // steps.
    void altDrag(const std::string& connector, double dx, double dy)
    {
        const nlohmann::json badge = badgesByConnector().at(connector);
        const double x = badge["x"].get<double>() + badge["width"].get<double>() / 2;
        const double y = badge["y"].get<double>() + badge["height"].get<double>() / 2;
        shell().movePointer(x, y);
        shell().key(keysym::altL, true);
        // With the pointer still: the badge must take it without a move, as
        // a user holds Alt over a badge and presses.
        nlohmann::json state;
        ASSERT_TRUE(waitUntil(
            [&] {
                state = shell().state();
                return lower(state["pointer"]["under"].dump()).find("badge") != std::string::npos;
            },
            5s, 30ms))
            << "Alt makes the badge under the pointer take it: " << state["pointer"].dump();
        shell().button(1, true);
        constexpr int steps = 10;
        for (int step = 1; step <= steps; ++step)
            shell().movePointer(x + dx * step / steps, y + dy * step / steps);
        shell().button(1, false);
        shell().key(keysym::altL, false);
        ASSERT_TRUE(waitUntil([&] { return !badgesByConnector().at(connector)["reactive"].get<bool>(); }, 5s, 30ms))
            << "click-through again once Alt is let go";
    }

    AppHome home_;
    Hook hook_{home_.hookSocket()};
    std::optional<App> app_;
};

TEST_P(GnomeAppTest, ABadgeOnEveryMonitorSizedForItsScale)
{
    const auto placed = badgesByConnector();
    const auto shot = shoot("badges");
    for (const auto& m : session().monitors()) {
        SCOPED_TRACE(m.connector);
        ASSERT_TRUE(placed.contains(m.connector));
        const auto& badge = placed.at(m.connector);
        const double x = badge["x"], y = badge["y"], width = badge["width"], height = badge["height"];
        EXPECT_TRUE(x >= m.x && y >= m.y && x + width <= m.x + m.width && y + height <= m.y + m.height)
            << badge.dump();
        const Box box = device(badge);
        EXPECT_GT(drawnShare(shot, box), 0.3) << "drawn where the extension says";
        // Clear beside it.
        const Box screen = device(m.x, m.y, m.width, m.height);
        const Box beside = device(x + width + 30, y, 40, height);
        if (beside.x + beside.width <= screen.x + screen.width) {
            EXPECT_LT(drawnShare(shot, beside), 0.02) << "nothing beside the badge";
        }
    }
    expectDrawnForScale(shot, device(placed.at("Meta-1")), device(placed.at("Meta-2")));
    // The same size in the layout on the monitor at scale 2: in the logical
    // layout the shell gives it twice the pixels itself; in the physical one
    // the shell draws its own things at one scale on every monitor, and so
    // do the badges (the shell's scale factor, the primary's, is 1 here).
    EXPECT_NEAR(placed.at("Meta-1")["height"].get<double>() / placed.at("Meta-0")["height"].get<double>(), 1, 0.05);
    EXPECT_NEAR(placed.at("Meta-1")["width"].get<double>() / placed.at("Meta-0")["width"].get<double>(), 1, 0.05);
}

TEST_P(GnomeAppTest, TheLitBadgeFollowsThePointerAndTheOthersPointAtIt)
{
    std::map<std::string, std::map<std::string, Screenshot>> faces; // badge, pointer's monitor
    for (const auto& on : session().monitors()) {
        SCOPED_TRACE("pointer on " + on.connector);
        pointerOn(on);
        // Lit on the pointer's monitor only; elsewhere aimed at the
        // pointer from the badge's centre, y up.
        const auto followed = [&](const nlohmann::json& state) {
            const double px = state["pointer"]["x"], py = state["pointer"]["y"];
            return std::all_of(state["badges"].begin(), state["badges"].end(), [&](const nlohmann::json& b) {
                if (b["lit"].get<bool>() != (b["connector"] == on.connector))
                    return false;
                if (b["lit"].get<bool>())
                    return true;
                const double cx = b["x"].get<double>() + b["width"].get<double>() / 2;
                const double cy = b["y"].get<double>() + b["height"].get<double>() / 2;
                return b["angle"].is_number() && std::abs(b["angle"].get<double>() - std::atan2(cy - py, px - cx)) < 0.02;
            });
        };
        nlohmann::json state;
        ASSERT_TRUE(waitUntil([&] { return followed(state = shell().state()); }, 5s, 50ms))
            << state["pointer"].dump() << state["badges"].dump(1);
        std::set<std::string> pointerNames;
        for (const auto& badge : state["badges"]) {
            if (badge["lit"].get<bool>())
                continue;
            SCOPED_TRACE(badge.dump());
            pointerNames.insert(badge["pointerName"].get<std::string>());
            EXPECT_GT(badge["fill"].get<double>(), 0);
            EXPECT_LE(badge["fill"].get<double>(), 1);
        }
        ASSERT_EQ(pointerNames.size(), 1u) << "the others name one monitor";
        EXPECT_FALSE(pointerNames.begin()->empty());
        // The lit badge's own line starts with its display's name.
        for (const auto& badge : state["badges"]) {
            if (badge["lit"].get<bool>()) {
                EXPECT_EQ(badge["label"].get<std::string>().rfind(*pointerNames.begin(), 0), 0u) << badge.dump();
            }
        }

        const auto shot = shoot("pointer-on-" + on.connector);
        for (const auto& badge : state["badges"]) {
            const Box box = device(badge);
            faces[badge["connector"]].emplace(on.connector, shot.part(box.x, box.y, box.width, box.height));
        }
    }

    // On screen: each badge looks different while the pointer is on its
    // monitor, and its arrow turns as the pointer goes from one other
    // monitor to the next.
    for (const auto& [badge, seen] : faces) {
        SCOPED_TRACE(badge);
        std::vector<std::string> others;
        for (const auto& [on, face] : seen) {
            if (on != badge)
                others.push_back(on);
        }
        ASSERT_EQ(others.size(), 2u);
        const Screenshot& lit = seen.at(badge);
        const int size = lit.width() * lit.height();
        EXPECT_GT(lit.differingPixels(seen.at(others[0]), 24), size / 20) << "lit against pointed";
        EXPECT_GT(lit.differingPixels(seen.at(others[1]), 24), size / 20) << "lit against pointed";
        EXPECT_GT(seen.at(others[0]).differingPixels(seen.at(others[1]), 24), size / 200) << "the arrow turns";
    }
}

TEST_P(GnomeAppTest, IdentifyShowsACardOnEveryMonitorThenNone)
{
    ASSERT_TRUE(runCommand({"--identify"}).exitedWith(0));
    const auto [shot, shown] = shootCards("identify");
    expectCardsDrawn(shot, shown);

    std::map<std::string, nlohmann::json> byConnector;
    for (const auto& card : shown)
        byConnector[card["connector"].get<std::string>()] = card;
    ASSERT_EQ(byConnector.size(), 3u);
    EXPECT_NEAR(byConnector.at("Meta-1")["height"].get<double>() / byConnector.at("Meta-0")["height"].get<double>(),
                1, 0.05) << "sized as the badges are";
    expectDrawnForScale(shot, device(byConnector.at("Meta-1")), device(byConnector.at("Meta-2")));

    ASSERT_TRUE(waitUntil([&] { return cards().empty(); }, 20s, 100ms)) << cards().dump(1);
    const auto after = shoot("after-identify");
    for (const auto& [connector, card] : byConnector)
        EXPECT_LT(drawnShare(after, device(card)), 0.02) << connector << ": the card is gone from the screen";
}

TEST_P(GnomeAppTest, AnAltDragMovesABadgeAndTheProgramKeepsItsPlace)
{
    // On the monitor at scale 2, where a pixel of the layout is not one of
    // the screen in one of the modes.
    const std::string connector = "Meta-1";
    const GnomeSession::Monitor m = monitor(connector);
    const nlohmann::json before = badgesByConnector().at(connector);
    const double height = before["height"];

    // Moved twice, as a user finds the place: the second drag must work as
    // the first did, on a badge the program has sent afresh.
    nlohmann::json moved = before;
    for (const auto& [dx, dy] : {std::pair{300.0, 150.0}, std::pair{-120.0, 90.0}}) {
        const nlohmann::json from = moved;
        ASSERT_NO_FATAL_FAILURE(altDrag(connector, dx, dy));
        moved = badgesByConnector().at(connector);
        EXPECT_NEAR(moved["x"].get<double>(), from["x"].get<double>() + dx, 1) << moved.dump();
        EXPECT_NEAR(moved["y"].get<double>(), from["y"].get<double>() + dy, 1) << moved.dump();
    }
    // The program's convention: the bottom-left corner from the monitor's,
    // y up, in the shell's logical pixels.
    const double offsetX = moved["x"].get<double>() - m.x;
    const double offsetY = (m.y + m.height) - (moved["y"].get<double>() + height);

    // The program writes it to its settings file.
    const auto file = home_.configHome() / "vantora" / "defaults.json";
    std::optional<std::pair<double, double>> saved;
    EXPECT_TRUE(waitUntil(
        [&] {
            const nlohmann::json defaults = nlohmann::json::parse(readFile(file), nullptr, false);
            if (!defaults.is_object())
                return false;
            for (const auto& [key, value] : defaults.items()) {
                if (key.starts_with("badgeOffset.") && value.is_array() && value.size() == 2)
                    saved = std::pair{value[0].get<double>(), value[1].get<double>()};
            }
            return saved.has_value();
        },
        5s, 100ms))
        << readFile(file);
    ASSERT_TRUE(saved);
    EXPECT_NEAR(saved->first, offsetX, 1) << readFile(file);
    EXPECT_NEAR(saved->second, offsetY, 1) << readFile(file);

    const auto shot = shoot("moved");
    EXPECT_GT(drawnShare(shot, device(moved)), 0.3) << "drawn at its new place";
    EXPECT_LT(drawnShare(shot, device(before)), 0.02) << "and no longer at the old one";

    // A new start puts it back there.
    app_.reset();
    ASSERT_TRUE(waitUntil([&] { return badges().empty(); }, 5s, 50ms));
    ASSERT_NO_FATAL_FAILURE(launch());
    const nlohmann::json again = badgesByConnector().at(connector);
    EXPECT_NEAR(again["x"].get<double>(), moved["x"].get<double>(), 1);
    EXPECT_NEAR(again["y"].get<double>(), moved["y"].get<double>(), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GnomeAppTest, ::testing::Values(Layout::Physical, Layout::Logical), layoutName);

// What does not depend on how the scaled monitor is laid out.
class GnomeAppInputTest : public GnomeAppTest
{
};

TEST_P(GnomeAppInputTest, TheHotKeyIdentifies)
{
    ASSERT_TRUE(cards().empty());
    // The program takes the key a moment after its badges show; a press
    // before that goes nowhere, so press until one takes effect.
    bool identified = false;
    for (int attempt = 0; attempt < 10 && !identified; ++attempt) {
        shell().chord({keysym::controlL, keysym::altL, keysym::superL, keysym::i});
        identified = waitUntil([&] { return !cards().empty(); }, 500ms, 20ms);
    }
    ASSERT_TRUE(identified) << app_->logs();
    const auto [shot, shown] = shootCards("hot-key");
    expectCardsDrawn(shot, shown);
}

TEST_P(GnomeAppInputTest, TheTopBarMenuHasTheProgramsItemsAndAClickRunsOne)
{
    nlohmann::json menu;
    ASSERT_TRUE(waitUntil(
        [&] {
            menu = shell().state()["menu"];
            return menu["shown"].get<bool>();
        },
        10s, 50ms))
        << menu.dump(1);
    const nlohmann::json icon = menu["icon"];
    shell().movePointer(icon["x"].get<double>() + icon["width"].get<double>() / 2,
                        icon["y"].get<double>() + icon["height"].get<double>() / 2);
    shell().click();
    ASSERT_TRUE(waitUntil(
        [&] {
            menu = shell().state()["menu"];
            return menu["open"].get<bool>();
        },
        5s, 50ms));
    // Placed once it has opened.
    ASSERT_TRUE(shell().quiet());
    menu = shell().state()["menu"];

    // The program's own menu, item for item as its hook lists it.
    const nlohmann::json programMenu = hook_.ask("menu");
    std::set<std::string> programTexts;
    for (const auto& item : programMenu["items"]) {
        if (item["visible"].get<bool>() && !item["separator"].get<bool>())
            programTexts.insert(withoutMnemonic(item["text"].get<std::string>()));
    }
    std::set<std::string> shownTexts;
    nlohmann::json identify;
    for (const auto& item : menu["items"]) {
        if (item["kind"] == "separator")
            continue;
        shownTexts.insert(item["text"].get<std::string>());
        if (item["text"] == "Identify Displays")
            identify = item;
    }
    EXPECT_EQ(shownTexts, programTexts) << programMenu.dump(1);
    ASSERT_FALSE(identify.is_null()) << menu.dump(1);
    ASSERT_TRUE(identify["visible"].get<bool>()) << identify.dump();
    const auto menuShot = shoot("menu");
    EXPECT_GT(drawnShare(menuShot, device(identify)), 0.3) << "the menu is on screen";

    shell().movePointer(identify["x"].get<double>() + identify["width"].get<double>() / 2,
                        identify["y"].get<double>() + identify["height"].get<double>() / 2);
    shell().click();
    EXPECT_TRUE(waitUntil([&] { return !shell().state()["menu"]["open"].get<bool>(); }, 5s, 50ms));
    const auto [shot, shown] = shootCards("menu-identify");
    expectCardsDrawn(shot, shown);
}

TEST_P(GnomeAppInputTest, AKilledProgramLeavesNothingOnScreenWithinASecond)
{
    ASSERT_TRUE(runCommand({"--identify"}).exitedWith(0));
    ASSERT_TRUE(waitUntil([&] { return cardsShown(); }, 10s, 50ms));
    const auto shownBadges = badges();
    const auto shownCards = cards();

    ASSERT_EQ(::kill(app_->pid(), SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    nlohmann::json state;
    const bool gone = waitUntil(
        [&] {
            state = shell().state();
            return state["badges"].empty() && state["cards"].empty() && !state["menu"]["shown"].get<bool>();
        },
        3s, 20ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ASSERT_TRUE(gone) << state.dump(1);
    EXPECT_LE(took.count(), 1000) << "badges, cards and the menu went after " << took.count() << " ms";

    const auto shot = shoot("killed");
    for (const auto& badge : shownBadges)
        EXPECT_LT(drawnShare(shot, device(badge)), 0.02) << badge["connector"] << "'s badge is still drawn";
    for (const auto& card : shownCards)
        EXPECT_LT(drawnShare(shot, device(card)), 0.02) << card["connector"] << "'s card is still drawn";
    app_->process().waitForExit(5s);
}

INSTANTIATE_TEST_SUITE_P(Physical, GnomeAppInputTest, ::testing::Values(Layout::Physical), layoutName);

} // namespace
} // namespace vantora::e2e
