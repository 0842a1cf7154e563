/*
 * Checks how badge offsets are saved, read back and carried over from an older key. savedOffset
 * looks under the stable key first; if that holds no usable value it tries the legacy key, and a
 * good value found there is moved to the stable key. A value of the wrong shape is logged and
 * counts as absent, but stays in place unless a good legacy value replaces it. Tests plant values
 * directly in the defaults, make the call with stderr captured, and compare both the log and what
 * is stored afterwards.
 */
#include "display/PositionStore.h"

#include "platform/Defaults.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QVariantList>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// The store's functions take these bare keys; the defaults hold the entries under the prefixed
// forms below.
const QString stableKey = QStringLiteral("v610-m160-s0-Projector");
const QString legacyKey = QStringLiteral("v610-m160-s0-1920x1080-Projector");
// Built from the constants above, which works because dynamic initialisation within one source
// file runs from top to bottom.
const QString stableFull = QStringLiteral("badgeOffset.") + stableKey;
const QString legacyFull = QStringLiteral("badgeOffset.") + legacyKey;

class PositionStoreTest : public testing::Test
{
protected:
    // Also called by hand inside the table loops, since GoogleTest runs it once per test and not
    // once per row.
    void SetUp() override
    {
        test::freshDefaults();
    }
    static Defaults& defaults() { return test::defaults(); }

    // Takes the key with its prefix. The message about a moved position names the bare keys
    // instead.
    static std::string shapeLine(const QString& fullKey)
    {
        return "Vantora: " + fullKey.toStdString() + " has an unexpected shape, using the default corner.\n";
    }
};

void expectStoredPoint(const QVariant& stored, double x, double y)
{
    const QVariantList list = stored.toList();
    // Guards the indexing below. A failure leaves only this helper, and the calling test carries
    // on.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].typeId(), QMetaType::Double);
    EXPECT_EQ(list[1].typeId(), QMetaType::Double);
    EXPECT_EQ(list[0].toDouble(), x);
    EXPECT_EQ(list[1].toDouble(), y);
}

TEST_F(PositionStoreTest, NothingStoredIsAbsentSilentlyAndWritesNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PositionStore::savedOffset(defaults(), stableKey, legacyKey).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A lookup that finds nothing must not create the settings file.
    EXPECT_FALSE(QFile::exists(defaults().filePath()));
}

TEST_F(PositionStoreTest, OffsetsAreStoredAsTwoDoublesAndComeBackAsGiven)
{
    PositionStore::save(defaults(), {16, 100}, stableKey);
    defaults().reload();
    expectStoredPoint(defaults().value(stableFull), 16.0, 100.0);
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{16, 100}));

    // The last save wins; offsets are not clamped.
    PositionStore::save(defaults(), {-40.5, 5000.25}, stableKey);
    defaults().reload();
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{-40.5, 5000.25}));

    // Integers written by hand are numbers too.
    defaults().setValue(stableFull, QVariantList{7, -3});
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{7, -3}));
}

TEST_F(PositionStoreTest, TheStableValueWinsAndTheLegacyEntryIsLeftAlone)
{
    PositionStore::save(defaults(), {1, 2}, stableKey);
    // Differs from the stable value, so the result shows which entry was read.
    defaults().setValue(legacyFull, QVariantList{16.0, 100.0});

    testing::internal::CaptureStderr();
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{1, 2}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    defaults().reload();
    expectStoredPoint(defaults().value(legacyFull), 16.0, 100.0);
}

TEST_F(PositionStoreTest, ALegacyValueIsCarriedOverOnce)
{
    defaults().setValue(legacyFull, QVariantList{16.0, 100.0});

    testing::internal::CaptureStderr();
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{16, 100}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: moved badge position from " + legacyKey.toStdString() + " to " + stableKey.toStdString() + "\n");

    defaults().reload();
    expectStoredPoint(defaults().value(stableFull), 16.0, 100.0);
    EXPECT_FALSE(defaults().contains(legacyFull));

    // The second lookup finds the stable entry, so nothing is moved and nothing is logged.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{16, 100}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each value departs from a list of exactly two numbers. QVariant can turn Booleans and numeric
// text into doubles, so testing convertibility alone would let some of these rows through.
const struct
{
    const char* label;
    QVariant value;
} wrongShapes[] = {
    {"text", QStringLiteral("16,100")},
    {"number", 16.0},
    {"three numbers", QVariantList{16.0, 100.0, 0.0}},
    {"one number", QVariantList{16.0}},
    {"empty list", QVariantList{}},
    {"a text in the list", QVariantList{16.0, QStringLiteral("100")}},
    {"Booleans", QVariantList{true, false}},
    {"dictionary", QVariantMap{{QStringLiteral("x"), 16.0}, {QStringLiteral("y"), 100.0}}},
    {"null", QVariant::fromValue(nullptr)},
};

TEST_F(PositionStoreTest, AWrongShapeIsLoggedWithItsFullKeyAndLeftInPlace)
{
    for (const auto& shape : wrongShapes) {
        SCOPED_TRACE(shape.label);
        SetUp();
        defaults().setValue(stableFull, shape.value);
        // The baseline is what the defaults return, not the planted value, in case storing changes
        // its representation.
        const QVariant asStored = defaults().value(stableFull);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(PositionStore::savedOffset(defaults(), stableKey, legacyKey).has_value());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), shapeLine(stableFull));

        defaults().reload();
        EXPECT_EQ(defaults().value(stableFull), asStored);
        // A single key shows that the failed lookup added no entry of its own.
        EXPECT_EQ(defaults().keys(), QStringList{stableFull});
    }
}

TEST_F(PositionStoreTest, AWrongStableValueIsReplacedByAGoodLegacyValue)
{
    for (const auto& shape : wrongShapes) {
        SCOPED_TRACE(shape.label);
        SetUp();
        defaults().setValue(stableFull, shape.value);
        defaults().setValue(legacyFull, QVariantList{16.0, 100.0});

        testing::internal::CaptureStderr();
        EXPECT_EQ(PositionStore::savedOffset(defaults(), stableKey, legacyKey), (Point{16, 100}));
        // The order of the lines follows the lookup: the stable value is rejected first, then the
        // legacy one is moved over it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  shapeLine(stableFull) + "Vantora: moved badge position from " + legacyKey.toStdString() + " to "
                      + stableKey.toStdString() + "\n");

        defaults().reload();
        expectStoredPoint(defaults().value(stableFull), 16.0, 100.0);
        EXPECT_FALSE(defaults().contains(legacyFull));
    }
}

TEST_F(PositionStoreTest, AWrongLegacyValueIsLoggedAndNotCarriedOver)
{
    // One number too many. With no stable entry, the log holds one line, naming the legacy key.
    defaults().setValue(legacyFull, QVariantList{16.0, 100.0, 0.0});

    testing::internal::CaptureStderr();
    EXPECT_FALSE(PositionStore::savedOffset(defaults(), stableKey, legacyKey).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shapeLine(legacyFull));

    defaults().reload();
    // A rejected legacy value must neither be copied to the stable key nor removed from its own.
    EXPECT_FALSE(defaults().contains(stableFull));
    EXPECT_EQ(defaults().value(legacyFull), QVariant(QVariantList{16.0, 100.0, 0.0}));
}

} // namespace
} // namespace vantora
