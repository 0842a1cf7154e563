/*
 * Checks the update section that EditionMenu puts into a tray menu, with a real Updater fed by a
 * scripted HTTP client. The menu is filled, the updater is brought into a state by running its
 * checks, and refresh then rewrites the section from that state. Items of the section are
 * recognised by a tag in their data, which is how a later refresh finds and replaces them. Because
 * checks end asynchronously, the tests wait on checkFinished before they look at the menu.
 */
#include "app/EditionMenu.h"
#include "app/LinkOpener.h"
#include "app/MenuNotice.h"
#include "app/Updater.h"
#include "support/AlertWatcher.h"
#include "support/FakeHttpClient.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using namespace std::chrono_literals;

const QString separator = QStringLiteral("---");
const QString checkTitle = QStringLiteral("Check for Updates\u2026");

// Flattens a menu into strings so that order and separators can be compared in one go.
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions())
        result.append(action->isSeparator() ? separator : action->text());
    return result;
}

// The type is tested before the value because QVariant::toInt() also converts a string of digits,
// and such an item does not belong to the section.
bool isTagged(const QAction* action)
{
    return action->data().typeId() == QMetaType::Int && action->data().toInt() == EditionMenu::tag;
}

int tagged(const QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    return int(std::count_if(actions.begin(), actions.end(), isTagged));
}

class EditionMenuTest : public testing::Test
{
protected:
    // With a first check delay of zero, the scheduled check is due as soon as the event loop runs
    // after start(). A test that wants no scheduled check has to raise the delay.
    Updater::Settings settings(bool enabled = true) const
    {
        Updater::Settings s;
        s.enabled = enabled;
        s.feed = QUrl(QStringLiteral("https://halcott.app/vantora/feed.json"));
        s.currentVersion = QStringLiteral("1.0");
        s.pageHost = QStringLiteral("halcott.app");
        s.firstCheckDelay = 0ms;
        return s;
    }

    // The tray menu's fixed top and a few commands below it.
    static void fill(QMenu& menu)
    {
        menu.addAction(QStringLiteral("Vantora 1.0"))->setEnabled(false);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Identify Displays"));
        menu.addAction(QStringLiteral("Corner Badges"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Quit Vantora"));
    }

    // A scheduled check that finds 2.0, then a check the user asks for that fails.
    void findUpdateThenFail(Updater& updater, const QString& failure)
    {
        // The replies are used in order: the first goes to the scheduled check that start() sets
        // off, the second to the explicit check(). Swapping them would make the scheduled check
        // the failing one.
        http.script = {test::FakeHttpClient::status(200, R"({"version": "2.0"})"),
                       test::FakeHttpClient::failure(TransportError::Kind::other, failure)};
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start(http);
        ASSERT_TRUE(finished.wait(2000));
        test::AlertWatcher alerts;
        // The failing check may write to stderr; the text is captured and dropped to keep the test
        // output readable.
        testing::internal::CaptureStderr();
        updater.check();
        ASSERT_TRUE(finished.wait(2000));
        testing::internal::GetCapturedStderr();
    }

    // Fixture members outlive the locals of a test body, so the client and the link opener are
    // still there when a test's Updater is destroyed.
    test::FakeHttpClient http;
    LinkOpener links;
};

TEST_F(EditionMenuTest, EveryOpeningShowsExactlyOneSectionFromPositionTwo)
{
    Updater updater(settings(), links);
    EditionMenu section(updater);
    QMenu menu;
    fill(menu);

    // Refreshing five times must give the same menu as refreshing once, since the old section is
    // taken out before the new one goes in.
    for (int opening = 0; opening < 5; ++opening)
        section.refresh(menu);
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Vantora 1.0"), separator, checkTitle, separator,
                                         QStringLiteral("Identify Displays"), QStringLiteral("Corner Badges"),
                                         separator, QStringLiteral("Quit Vantora")}));
    // The two tagged items are the check command and the separator that closes the section.
    EXPECT_EQ(tagged(menu), 2);
    EXPECT_TRUE(menu.actions().at(2)->isEnabled());

    // A failed check does not erase the version found earlier, so both lines appear. That brings
    // the tagged items from two to four, with the two status lines disabled at positions 3 and 4.
    findUpdateThenFail(updater, QStringLiteral("Host halcott.app not found"));
    section.refresh(menu);
    section.refresh(menu);
    EXPECT_EQ(titles(menu).mid(0, 7),
              (QStringList{QStringLiteral("Vantora 1.0"), separator, checkTitle,
                           QStringLiteral("Update available: Vantora 2.0"),
                           QStringLiteral("Update check failed: Could not reach the update server: Host halcott.app not found"),
                           separator, QStringLiteral("Identify Displays")}));
    EXPECT_EQ(tagged(menu), 4);
    EXPECT_FALSE(menu.actions().at(3)->isEnabled());
    EXPECT_FALSE(menu.actions().at(4)->isEnabled());
}

