/*
 * Tests how version texts are looked up and shortened. plist() takes a key and, unless a table is
 * passed, reads the one compiled in from BuildSettings; it returns the text or an error that names
 * the key. osText() cuts a system release down to its leading numbers.
 */
#include "base/AppVersion.h"
#include "base/BuildSettings.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(AppVersion, PlistReadsOnlyText)
{
    // A number is not text, so 41 is refused just like an absent key, while an empty string counts
    // as present.
    const QVariantMap table{
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.3.1")},
        {QStringLiteral("CFBundleVersion"), 41},
        {QStringLiteral("Empty"), QString()},
    };

    const auto present = AppVersion::plist(QStringLiteral("CFBundleShortVersionString"), table);
    ASSERT_TRUE(present.has_value());
    EXPECT_EQ(*present, QStringLiteral("2.3.1"));

    const auto empty = AppVersion::plist(QStringLiteral("Empty"), table);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, QString());

    for (const QString& key : {QStringLiteral("CFBundleVersion"), QStringLiteral("NoSuchKey")}) {
        const auto missing = AppVersion::plist(key, table);
        ASSERT_FALSE(missing.has_value()) << key.toStdString();
        EXPECT_EQ(missing.error().key, key);
        EXPECT_EQ(missing.error().description(), QStringLiteral("the build has no ") + key);
    }
}

TEST(AppVersion, CompiledTableCarriesTheBuildSettings)
{
    EXPECT_EQ(AppVersion::plist(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
              QString::fromLatin1(BuildSettings::version));
    EXPECT_EQ(AppVersion::plist(QStringLiteral("CFBundleVersion")).value_or(QString()),
              QString::fromLatin1(BuildSettings::buildNumber));
    // A missing key reads as empty above, so an empty version setting would let that comparison
    // pass without a value.
    EXPECT_FALSE(QString::fromLatin1(BuildSettings::version).isEmpty());
}

TEST(AppVersion, OperatingSystemTextLeavesOutAZeroPatch)
{
    // At most three leading numbers are kept and a third of zero is dropped: 14.0.0 gives 14.0,
    // but 13.6.7 stays whole. Text with no number gives 0.0.
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1"},
        {"13.6.7", "13.6.7"},
        {"14.0.0", "14.0"},
        {"15.0.0", "15.0"},
        {"5.15.3-arch1-1", "5.15.3"},
        {"6.8", "6.8"},
        {"6.10.12+deb13", "6.10.12"},
        {"unknown", "0.0"},
    };
    for (const auto& [release, text] : cases)
        EXPECT_EQ(AppVersion::osText(QString::fromLatin1(release)), QString::fromLatin1(text)) << release;
    EXPECT_TRUE(AppVersion::os().contains(QLatin1Char('.')));
}

} // namespace
} // namespace vantora
