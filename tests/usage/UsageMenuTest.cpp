/*
 * Tests the consent question and the usage section of the menu against the real settings store.
 * The fixture wires a fake HTTP client, reporter, schedule and tracker to that one store, so a
 * click on an item can be followed into the stored consent, the counts and the schedule. Most
 * tests prepare the store, call install(), send the menu's aboutToShow and compare face() with the
 * expected items. Because the store is shared by the whole test run, it is emptied before each
 * menu test.
 */
#include "usage/ConsentAlert.h"
#include "usage/UsageMenu.h"

#include "base/BuildSettings.h"
#include "platform/Defaults.h"
#include "platform/WakeWatcher.h"
#include "support/AlertWatcher.h"
#include "support/FakeHttpClient.h"
#include "support/FreshDefaults.h"
#include "usage/UsageConsent.h"
#include "usage/UsageDay.h"
#include "usage/UsageReporter.h"
#include "usage/UsageSchedule.h"
#include "usage/UsageStore.h"
#include "usage/UsageTracker.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::AlertWatcher;
using test::FakeHttpClient;

// U+2026 is the single ellipsis character, so a title with three dots would not match.
const QString askTitle = QStringLiteral("Help improve Vantora") + QChar(0x2026);
const QString shareTitle = QStringLiteral("Share Usage Counts");

// Each way out of the box other than the Share button has to count as no, including acceptance
// without a button, so that consent is never given by accident.
TEST(ConsentAlertTest, TheQuestionNamesTheReportHostAndOnlyShareIsYes)
{
    const QString expectedText = QStringLiteral("If you agree, Vantora sends ") + BuildSettings::reportHost()
        + QStringLiteral(" a short report once a day:\n"
                         "\n"
                         "\u2022 how many times each feature was used on each day\n"
                         "\u2022 the app version and the operating system version\n"
                         "\u2022 a random install number made on this computer\n"
                         "\n"
                         "Nothing about your screens, windows or files is sent. You can change this at any time "
                         "with Share Usage Counts in the menu.");
    const struct
    {
        const char* label;
        std::function<void(QMessageBox&)> answer; // empty: accepted without a button
        UsageConsent expected;
    } cases[] = {
        {"Share", AlertWatcher::press(QStringLiteral("Share")), UsageConsent::yes},
        {"Don't Share", AlertWatcher::press(QStringLiteral("Don't Share")), UsageConsent::no},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, UsageConsent::no},
        {"closed", [](QMessageBox& box) { box.close(); }, UsageConsent::no},
        {"accepted without a button", {}, UsageConsent::no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AlertWatcher alerts;
        // The answer is set up before ask(), which returns only once the question has been
        // settled.
        alerts.answerWith(c.answer);
        EXPECT_EQ(ConsentAlert::ask(), c.expected);
        // Stops here when no box was seen, since the next line takes the first one.
        ASSERT_EQ(alerts.seen().size(), 1u);
        const AlertWatcher::Seen& seen = alerts.seen()[0];
        EXPECT_EQ(seen.text, QStringLiteral("Help improve Vantora"));
        EXPECT_EQ(seen.informativeText, expectedText);
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Share"), QStringLiteral("Don't Share")}));
        EXPECT_EQ(seen.defaultButton, QStringLiteral("Share"));
    }
}

// The usage section in a menu of its own, over the real defaults file and a
// schedule whose client answers only when told.
class UsageMenuTest : public testing::Test
{
protected:
    // The members below are built before this runs, when the store may still hold the last test's
    // values. The UsageMenu is made later, in install(), and so starts from the emptied store or
    // from what the test has put there.
    void SetUp() override
    {
        test::freshDefaults();
    }

    void install()
    {
        // An ordinary item comes first, so the tests can see that the section is appended after
        // what the menu already holds.
        menu.addAction(QStringLiteral("Launch at Login"));
        usageMenu = std::make_unique<UsageMenu>(schedule, tracker, test::defaults());
        usageMenu->install(&menu);
    }

    // The visible usage items as the menu shows them; "[x]" marks a check.
    QStringList face() const
    {
        QStringList shown;
        for (const QAction* item :
             {usageMenu->askItem(), usageMenu->shareItem(), usageMenu->errorItem(), usageMenu->storeItem()}) {
            if (item->isVisible())
                shown.append(item->text() + (item->isChecked() ? QStringLiteral(" [x]") : QString()));
        }
        return shown;
    }

