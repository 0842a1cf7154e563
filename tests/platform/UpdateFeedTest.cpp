/*
 * Checks the reading of an update feed: how versions are compared, what counts as a version, and
 * which JSON documents are accepted. parse() returns either a release with a version and an
 * optional page, or an error whose description is readable text. The tables pin the precise reason
 * for each refusal, so the order of the checks inside parse() matters too.
 */
#include "platform/UpdateFeed.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

const QString host = QStringLiteral("halcott.app");

TEST(UpdateFeed, VersionsCompareAsNumbersComponentByComponent)
{
    // Missing components count as zero and leading zeros have no weight: "1.2" equals "1.2.0", and
    // "01.002" equals "1.2". The 21-digit number must beat the 20-digit one, which neither a
    // conversion to an integer nor a comparison as text would give.
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10.0", "1.9.9", 1},
        {"2", "10", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.1", "1.2", 1},
        {"01.002", "1.2", 0},
        {"0.9", "1.0", -1},
        {"1.0.0", "1.0.0", 0},
        // Beyond every integer type: still compared as numbers.
        {"100000000000000000000", "99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int forward = UpdateFeed::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Compared the other way round as well, so that the ordering is antisymmetric; a sort or
        // an "is newer" test relies on that.
        const int backward = UpdateFeed::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a));
        // Reduces the result to -1, 0 or 1, as only its sign is laid down and not its size.
        EXPECT_EQ((forward > 0) - (forward < 0), c.order);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.order);
    }
}

TEST(UpdateFeed, AVersionIsNumbersSeparatedByDots)
{
    // The length is limited to 32 characters: 32 nines pass here, and 33 are refused below.
    for (const QString& good : {QStringLiteral("1"), QStringLiteral("1.2.3"), QStringLiteral("10.0.0.4.5"),
                                QString(32, QLatin1Char('9'))})
        EXPECT_TRUE(UpdateFeed::isVersion(good)) << good.toStdString();
    // Only ASCII digits and single dots between them are allowed. The two escapes are full-width
    // digits, which a Unicode-aware digit test would let through.
    for (const QString& bad : {QString(), QStringLiteral("1."), QStringLiteral(".1"), QStringLiteral("1..2"),
                               QStringLiteral("v1.2"), QStringLiteral("1.2-beta"), QStringLiteral("1.2 "),
                               QStringLiteral(" 1.2"), QStringLiteral("1,2"), QStringLiteral("\uff11.\uff12"),
                               QStringLiteral("-1"), QString(33, QLatin1Char('9'))})
        EXPECT_FALSE(UpdateFeed::isVersion(bad)) << bad.toStdString();
}

TEST(UpdateFeed, AWellFormedFeedGivesItsVersionAndPage)
{
    auto release = UpdateFeed::parse(R"({"version": "1.2.0"})", host);
    ASSERT_TRUE(release) << release.error().description().toStdString();
    EXPECT_EQ(release->version, QStringLiteral("1.2.0"));
    // The page may be left out, in which case the URL is empty; a page that is present but empty
    // is refused further down.
    EXPECT_TRUE(release->page.isEmpty());

    // Members this version does not know are left for later versions.
    release = UpdateFeed::parse(
        R"({"notes": [1, {"a": null}], "version": "2.0", "page": "https://HALCOTT.app/vantora/download?from=1.0"})", host);
    ASSERT_TRUE(release) << release.error().description().toStdString();
    EXPECT_EQ(release->version, QStringLiteral("2.0"));
    // The host is matched without regard to case, and path and query are kept as given.
    EXPECT_EQ(release->page, QUrl(QStringLiteral("https://halcott.app/vantora/download?from=1.0")));
}

TEST(UpdateFeed, AMalformedOrHostileFeedIsRefusedWithAReadableReason)
{
    const QString notJson = QStringLiteral("The update feed is not valid JSON.");
    const QString notObject = QStringLiteral("The update feed is not a JSON object.");
    const QString noVersion = QStringLiteral("The update feed names no version.");
    const QString badVersion = QStringLiteral("The update feed's version is not a version number such as 1.2.0.");
    const QString badPage = QStringLiteral("The update feed's page is not an https address on halcott.app.");

    // Puts an address into an otherwise valid feed, so the address is the only possible ground for
    // refusal.
    const auto page = [](const char* address) {
        return QByteArray(R"({"version": "2.0", "page": ")") + address + "\"}";
    };
    // A version of the wrong JSON type counts as missing, while a text of the wrong form counts as
    // a bad version. Both nesting cases are 60000 bytes, below the size limit, so they really
    // reach the parser: the unclosed one is invalid JSON, the balanced one is a list and so not an
    // object. The page cases vary one part of the address at a time: scheme, host or port. A host
    // must match whole, since a prefix or suffix match would accept a stranger's domain.
    const struct
    {
        const char* label;
        QByteArray feed;
        QString reason;
    } cases[] = {
        {"empty", "", notJson},
        {"a web page", "<html><body>Not here</body></html>", notJson},
        {"cut short", R"({"version": "1.2)", notJson},
        {"bytes that are not UTF-8", "{\"version\": \"1.2\xff\"}", notJson},
        {"unclosed nesting", QByteArray(60000, '['), notJson},
        {"a list", R"(["1.2.0"])", notObject},
        {"a bare text", R"("1.2.0")", notObject},
        {"deep nesting", QByteArray(30000, '[') + QByteArray(30000, ']'), notObject},
        {"no version", R"({"page": "https://halcott.app/"})", noVersion},
        {"version as number", R"({"version": 1.2})", noVersion},
        {"version as null", R"({"version": null})", noVersion},
        {"version as list", R"({"version": ["1", "2"]})", noVersion},
        {"pre-release text", R"({"version": "1.2-beta"})", badVersion},
        {"prefixed", R"({"version": "v2"})", badVersion},
        {"empty version", R"({"version": ""})", badVersion},
        {"overlong version", R"({"version": ")" + QByteArray(5000, '9') + "\"}", badVersion},
        {"markup in version", R"({"version": "<b>9</b>"})", badVersion},
        {"page as number", R"({"version": "2.0", "page": 7})", badPage},
        {"plain http", page("http://halcott.app/vantora"), badPage},
        {"another host", page("https://example.org/vantora"), badPage},
        {"a host that ends like it", page("https://evilhalcott.app/"), badPage},
        {"a host that starts like it", page("https://halcott.app.example.org/"), badPage},
        {"user info naming the host", page("https://halcott.app@example.org/"), badPage},
        {"another port", page("https://halcott.app:8443/"), badPage},
        {"a local file", page("file:///etc/passwd"), badPage},
        {"a script", page("javascript:alert(1)"), badPage},
        {"empty page", page(""), badPage},
        {"larger than a feed may be",
         R"({"version": "2.0", "padding": ")" + QByteArray(UpdateFeed::maxBytes, 'x') + "\"}",
         QStringLiteral("The update feed is larger than 64 KB.")},
    };
    // The last case has padding of maxBytes characters, so the text around it takes the feed over
    // the limit although it is valid JSON with a good version.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto release = UpdateFeed::parse(c.feed, host);
        // The version in the message is read only when the check fails, that is, when a release
        // exists.
        ASSERT_FALSE(release) << release->version.toStdString();
        EXPECT_EQ(release.error().description(), c.reason);
    }
}

} // namespace
} // namespace vantora
