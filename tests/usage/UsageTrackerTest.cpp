/*
 * Tests the path from a user's action to a stored count, with consent as the gate. The consent
 * text is read from the settings, the tracker counts an action only when that text is exactly yes,
 * and the count lands in the store under the local day. Setting consent to anything but yes also
 * deletes the counts, so consent and counts are checked together here. Most checks compare the
 * captured log as well, because an unknown consent text writes a line at each read while normal
 * counting writes none.
 */
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"
#include "usage/UsageTracker.h"

#include "FixedClock.h"
#include "platform/Defaults.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// These keys are written out so that the tests can plant and inspect raw values; they must match
// the ones the consent and store code use.
const QString consentKey = QStringLiteral("shareUsage");
const QString countsKey = QStringLiteral("usageCounts");

// The clock asks for the time through a lambda that reads the member at each call, so a test moves
// time by assigning to it, without building a new clock or tracker.
class UsageTrackerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
    }
    static Defaults& defaults() { return test::defaults(); }

    QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
    const DayClock clock{QTimeZone("Europe/Berlin"), [this] { return now; }};
    UsageTracker tracker{defaults(), clock};
};

TEST_F(UsageTrackerTest, ConsentIsReadFromTheStoredTextAndAnUnknownValueIsLoggedAtEachRead)
{
    // The match is exact: neither case nor padding is forgiven, and a Boolean true or a number 1
    // is no consent. Whatever is not recognised falls back to not asked, which counts nothing.
    const struct
    {
        const char* label;
        QVariant stored;
        UsageConsent expected;
        const char* shownInLog; // nullptr: no log line
    } cases[] = {
        {"nothing stored", QVariant(), UsageConsent::notAsked, nullptr},
        {"not_asked", QStringLiteral("not_asked"), UsageConsent::notAsked, nullptr},
        {"yes", QStringLiteral("yes"), UsageConsent::yes, nullptr},
        {"no", QStringLiteral("no"), UsageConsent::no, nullptr},
        {"capital Y", QStringLiteral("Yes"), UsageConsent::notAsked, "Yes"},
        {"padded", QStringLiteral(" yes"), UsageConsent::notAsked, " yes"},
        {"empty text", QString(), UsageConsent::notAsked, ""},
        {"a Boolean", true, UsageConsent::notAsked, "true"},
        {"a number", 1, UsageConsent::notAsked, "1"},
        {"a list", QVariantList{QStringLiteral("yes")}, UsageConsent::notAsked, "[\"yes\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // An invalid variant stands for an absent key, so nothing is written for it.
        if (c.stored.isValid())
            defaults().setValue(consentKey, c.stored);

        testing::internal::CaptureStderr();
        // Read twice on purpose: the expected log is the line doubled, which shows that the
        // warning is neither remembered nor suppressed after the first read. For known values both
        // halves are empty.
        EXPECT_EQ(UsageConsent::current(defaults()), c.expected);
        EXPECT_EQ(UsageConsent::current(defaults()), c.expected);
        const std::string line = c.shownInLog
            ? std::string("Vantora: unknown shareUsage value '") + c.shownInLog + "', treating as not asked.\n"
            : std::string();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);

        // Reading leaves the stored value as it was.
        defaults().reload();
        // An unknown value is not corrected in the settings, unlike unreadable counts, which are
        // moved aside.
        ASSERT_EQ(defaults().contains(consentKey), c.stored.isValid());
        if (c.stored.isValid()) {
            EXPECT_EQ(defaults().value(consentKey), c.stored);
        }
    }
}

TEST_F(UsageTrackerTest, SettingConsentStoresItsTextAndClearsTheCountsUnlessYes)
{
    const struct
    {
        UsageConsent consent;
        const char* text;
        bool countsKept;
    } cases[] = {
        {UsageConsent::yes, "yes", true},
        {UsageConsent::no, "no", false},
        {UsageConsent::notAsked, "not_asked", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        // A count is planted first, so that its presence or absence afterwards shows what setting
        // the consent did to it.
        UsageStore::increment(defaults(), QStringLiteral("menu_open"), QStringLiteral("2024-04-30"), clock);

        UsageConsent::set(defaults(), c.consent);

        defaults().reload();
        // Both directions are checked: the text written to the settings, and that reading this
        // text gives the same consent again.
        EXPECT_EQ(defaults().string(consentKey), QString::fromLatin1(c.text));
        EXPECT_EQ(UsageConsent::current(defaults()), c.consent);
        EXPECT_EQ(defaults().contains(countsKey), c.countsKept);
    }
}

TEST_F(UsageTrackerTest, NothingIsCountedWithoutConsentYes)
{
    const QVariant refusals[] = {QVariant(), QStringLiteral("not_asked"), QStringLiteral("no"), QStringLiteral("Yes")};
    for (const QVariant& stored : refusals) {
        SCOPED_TRACE(stored.toString().toStdString());
        SetUp();
        if (stored.isValid())
            defaults().setValue(consentKey, stored);
        testing::internal::CaptureStderr();
        // Every action is tried twice, so one that slipped past the gate would leave the counts
        // key behind.
        for (const UsageAction action : allUsageActions) {
            tracker.track(action);
            tracker.track(action);
        }
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        defaults().reload();
        EXPECT_FALSE(defaults().contains(countsKey));
        // Only the line about the unknown consent text, once per read.
        const QString unknown = QStringLiteral("Vantora: unknown shareUsage value 'Yes', treating as not asked.\n");
        // Each track() reads the consent once, so the stored text Yes gives two lines per action,
        // and the other values give none.
        EXPECT_EQ(log, stored == QStringLiteral("Yes") ? unknown.repeated(2 * allUsageActions.size()) : QString());
    }
}

TEST_F(UsageTrackerTest, WithConsentEachActionIsCountedForTodayWithoutALogLine)
{
    UsageConsent::set(defaults(), UsageConsent::yes);

    testing::internal::CaptureStderr();
    tracker.track(UsageAction::identifyMenu);
    const UsageStore::Counts afterOne{{QStringLiteral("2024-05-01"), {{QStringLiteral("identify_menu"), 1}}}};
    // The store is asked right after the first action, which shows that a count can be read
    // without a flush or reload in between.
    EXPECT_EQ(UsageStore::all(defaults(), clock), afterOne);

    tracker.track(UsageAction::identifyMenu);
    tracker.track(UsageAction::badgeDrag);
    // The capture also covers the read above, so neither counting nor reading may log.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const UsageStore::Counts afterThree{
        {QStringLiteral("2024-05-01"), {{QStringLiteral("identify_menu"), 2}, {QStringLiteral("badge_drag"), 1}}}};
    EXPECT_EQ(UsageStore::all(defaults(), clock), afterThree);
}