    // Sends the signal a menu gives before it appears, without showing a window; the handlers have
    // run by the time this returns.
    static void open(QMenu& menu) { Q_EMIT menu.aboutToShow(); }
    static qint64 todaysMenuOpens()
    {
        // Reads the store rather than the tracker, under the same day stamp the program uses for
        // today.
        return UsageStore::all(test::defaults()).value(UsageDay::today()).value(QStringLiteral("menu_open"));
    }

    // The order matters: each member refers to those above it, and destruction runs from the
    // bottom up, so usageMenu goes first, while the menu, tracker and schedule still exist.
    FakeHttpClient client;
    UsageReporter reporter{client, test::defaults()};
    WakeWatcher wake;
    UsageSchedule schedule{reporter, wake, test::defaults()};
    UsageTracker tracker{test::defaults()};
    QMenu menu;
    std::unique_ptr<UsageMenu> usageMenu;
};

// The stored text has to match exactly: "Yes" with a capital is unknown and leads back to the
// question, not to sharing.
TEST_F(UsageMenuTest, TheSectionShowsOneFacePerStoredConsent)
{
    const struct
    {
        const char* label;
        QVariant stored;
        QStringList face;
    } cases[] = {
        {"never asked", QVariant(), {askTitle}},
        {"not_asked", QStringLiteral("not_asked"), {askTitle}},
        {"yes", QStringLiteral("yes"), {shareTitle + QStringLiteral(" [x]")}},
        {"no", QStringLiteral("no"), {shareTitle}},
        {"unknown text", QStringLiteral("Yes"), {askTitle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // One fixture serves every case, so the store and the menu are emptied by hand; otherwise
        // "never asked" would be the only case to start clean.
        SetUp();
        menu.clear();
        // An invalid QVariant stands for a key that was never written.
        if (c.stored.isValid())
            test::defaults().setValue(QStringLiteral("shareUsage"), c.stored);
        // Keeps anything install() prints about a stored value out of the test output; the
        // captured text is not checked.
        testing::internal::CaptureStderr();
        install();
        testing::internal::GetCapturedStderr();

        const QList<QAction*> actions = menu.actions();
        // Launch at Login plus four usage items. All four are in the menu whatever the consent;
        // only their visibility differs, which face() checks.
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(actions[1], usageMenu->askItem());
        EXPECT_EQ(actions[2], usageMenu->shareItem());
        EXPECT_EQ(actions[3], usageMenu->errorItem());
        EXPECT_EQ(actions[4], usageMenu->storeItem());
        EXPECT_TRUE(usageMenu->shareItem()->isCheckable());
        EXPECT_FALSE(usageMenu->errorItem()->isEnabled());
        EXPECT_EQ(face(), c.face);
    }
}

TEST_F(UsageMenuTest, AnsweringTheQuestionStoresItSwitchesTheFaceAndNudgesTheSchedule)
{
    install();
    // This opening comes before consent and must leave no trace; the count at the end of the test
    // relies on that.
    open(menu);
    EXPECT_FALSE(test::defaults().contains(QStringLiteral("usageCounts"))) << "nothing counted before consent";

    {
        AlertWatcher alerts;
        alerts.answerWith(AlertWatcher::press(QStringLiteral("Share")));
        usageMenu->askItem()->trigger();
        EXPECT_EQ(alerts.seen().size(), 1u);
    }
    EXPECT_EQ(test::defaults().string(QStringLiteral("shareUsage")), QStringLiteral("yes"));
    EXPECT_EQ(face(), QStringList{shareTitle + QStringLiteral(" [x]")});
    EXPECT_TRUE(schedule.running()) << "the answer is followed by a check";
    // Lets the event loop run, as the check started by the answer goes on after trigger() has
    // returned.
    QTest::qWait(30);
    EXPECT_EQ(test::defaults().string(QStringLiteral("usageLastAttempt")), UsageDay::today());

    open(menu);
    // The menu was opened twice, but only the opening after consent counts, so the result is 1 and
    // not 2.
    EXPECT_EQ(todaysMenuOpens(), 1);
}

TEST_F(UsageMenuTest, DontShareStoresNoAndCountsNothing)
{
    install();
    AlertWatcher alerts;
    alerts.answerWith(AlertWatcher::press(QStringLiteral("Don't Share")));
    usageMenu->askItem()->trigger();

    EXPECT_EQ(test::defaults().string(QStringLiteral("shareUsage")), QStringLiteral("no"));
    EXPECT_EQ(face(), QStringList{shareTitle});
    EXPECT_FALSE(schedule.running());
    // Opened after the answer, to show that a stored no keeps the tracker from counting.
    open(menu);
    EXPECT_FALSE(test::defaults().contains(QStringLiteral("usageCounts")));
}

TEST_F(UsageMenuTest, SwitchingSharingOffDeletesTheCountsAndOnAgainStartsFromNothing)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    // Leaves the stamp of an attempt already made today, the same one a check writes after consent
    // is given.
    test::defaults().setValue(QStringLiteral("usageLastAttempt"), UsageDay::today());
    install();
    open(menu);
    open(menu);
    EXPECT_EQ(todaysMenuOpens(), 2);

    usageMenu->shareItem()->trigger();
    EXPECT_EQ(test::defaults().string(QStringLiteral("shareUsage")), QStringLiteral("no"));
    EXPECT_FALSE(test::defaults().contains(QStringLiteral("usageCounts")));
    EXPECT_EQ(face(), QStringList{shareTitle});

    usageMenu->shareItem()->trigger();
    EXPECT_EQ(test::defaults().string(QStringLiteral("shareUsage")), QStringLiteral("yes"));
    EXPECT_EQ(face(), QStringList{shareTitle + QStringLiteral(" [x]")});
    // Checked before the next opening, which would create the key again.
    EXPECT_FALSE(test::defaults().contains(QStringLiteral("usageCounts")));
    open(menu);
    // Three openings in all, but the first two were deleted with the switch, so 1 shows that
    // nothing was brought back.
    EXPECT_EQ(todaysMenuOpens(), 1);
}

TEST_F(UsageMenuTest, TheLastReportingErrorShowsDisabledAtTheNextOpening)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    // The system clock's zone with its time moved back one day, so the stamp is made by the same
    // code as a real one.
    const QString yesterday = UsageDay::today(DayClock(DayClock::system().timeZone(),
                                                        [] { return DayClock::system().now().addDays(-1); }));
    // Goes straight to the store because the day must be given; this past day is the one the
    // refused report is about.
    UsageStore::increment(test::defaults(), QStringLiteral("badge_drag"), yesterday);
    install();

    // The ampersand in the reply is there on purpose, for the check of the menu text at the end.
    client.script = {FakeHttpClient::status(403, "R&D only")};
    testing::internal::CaptureStderr();
    schedule.tick();
    // tick() only starts the report; the reply is handled in the event loop, so the error can be
    // read once the schedule has stopped running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !schedule.running(); }, 5000));
    testing::internal::GetCapturedStderr();
    const QString refusal = QStringLiteral("Usage report for ") + yesterday
        + QStringLiteral(" refused and dropped: HTTP 403 R&D only");
    ASSERT_EQ(reporter.lastError(), refusal);

    EXPECT_EQ(face(), QStringList{shareTitle + QStringLiteral(" [x]")}) << "nothing changes while the menu is closed";
    open(menu);
    // A menu text takes a single & as the mark of a shortcut letter, so the item has to carry
    // "R&&D only" to show "R&D only". The copy is needed because replace() changes the string in
    // place.
    EXPECT_EQ(face(), (QStringList{shareTitle + QStringLiteral(" [x]"), QString(refusal).replace(u'&', QStringLiteral("&&"))}));
    EXPECT_FALSE(usageMenu->errorItem()->isEnabled());
}

TEST_F(UsageMenuTest, SettingsThatCannotBeSavedAreSaidGreyedBelowTheSwitch)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    install();
    open(menu);
    EXPECT_EQ(face(), QStringList{shareTitle + QStringLiteral(" [x]")});

    // Made after consent is stored and the menu is installed, so only the later write fails. It
    // lasts to the end of the test, and its destructor takes the blocking file away again.
    const test::UnwritableDefaults unwritable;
    testing::internal::CaptureStderr();
    // Some change has to be pending for flush() to attempt a write; flushing before the menu opens
    // makes the failure known by then.
    test::defaults().setValue(QStringLiteral("compactBadges"), true);
    test::defaults().flush();
    testing::internal::GetCapturedStderr();
    open(menu);
    const QStringList seen = face();
    // The share item still shows its check, as the consent stays in memory; the second entry is
    // the message, so the size must hold before seen[1] is read.
    ASSERT_EQ(seen.size(), 2) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("Settings cannot be saved: "))) << seen[1].toStdString();
    EXPECT_FALSE(usageMenu->storeItem()->isEnabled());
}

} // namespace
} // namespace vantora
