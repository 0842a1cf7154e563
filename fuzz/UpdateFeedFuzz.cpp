// The version feed as any server could answer: a release is named only with
// a version number and, if any, a page on the maker's host.
#include "Check.h"

#include "platform/UpdateFeed.h"

using namespace vantora;
using fuzz::check;

namespace {

// Reduces a comparison result to its direction, so that two results can be held against each other
// whatever their size: 5 gives 1 - 0 = 1, -3 gives 0 - 1 = -1.
int sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString host = QStringLiteral("halcott.app");
    const auto release = UpdateFeed::parse(fuzz::bytesOf(data, size), host);
    if (!release) {
        check(!release.error().text.isEmpty(), "a refusal says why");
        return 0;
    }
    const QString& version = release->version;
    check(UpdateFeed::isVersion(version), "the version is a version number");
    check(UpdateFeed::compareVersions(version, version) == 0, "a version equals itself");
    // "1.2" must equal "1.2.0". The comparison is made only where the lengthened text still counts
    // as a version number.
    if (const QString longer = version + QStringLiteral(".0"); UpdateFeed::isVersion(longer))
        check(UpdateFeed::compareVersions(version, longer) == 0, "a missing component is 0");
    // The last one's first component has 20 nines, more than an unsigned 64-bit integer holds, so
    // the order is also tried beyond that range.
    const QString others[] = {QStringLiteral("1.0.0"), QStringLiteral("0"), QStringLiteral("99999999999999999999.1")};
    for (const QString& other : others) {
        check(sign(UpdateFeed::compareVersions(version, other)) == -sign(UpdateFeed::compareVersions(other, version)),
              "the order is the same both ways round");
    }
    // A release without a page is accepted; the rules below bind only a page that is given.
    if (!release->page.isEmpty()) {
        check(release->page.scheme() == QLatin1String("https"), "the page is https");
        check(release->page.host().compare(host, Qt::CaseInsensitive) == 0 && release->page.userInfo().isEmpty(),
              "the page is on the maker's host");
    }
    return 0;
}
