/*
 * Checks the body of a usage report and the install id it carries, against real settings that
 * start fresh for each test. The id is made on the first request for it and read back from the
 * settings afterwards, so it outlasts a reload and a withdrawn consent. Building a payload takes
 * the settings, a day and its counts, plus an optional map of version data; the result is either a
 * payload or an error that names the missing key.
 */
#include "usage/InstallID.h"
#include "usage/UsageConsent.h"
#include "usage/UsagePayload.h"

#include "base/AppVersion.h"
#include "base/BuildSettings.h"
#include "platform/Defaults.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vantora {
namespace {

const QString installKey = QStringLiteral("installID");

class UsagePayloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
    }
    static Defaults& defaults() { return test::defaults(); }
};

TEST_F(UsagePayloadTest, TheInstallIdIsALowerCaseV4UuidMadeOnceAndKeptWhenConsentIsWithdrawn)
{
    const QString first = InstallID::value(defaults());
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(v4.match(first).hasMatch()) << first.toStdString();

    defaults().reload();
    EXPECT_EQ(defaults().string(installKey), first);
    EXPECT_EQ(InstallID::value(defaults()), first);

    UsageConsent::set(defaults(), UsageConsent::no);
    defaults().reload();
    EXPECT_EQ(InstallID::value(defaults()), first);
}

TEST_F(UsagePayloadTest, AHandEditedInstallIdGoesOutUnchanged)
{
    // This text is no UUID and holds a slash and quotes: it must be neither replaced nor rewritten
    // in the settings, and only the JSON form may add backslashes before the quotes.
    defaults().setValue(installKey, QStringLiteral("My Laptop / \"work\""));
    const auto payload =
        UsagePayload::make(defaults(), QStringLiteral("2024-05-01"), {{QStringLiteral("badge_drag"), 1}});
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->install, QStringLiteral("My Laptop / \"work\""));
    EXPECT_EQ(defaults().string(installKey), QStringLiteral("My Laptop / \"work\""));
    EXPECT_TRUE(payload->json().contains(R"("install":"My Laptop / \"work\"")")) << payload->json().toStdString();
}

TEST_F(UsagePayloadTest, MakeFillsEveryFieldAndADayOfDragsCountsOnlyThat)
{
    const auto payload =
        UsagePayload::make(defaults(), QStringLiteral("2024-05-01"), {{QStringLiteral("badge_drag"), 2}});
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->app, QStringLiteral("vantora"));
    EXPECT_EQ(payload->install, InstallID::value(defaults()));
    EXPECT_EQ(payload->version, QString::fromLatin1(BuildSettings::version));
    EXPECT_EQ(payload->build, QString::fromLatin1(BuildSettings::buildNumber));
    EXPECT_EQ(payload->os, AppVersion::os());
    EXPECT_EQ(payload->day, QStringLiteral("2024-05-01"));
    // Compared as one whole string, so the key order, the absence of spaces and the count as a
    // bare number are all fixed; an added or moved field breaks the comparison.
    const QByteArray expected = "{\"app\":\"vantora\",\"install\":\"" + payload->install.toUtf8() + "\",\"version\":\""
        + BuildSettings::version + "\",\"build\":\"" + BuildSettings::buildNumber + "\",\"os\":\""
        + AppVersion::os().toUtf8() + "\",\"day\":\"2024-05-01\",\"counts\":{\"badge_drag\":2}}";
    EXPECT_EQ(payload->json().toStdString(), expected.toStdString());
}

TEST_F(UsagePayloadTest, AMissingVersionKeyFailsTheReportButTheInstallIdIsStoredFirst)
{
    const QVariantMap complete = AppVersion::info();
    const struct
    {
        const char* label;
        QVariantMap info;
        QString missing;
    } cases[] = {
        {"no short version", [&] {
             QVariantMap info = complete;
             info.remove(QStringLiteral("CFBundleShortVersionString"));
             return info;
         }(), QStringLiteral("CFBundleShortVersionString")},
        {"no build", [&] {
             QVariantMap info = complete;
             info.remove(QStringLiteral("CFBundleVersion"));
             return info;
         }(), QStringLiteral("CFBundleVersion")},
        {"build is not text", [&] {
             QVariantMap info = complete;
             // The key is still present but now holds the number 7, and it is reported as missing
             // just like an absent key.
             info.insert(QStringLiteral("CFBundleVersion"), 7);
             return info;
         }(), QStringLiteral("CFBundleVersion")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The framework runs SetUp once per test, not per row; without this call the id stored by
        // the first row would satisfy the size check of the later ones.
        SetUp();
        const auto payload =
            UsagePayload::make(defaults(), QStringLiteral("2024-05-01"), {{QStringLiteral("menu_open"), 1}}, c.info);
        ASSERT_FALSE(payload.has_value());
        EXPECT_EQ(payload.error().key, c.missing);
        EXPECT_EQ(payload.error().description(), QStringLiteral("the build has no ") + c.missing);
        defaults().reload();
        // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters; an id that was never
        // stored gives an empty string and size 0.
        EXPECT_EQ(defaults().string(installKey).value_or(QString()).size(), 36);
    }
}

} // namespace
} // namespace vantora
