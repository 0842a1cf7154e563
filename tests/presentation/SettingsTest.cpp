/*
 * Checks how Settings reads and writes the active colour and the compact badges flag, from an
 * empty store to malformed and out-of-range values. Tests put values in through Settings or
 * directly under the key, and several then call reload() on the shared Defaults, standing in for a
 * restart. SetUp() calls freshDefaults() before each test, since they all go through the same
 * test::defaults().
 */
#include "platform/Defaults.h"
#include "presentation/Settings.h"
#include "support/FreshDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Spelled out here so that tests can store raw shapes that saveActiveColor() would not produce,
// and so that a changed key fails them.
const QString colourKey = QStringLiteral("activeColorRGBA");

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
    }
    static Defaults& defaults() { return test::defaults(); }
};

TEST_F(SettingsTest, EmptyDefaultsGiveTheStartingOrangeAndNoCompactBadgesWithoutWritingAnything)
{
    EXPECT_EQ(Settings::loadActiveColor(defaults()), QColor::fromRgbF(1, 0.5, 0, 1));
    EXPECT_FALSE(Settings::compactBadges(defaults()));
    // Reading falls back in memory only; neither load may create the file.
    EXPECT_FALSE(QFile::exists(defaults().filePath()));
}

TEST_F(SettingsTest, WrongShapesFallBackToOrangeWithALogLineAndStayStored)
{
    // In turn: too few components, not a list, a list of the right length with one entry that is
    // no number, and too many components.
    const std::vector<QVariant> shapes{
        QVariantList{0.1, 0.2, 0.3},
        QStringLiteral("orange"),
        QVariantList{0.1, 0.2, QStringLiteral("x"), 1.0},
        QVariantList{0.1, 0.2, 0.3, 0.4, 0.5},
    };
    for (const QVariant& shape : shapes) {
        defaults().setValue(colourKey, shape);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Settings::loadActiveColor(defaults()), Settings::startingOrange());
        // The whole output is compared, so a second log line for the same read would fail too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Vantora: activeColorRGBA has an unexpected shape, using the starting orange.\n");
        defaults().reload();
        EXPECT_EQ(defaults().value(colourKey), shape) << "a read must not overwrite the stored value";
    }
}

TEST_F(SettingsTest, ColoursAreStoredAsFourSrgbRealsAndComeBackAfterARestart)
{
    // An HSV colour makes the save convert: this one is about 0.4, 0.56, 0.8 in RGB, with alpha
    // 0.9.
    const QColor hsv = QColor::fromHsvF(0.6f, 0.5f, 0.8f, 0.9f);
    ASSERT_TRUE(Settings::saveActiveColor(defaults(), hsv));

    defaults().reload();
    const QVariantList stored = defaults().value(colourKey).toList();
    ASSERT_EQ(stored.size(), 4);
    for (const QVariant& component : stored)
        EXPECT_EQ(component.typeId(), QMetaType::Double);
    const QColor back = Settings::loadActiveColor(defaults());
    EXPECT_FLOAT_EQ(back.redF(), hsv.toRgb().redF());
    EXPECT_FLOAT_EQ(back.greenF(), hsv.toRgb().greenF());
    EXPECT_FLOAT_EQ(back.blueF(), hsv.toRgb().blueF());
    EXPECT_FLOAT_EQ(back.alphaF(), hsv.toRgb().alphaF());
}

TEST_F(SettingsTest, ComponentsOutOfRangeAreClampedOnReading)
{
    // Each component is clamped to 0..1 by itself: 1.5 reads as 1, -0.25 as 0, and the integer 7
    // is accepted as a number and reads as 1.
    const struct
    {
        QVariantList stored;
        QColor read;
    } cases[] = {
        {{0.2, 0.4, 0.6, 5.0}, QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1)},
        {{0.2, 0.4, 0.6, -1.0}, QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0)},
        {{1.5, -0.25, qlonglong(7), 0.5}, QColor::fromRgbF(1, 0, 1, 0.5f)},
    };
    for (const auto& c : cases) {
        defaults().setValue(colourKey, c.stored);
        const QColor read = Settings::loadActiveColor(defaults());
        EXPECT_TRUE(read.isValid()) << c.stored.size();
        EXPECT_EQ(read.spec(), QColor::Rgb);
        EXPECT_EQ(read, c.read) << read.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(SettingsTest, AColourThatCannotBeConvertedIsNotWritten)
{
    // A default-constructed QColor is invalid, so there are no components to store.
    const auto saved = Settings::saveActiveColor(defaults(), QColor());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().description(),
              QStringLiteral("This colour cannot be converted to sRGB, so it will not be kept after a restart. "
                             "Pick one from the colour wheel or sliders."));
    EXPECT_FALSE(defaults().contains(colourKey));
}

TEST_F(SettingsTest, CompactBadgesIsReadAndWrittenThrough)
{
    Settings::setCompactBadges(defaults(), true);
    defaults().reload();
    EXPECT_TRUE(Settings::compactBadges(defaults()));
    EXPECT_EQ(defaults().value(QStringLiteral("compactBadges")).typeId(), QMetaType::Bool);
}

} // namespace
} // namespace vantora
