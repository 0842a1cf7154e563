/*
 * Tests the store that keeps usage counts in the settings under a single key, as a dictionary of
 * days, each a dictionary of actions with integer counts. Tests plant values either through the
 * store's own increment or by writing the raw key, then check both what the store reads back and
 * what the settings really hold. The clock is fixed, which settles which day is today and what
 * name an unreadable value gets when it is moved aside. Each test starts from fresh settings, and
 * the one that loops over cases asks for them again in every round.
 */
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"

#include "FixedClock.h"
#include "platform/Defaults.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <limits>

namespace vantora {
namespace {

// Must match the key the store uses: the tests plant and read raw values through it, behind the
// store's back.
const QString countsKey = QStringLiteral("usageCounts");

// The clock stands still at a moment when the local and the UTC date differ, so code that took the
// day from UTC would be caught.
class UsageStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
    }
    static Defaults& defaults() { return test::defaults(); }

    // Local 00:30 on 1 May in Berlin, 30 April in UTC.
    const DayClock clock = fixedClock("Europe/Berlin", "2024-04-30T22:30:00.750Z");
};

// Builds the inner dictionary of one day. Counts are variants rather than integers, so that tests
// can also plant text, reals, Booleans or lists where a count belongs.
QVariantMap day(std::initializer_list<std::pair<const char*, QVariant>> counts)
{
    QVariantMap map;
    for (const auto& [action, count] : counts)
        map.insert(QString::fromLatin1(action), count);
    return map;
}

