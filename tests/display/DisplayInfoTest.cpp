/*
 * Checks the texts and keys that DisplayInfo derives from a screen. Each test builds a fake screen
 * with makeScreen and hands it to DisplayInfo::make, whose result is optional and so is tested
 * before it is read. A table gives the exact strings for ordinary and extreme screens; the other
 * tests pin the separator characters, the effect of a resize on the two keys, and the refusal of a
 * screen without an id. Both keys join the screen's numbers and name, and the legacy key puts the
 * size between them.
 */
#include "display/DisplayInfo.h"
#include "display/DisplayKey.h"
#include "support/FakeScreens.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::makeScreen;

// One table row. The rows below fill the fields by position, so a field added or moved here shifts
// the values in each row.
struct InfoCase
{
    const char* label;
    const char* name;
    std::uint32_t id;
    // They enter both keys in this order: {610, 160, 0} becomes v610-m160-s0.
    DisplayNumbers numbers;
    Rect frame;
    // Expected texts, as UTF-8.
    const char* resolution;
    // Shows at most four digits of the id, whereas the subtitle shows it whole: 7000042 gives
    // #0042 here and ID 7000042 there.
    const char* badgeText;
    const char* subtitle;
    const char* stableKey;
    const char* legacyKey;
};

// The extreme rows tell near-miss implementations apart. 2147483648 is 2^31 and would turn
// negative in a signed 32-bit integer, and a height of 600.9 would give 601 if it were rounded.
const InfoCase infoCases[] = {
    {"a projector", "Projector", 5, {610, 160, 0}, {0, 0, 800, 600}, "800×600", "Projector · #5 · 800×600",
     "ID 5  •  800×600", "v610-m160-s0-Projector", "v610-m160-s0-800x600-Projector"},
    {"four digits are shown whole", "A", 1234, {1, 2, 3}, {0, 0, 1920, 1080}, "1920×1080", "A · #1234 · 1920×1080",
     "ID 1234  •  1920×1080", "v1-m2-s3-A", "v1-m2-s3-1920x1080-A"},
    {"longer ids keep their last four digits, zeros included", "B", 7000042, {}, {0, 0, 800, 600}, "800×600",
     "B · #0042 · 800×600", "ID 7000042  •  800×600", "v0-m0-s0-B", "v0-m0-s0-800x600-B"},
    {"the largest id and numbers stay unsigned", "C", 4294967295u, {4294967295u, 65535, 2147483648u},
     {0, 0, 800, 600}, "800×600", "C · #7295 · 800×600", "ID 4294967295  •  800×600",
     "v4294967295-m65535-s2147483648-C", "v4294967295-m65535-s2147483648-800x600-C"},
    {"id 0 is an identifier", "D", 0, {}, {0, 0, 800, 600}, "800×600", "D · #0 · 800×600", "ID 0  •  800×600",
     "v0-m0-s0-D", "v0-m0-s0-800x600-D"},
    {"fractional sizes truncate; the origin plays no part", "E", 7, {}, {-1920.25, 31.5, 800.5, 600.9}, "800×600",
     "E · #7 · 800×600", "ID 7  •  800×600", "v0-m0-s0-E", "v0-m0-s0-800x600-E"},
    {"names go in unchanged", "DELL U2720Q-2.1 (left)", 42, {4268, 16544, 825373492}, {0, 0, 2560, 1440},
     "2560×1440", "DELL U2720Q-2.1 (left) · #42 · 2560×1440", "ID 42  •  2560×1440",
     "v4268-m16544-s825373492-DELL U2720Q-2.1 (left)", "v4268-m16544-s825373492-2560x1440-DELL U2720Q-2.1 (left)"},
    {"an empty name leaves its separators", "", 9, {1, 1, 1}, {0, 0, 640, 480}, "640×480", " · #9 · 640×480",
     "ID 9  •  640×480", "v1-m1-s1-", "v1-m1-s1-640x480-"},
};