TEST_F(UsageTrackerTest, ActionsJustBeforeAndAfterLocalMidnightLandOnTwoDays)
{
    // Midnight comes before the change to summer time, so Berlin is still one hour ahead of UTC:
    // 22:59:59Z is 23:59:59 on 30 March, and one second later it is 31 March. With the summer
    // offset of two hours both actions would land on the 31st.
    UsageConsent::set(defaults(), UsageConsent::yes);
    // The night Berlin springs forward.
    now = QDateTime::fromString(QStringLiteral("2024-03-30T22:59:59Z"), Qt::ISODate);
    tracker.track(UsageAction::menuOpen);
    now = now.addSecs(1);
    tracker.track(UsageAction::menuOpen);

    const UsageStore::Counts expected{
        {QStringLiteral("2024-03-30"), {{QStringLiteral("menu_open"), 1}}},
        {QStringLiteral("2024-03-31"), {{QStringLiteral("menu_open"), 1}}},
    };
    EXPECT_EQ(UsageStore::all(defaults(), clock), expected);
}

TEST_F(UsageTrackerTest, WithdrawingConsentDeletesTheCountsAndYesStartsFromNothing)
{
    UsageConsent::set(defaults(), UsageConsent::yes);
    tracker.track(UsageAction::quitHotkey);
    tracker.track(UsageAction::quitHotkey);

    UsageConsent::set(defaults(), UsageConsent::no);
    EXPECT_FALSE(defaults().contains(countsKey));
    // Tracking after the refusal must not bring the key back.
    tracker.track(UsageAction::quitHotkey);
    EXPECT_FALSE(defaults().contains(countsKey));

    UsageConsent::set(defaults(), UsageConsent::yes);
    tracker.track(UsageAction::quitHotkey);
    // One, not three: the two actions from before the withdrawal are gone for good.
    const UsageStore::Counts expected{{QStringLiteral("2024-05-01"), {{QStringLiteral("quit_hotkey"), 1}}}};
    EXPECT_EQ(UsageStore::all(defaults(), clock), expected);
}

// One counted action, one write of the settings file, also when the counts
// stored before were unreadable and are moved aside first.
TEST_F(UsageTrackerTest, ACountedActionRewritesTheFileOnce)
{
    UsageConsent::set(defaults(), UsageConsent::yes);
    // Writes out the consent first, so that it is not counted as part of the tracked action below.
    defaults().flush();
    for (const QVariant& stored : {QVariant(), QVariant(QStringLiteral("not counts"))}) {
        if (stored.isValid()) {
            defaults().setValue(countsKey, stored);
            defaults().flush();
        }
        // Only the difference matters, as the setup has already caused writes of its own.
        const quint64 before = defaults().writes();
        // The unreadable round logs a line about the move; it is captured only to keep it out of
        // the test output.
        testing::internal::CaptureStderr();
        tracker.track(UsageAction::menuOpen);
        // Brings any pending write to its end before the counter is read again. In the second
        // round the aside copy and the new count have to share that one write.
        defaults().flush();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(defaults().writes() - before, 1u) << (stored.isValid() ? "after unreadable counts" : "plain");
        // One in both rounds, because unreadable counts are replaced by a fresh start.
        EXPECT_EQ(
            UsageStore::all(defaults(), clock).value(QStringLiteral("2024-05-01")).value(QStringLiteral("menu_open")),
            1);
        // Ends the round with no counts stored and no write left over for the next one.
        UsageStore::removeAll(defaults());
        defaults().flush();
    }
}

} // namespace
} // namespace vantora