TEST_F(UsageStoreTest, IncrementsAreStoredAsDaysOfActionsWithIntegerCounts)
{
    for (int i = 0; i < 3; ++i)
        UsageStore::increment(defaults(), QStringLiteral("menu_open"), QStringLiteral("2024-05-01"), clock);
    UsageStore::increment(defaults(), QStringLiteral("identify_hotkey"), QStringLiteral("2024-05-01"), clock);
    UsageStore::increment(defaults(), QStringLiteral("menu_open"), QStringLiteral("2024-05-02"), clock);

    defaults().reload();
    const QVariantMap stored = defaults().value(countsKey).toMap();
    // A QVariantMap keeps its keys sorted, so the days come in date order whatever order they were
    // counted in.
    ASSERT_EQ(stored.keys(), (QStringList{QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")}));
    const QVariantMap first = stored.value(QStringLiteral("2024-05-01")).toMap();
    ASSERT_EQ(first.size(), 2);
    // The type is pinned as well as the value, since toLongLong() would also turn a stored real or
    // text into 3.
    EXPECT_EQ(first.value(QStringLiteral("menu_open")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(first.value(QStringLiteral("menu_open")).toLongLong(), 3);
    EXPECT_EQ(first.value(QStringLiteral("identify_hotkey")).toLongLong(), 1);

    const UsageStore::Counts expected{
        {QStringLiteral("2024-05-01"), {{QStringLiteral("menu_open"), 3}, {QStringLiteral("identify_hotkey"), 1}}},
        {QStringLiteral("2024-05-02"), {{QStringLiteral("menu_open"), 1}}},
    };
    EXPECT_EQ(UsageStore::all(defaults(), clock), expected);
}

TEST_F(UsageStoreTest, CountsAreSixtyFourBitAndAWholeRealReadsAsItsInteger)
{
    // 2^53 + 1, or 9007199254740993, is the first whole number a double cannot hold. Read through
    // a double it would become ...992 and the increment would give ...993, not the ...994 expected
    // below.
    const qint64 beyondDouble = (qint64(1) << 53) + 1;
    const qint64 max = std::numeric_limits<qint64>::max();
    defaults().setValue(countsKey, QVariantMap{{QStringLiteral("2024-05-01"), day({{"menu_open", beyondDouble},
                                                                                   {"badge_drag", max},
                                                                                   {"mini_toggle", 3.0}})}});

    // The capture spans the read and the increments, so it also shows that a whole real such as
    // 3.0 is not taken for an unreadable value, which would be logged.
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        UsageStore::all(defaults(), clock).value(QStringLiteral("2024-05-01")).value(QStringLiteral("mini_toggle")), 3);
    for (const char* action : {"menu_open", "badge_drag", "mini_toggle"})
        UsageStore::increment(defaults(), QString::fromLatin1(action), QStringLiteral("2024-05-01"), clock);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    defaults().reload();
    const QVariantMap stored = defaults().value(countsKey).toMap().value(QStringLiteral("2024-05-01")).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("menu_open")), QVariant(beyondDouble + 1));
    // At the limit a count stays there rather than wrapping to a negative.
    EXPECT_EQ(stored.value(QStringLiteral("badge_drag")), QVariant(max));
    // The increment replaces the real 3.0 by an integer 4, so the stored type changes along with
    // the count.
    EXPECT_EQ(stored.value(QStringLiteral("mini_toggle")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(stored.value(QStringLiteral("mini_toggle")).toLongLong(), 4);
}

TEST_F(UsageStoreTest, UnreadableValuesAreMovedAsideOnceAndCountingStartsAfresh)
{
    // One bad entry condemns the whole value: in the last case the good count of 29 April is moved
    // aside together with the bad one. The number 1e19 is whole but above the 64-bit maximum of
    // about 9.22e18, so it is refused rather than clamped.
    const struct
    {
        const char* label;
        QVariant value;
    } cases[] = {
        {"text", QStringLiteral("lots")},
        {"number", 5},
        {"null", QVariant::fromValue(nullptr)},
        {"list", QVariantList{day({{"menu_open", 1}})}},
        {"day that is not a dictionary", QVariantMap{{QStringLiteral("2024-04-30"), QStringLiteral("menu_open")}}},
        {"count as text", QVariantMap{{QStringLiteral("2024-04-30"), day({{"menu_open", QStringLiteral("3")}})}}},
        {"fractional count", QVariantMap{{QStringLiteral("2024-04-30"), day({{"menu_open", 2.5}})}}},
        {"count beyond 64 bits", QVariantMap{{QStringLiteral("2024-04-30"), day({{"menu_open", 1e19}})}}},
        {"Boolean count", QVariantMap{{QStringLiteral("2024-04-30"), day({{"menu_open", true}})}}},
        {"one bad day among good ones",
         QVariantMap{{QStringLiteral("2024-04-29"), day({{"menu_open", 4}})},
                     {QStringLiteral("2024-04-30"), day({{"menu_open", QVariantList{1}}})}}},
    };
    // The UTC time, whole seconds, Z; not the local 00:30.
    const QString aside = QStringLiteral("usageCounts.unreadable.2024-04-30T22:30:00Z");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // gtest calls SetUp() once per test, not per case. Without fresh settings the copy from
        // the previous case would still hold the aside name, and this one would get a numbered
        // name instead.
        SetUp();
        defaults().setValue(countsKey, c.value);
        // The copy is compared with what the settings give back before the move, not with the
        // value in the table, so any change of form made by storing does not count against the
        // store.
        const QVariant asStored = defaults().value(countsKey);

        testing::internal::CaptureStderr();
        // The first read moves the value and logs; the second finds the key gone, returns empty
        // and stays silent. That is why two reads expect a single line.
        EXPECT_TRUE(UsageStore::all(defaults(), clock).isEmpty());
        EXPECT_TRUE(UsageStore::all(defaults(), clock).isEmpty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Vantora: usageCounts had an unexpected shape, moved to " + aside.toStdString() + ".\n");

        defaults().reload();
        EXPECT_FALSE(defaults().contains(countsKey));
        // Compared separately because QVariant can call two numbers of different types equal.
        EXPECT_EQ(defaults().value(aside).typeId(), asStored.typeId());
        EXPECT_EQ(defaults().value(aside), asStored);

        // Counting goes on under the normal key with only the new action in it, and the copy keeps
        // its content.
        UsageStore::increment(defaults(), QStringLiteral("badge_drag"), QStringLiteral("2024-05-01"), clock);
        const UsageStore::Counts fresh{{QStringLiteral("2024-05-01"), {{QStringLiteral("badge_drag"), 1}}}};
        EXPECT_EQ(UsageStore::all(defaults(), clock), fresh);
        EXPECT_EQ(defaults().value(aside), asStored);
    }
}

TEST_F(UsageStoreTest, AsideCopiesAreNeverReplacedNorDeleted)
{
    const QString aside = QStringLiteral("usageCounts.unreadable.2024-04-30T22:30:00Z");
    // The fixed clock gives both unreadable values the same aside name. The first keeps it and the
    // second gets the suffix .2, so neither overwrites the other.
    defaults().setValue(countsKey, QStringLiteral("first"));
    (void)UsageStore::all(defaults(), clock);
    // Another unreadable value within the same second.
    defaults().setValue(countsKey, QStringLiteral("second"));
    (void)UsageStore::all(defaults(), clock);

    // Every way of changing or deleting counts runs once, including a refusal of consent, which
    // clears them. Only the normal key may disappear.
    UsageStore::increment(defaults(), QStringLiteral("menu_open"), QStringLiteral("2024-05-01"), clock);
    UsageStore::remove(defaults(), QStringLiteral("2024-05-01"), clock);
    UsageStore::removeAll(defaults());
    UsageConsent::set(defaults(), UsageConsent::no);

    defaults().reload();
    EXPECT_EQ(defaults().string(aside), QStringLiteral("first"));
    EXPECT_EQ(defaults().string(aside + QStringLiteral(".2")), QStringLiteral("second"));
    EXPECT_FALSE(defaults().contains(countsKey));
}

TEST_F(UsageStoreTest, CompletedDaysAreTheStoredDaysBeforeTodayOldestFirst)
{
    // With nothing stored the list is empty.
    EXPECT_TRUE(UsageStore::completedDays(defaults(), clock).isEmpty());

    // Today is 2024-05-01 locally; 2024-05-03 was stored while the clock ran ahead.
    for (const char* stamp : {"2024-05-03", "2024-04-30", "2024-05-01", "2024-04-29", "2023-12-31"})
        UsageStore::increment(defaults(), QStringLiteral("menu_open"), QString::fromLatin1(stamp), clock);

    // Today and the future day are both left out, as a day counts as completed only when it lies
    // strictly before today. 30 April is listed because the local date is already 1 May; by UTC it
    // would still be today.
    EXPECT_EQ(UsageStore::completedDays(defaults(), clock),
              (QStringList{QStringLiteral("2023-12-31"), QStringLiteral("2024-04-29"), QStringLiteral("2024-04-30")}));
    EXPECT_EQ(UsageStore::all(defaults(), clock).size(), 5) << "listing the days changes nothing";
}

TEST_F(UsageStoreTest, RemovingADayWritesTheRestBackEvenWhenNothingIsLeft)
{
    UsageStore::increment(defaults(), QStringLiteral("menu_open"), QStringLiteral("2024-04-29"), clock);
    UsageStore::increment(defaults(), QStringLiteral("badge_drag"), QStringLiteral("2024-04-30"), clock);

    UsageStore::remove(defaults(), QStringLiteral("2024-04-29"), clock);
    defaults().reload();
    EXPECT_EQ(defaults().value(countsKey).toMap().keys(), QStringList{QStringLiteral("2024-04-30")});

    // Removing the last day leaves an empty dictionary under the key, whereas removeAll() below
    // drops the key itself.
    UsageStore::remove(defaults(), QStringLiteral("2024-04-30"), clock);
    defaults().reload();
    ASSERT_TRUE(defaults().contains(countsKey));
    EXPECT_EQ(defaults().value(countsKey).typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(defaults().value(countsKey).toMap().isEmpty());

    // Also with nothing stored at all.
    UsageStore::removeAll(defaults());
    EXPECT_FALSE(defaults().contains(countsKey));
    // Removing a day from nothing still writes, and so creates the empty dictionary.
    UsageStore::remove(defaults(), QStringLiteral("2024-04-30"), clock);
    defaults().reload();
    EXPECT_EQ(defaults().value(countsKey), QVariant(QVariantMap{}));
}

} // namespace
} // namespace vantora