TEST(DisplayInfo, TextsAndKeys)
{
    for (const InfoCase& c : infoCases) {
        SCOPED_TRACE(c.label);
        // The same inputs also go straight to DisplayKey at the end of the loop, so both routes
        // must yield the same strings.
        const auto screen = makeScreen(QString::fromUtf8(c.name), c.id, c.frame, c.numbers);
        const auto info = DisplayInfo::make(screen);
        ASSERT_TRUE(info.has_value());

        EXPECT_EQ(info->screen(), screen);
        EXPECT_EQ(info->name(), QString::fromUtf8(c.name));
        EXPECT_EQ(info->displayID(), c.id);
        EXPECT_EQ(info->resolution(), QString::fromUtf8(c.resolution));
        EXPECT_EQ(info->badgeText(), QString::fromUtf8(c.badgeText));
        EXPECT_EQ(info->overlayLines().title, QString::fromUtf8(c.name));
        EXPECT_EQ(info->overlayLines().subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(info->stableKey(), QString::fromUtf8(c.stableKey));
        EXPECT_EQ(info->legacyKey(), QString::fromUtf8(c.legacyKey));

        // The keys are the same functions the position store calls directly.
        EXPECT_EQ(DisplayKey::make(c.numbers, QString::fromUtf8(c.name)), QString::fromUtf8(c.stableKey));
        // Only the size is passed, so the frame's origin cannot reach the key.
        EXPECT_EQ(DisplayKey::legacy(c.numbers, QString::fromUtf8(c.name), c.frame.size()),
                  QString::fromUtf8(c.legacyKey));
    }
}

// Look-alike characters would pass a comparison against a look-alike literal,
// so the separators are checked by code point.
TEST(DisplayInfo, SeparatorsAreExactCodePoints)
{
    const auto info = DisplayInfo::make(makeScreen(QStringLiteral("P"), 5, {0, 0, 800, 600}));
    ASSERT_TRUE(info.has_value());

    EXPECT_EQ(info->resolution(), QStringLiteral("800") + QChar(0x00D7) + QStringLiteral("600"));
    EXPECT_EQ(info->badgeText(), QStringLiteral("P ") + QChar(0x00B7) + QStringLiteral(" #5 ") + QChar(0x00B7)
                  + QStringLiteral(" 800") + QChar(0x00D7) + QStringLiteral("600"));
    EXPECT_EQ(info->overlayLines().subtitle, QStringLiteral("ID 5  ") + QChar(0x2022) + QStringLiteral("  800")
                  + QChar(0x00D7) + QStringLiteral("600"));
    // The legacy key joins the size with a plain ASCII x, unlike the U+00D7 in the visible texts.
    // Keys are compared as stored, so the two must not be swapped.
    EXPECT_TRUE(info->legacyKey().contains(QStringLiteral("800x600")));
}

TEST(DisplayInfo, StableKeyIgnoresSizeButLegacyKeyFollowsIt)
{
    const auto screen = makeScreen(QStringLiteral("Projector"), 5, {0, 0, 800, 600}, {610, 160, 0});
    const auto before = DisplayInfo::make(screen);
    // The same screen object is resized, so whatever differs between the two infos comes from the
    // size alone.
    screen->setFrame({0, 0, 1024, 768});
    const auto after = DisplayInfo::make(screen);
    ASSERT_TRUE(before && after);

    EXPECT_EQ(after->stableKey(), before->stableKey());
    EXPECT_EQ(after->legacyKey(), QStringLiteral("v610-m160-s0-1024x768-Projector"));
    EXPECT_EQ(after->badgeText(), QString::fromUtf8("Projector · #5 · 1024×768"));

    // Twins that report the same numbers and name share their keys; the id
    // is in neither.
    const auto twin = DisplayInfo::make(makeScreen(QStringLiteral("Projector"), 6, {0, 0, 1024, 768}, {610, 160, 0}));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->stableKey(), after->stableKey());
    EXPECT_EQ(twin->legacyKey(), after->legacyKey());
}

TEST(DisplayInfo, ScreenWithoutIdIsSkippedWithOneLogLine)
{
    // No id at all is a different case from id 0, which the table above accepts.
    const auto screen = makeScreen(QStringLiteral("Mystery"), std::nullopt, {0, 0, 800, 600});

    // The second attempt shows that the message comes once per call, not once per run.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStderr();
        const auto info = DisplayInfo::make(screen);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(info.has_value());
        // The three escaped bytes are the UTF-8 form of U+2014. Comparing the whole capture also
        // shows that nothing else was written.
        EXPECT_EQ(log, "Vantora: display Mystery has no usable identifier \xE2\x80\x94 skipping this display.\n");
    }
}

} // namespace
} // namespace vantora