TEST_F(EditionMenuTest, TheSectionGoesBelowTheNoticesOrAtTheEndOfAShortMenu)
{
    Updater updater(settings(), links);
    EditionMenu section(updater);

    QMenu withNotice;
    fill(withNotice);
    // This is a plain action rather than a MenuNotice item, so the section keeps its usual
    // position two. The menu's own separator is pushed behind the section's, which is why two
    // separators follow each other.
    withNotice.insertAction(withNotice.actions().at(1), new QAction(QStringLiteral("Taken by another app"), &withNotice));
    section.refresh(withNotice);
    EXPECT_EQ(titles(withNotice).mid(0, 6), (QStringList{QStringLiteral("Vantora 1.0"), QStringLiteral("Taken by another app"),
                                                         checkTitle, separator, separator,
                                                         QStringLiteral("Identify Displays")}));

    // Several notices stay together under the title.
    QMenu withNotices;
    fill(withNotices);
    // Each notice goes in front of the first separator, which moves from position 1 to 2 after the
    // first insertion. With two real notices the section starts at position 3 instead of 2.
    withNotices.insertAction(withNotices.actions().at(1), MenuNotice::item(QStringLiteral("running on XWayland"), &withNotices));
    withNotices.insertAction(withNotices.actions().at(2), MenuNotice::item(QStringLiteral("Taken by another app"), &withNotices));
    section.refresh(withNotices);
    section.refresh(withNotices);
    EXPECT_EQ(titles(withNotices).mid(0, 7),
              (QStringList{QStringLiteral("Vantora 1.0"), QStringLiteral("running on XWayland"),
                           QStringLiteral("Taken by another app"), checkTitle, separator, separator,
                           QStringLiteral("Identify Displays")}));

    // A menu with one item has no position two, so the section is appended, and the second refresh
    // must not append another.
    QMenu titleOnly;
    titleOnly.addAction(QStringLiteral("Vantora 1.0"));
    section.refresh(titleOnly);
    section.refresh(titleOnly);
    EXPECT_EQ(titles(titleOnly), (QStringList{QStringLiteral("Vantora 1.0"), checkTitle, separator}));
}

TEST_F(EditionMenuTest, TheSectionIsWhatCarriesTheTagAsANumber)
{
    Updater updater(settings(), links);
    QMenu menu;
    fill(menu);
    // The tag alone decides: this item goes although its text and place are not the section's,
    // while the link below stays because its data is a string.
    QAction* stray = menu.addAction(QStringLiteral("left over"));
    stray->setData(EditionMenu::tag);
    QAction* link = menu.addAction(QStringLiteral("a link"));
    link->setData(QStringLiteral("7001"));

    // The EditionMenu is a temporary, yet the actions it added stay in the menu after it is gone.
    EditionMenu(updater).refresh(menu);
    // Only the pointer value is compared, so this holds even if refresh has deleted the action.
    EXPECT_FALSE(menu.actions().contains(stray));
    EXPECT_TRUE(menu.actions().contains(link));
    EXPECT_EQ(tagged(menu), 2);
}

TEST_F(EditionMenuTest, AFailureTextIsShownAsWrittenEvenWithAnAmpersand)
{
    Updater updater(settings(), links);
    findUpdateThenFail(updater, QStringLiteral("Error transferring https://halcott.app/feed?a=1&b=2"));
    QMenu menu;
    fill(menu);
    EditionMenu(updater).refresh(menu);
    // A single & would turn the next letter into a shortcut and vanish.
    EXPECT_EQ(menu.actions().at(4)->text(),
              QStringLiteral("Update check failed: Could not reach the update server: "
                             "Error transferring https://halcott.app/feed?a=1&&b=2"));
}

TEST_F(EditionMenuTest, CheckForUpdatesRunsACheckTheUserSees)
{
    Updater::Settings s = settings();
    // An hour's delay keeps the scheduled check out of the way, so the single exchange counted
    // below can only come from the menu command.
    s.firstCheckDelay = std::chrono::hours(1);
    Updater updater(s, links);
    updater.start(http);
    EditionMenu section(updater);
    QMenu menu;
    fill(menu);
    section.refresh(menu);

    http.script = {test::FakeHttpClient::status(200, R"({"version": "1.0"})")};
    test::AlertWatcher alerts;
    QSignalSpy finished(&updater, &Updater::checkFinished);
    menu.actions().at(2)->trigger();
    ASSERT_TRUE(finished.wait(2000));
    ASSERT_EQ(http.exchanges.size(), 1u);
    EXPECT_EQ(http.exchanges[0].request.url, settings().feed);
    // The alert is polled for separately because checkFinished does not promise that it is already
    // on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.seen().empty(); }, 2000));
    EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Vantora is up to date."));
}

TEST_F(EditionMenuTest, WithoutUpdateChecksNothingIsFetchedAndNoSectionIsShown)
{
    Updater updater(settings(false), links);
    EditionMenu section(updater);
    QMenu menu;
    fill(menu);
    // A tagged leftover shows that refresh still clears the old section when it has no new one to
    // add.
    QAction* stale = menu.addAction(checkTitle);
    stale->setData(EditionMenu::tag);

    updater.start(http);
    updater.check();
    // The delay is zero here too, so 50 ms of event loop would be enough for a scheduled check to
    // send its request.
    QTest::qWait(50);
    EXPECT_TRUE(http.exchanges.empty());

    section.refresh(menu);
    EXPECT_EQ(tagged(menu), 0);
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Vantora 1.0"), separator, QStringLiteral("Identify Displays"),
                                         QStringLiteral("Corner Badges"), separator, QStringLiteral("Quit Vantora")}));
}

} // namespace
} // namespace vantora
