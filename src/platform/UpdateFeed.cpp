/*
 * Turns the bytes of a version feed into a checked Release, and orders version strings. parse
 * works from the outside in (size, JSON, object, version, page) and returns at the first failure,
 * so a Release comes back only when both fields have passed. isVersion ensures what
 * compareVersions relies on: components of plain digits, which are ordered as text without being
 * converted to integers.
 */
#include "platform/UpdateFeed.h"

#include <QCoreApplication>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace vantora::UpdateFeed {

namespace {

// Long enough for any real version, short enough for a menu line.
constexpr qsizetype maxVersionLength = 32;

Unexpected<Invalid> invalid(const QString& text)
{
    return unexpected(Invalid{text});
}

bool isMakersPage(const QUrl& url, const QString& host)
{
    // A user-info part could make an address read as the maker's while
    // naming another host.
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty()
        && url.host().compare(host, Qt::CaseInsensitive) == 0 && (url.port() == -1 || url.port() == 443);
}

// Compares digit strings of any length as numbers.
int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros go first so that length can stand for magnitude; one digit stays, so "00"
    // becomes "0".
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    // Without leading zeros the longer string is the larger number: 10 beats 9 by two digits to
    // one. At equal length, text order is number order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

Expected<Release, Invalid> parse(const QByteArray& bytes, const QString& pageHost)
{
    using Json = nlohmann::json;

    if (bytes.size() > maxBytes)
        return invalid(QCoreApplication::translate("UpdateFeed", "The update feed is larger than %1 KB.")
                           .arg(maxBytes / 1024));
    // The last argument turns exceptions off: bad input yields a discarded value, tested next.
    const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return invalid(QCoreApplication::translate("UpdateFeed", "The update feed is not valid JSON."));
    if (!json.is_object())
        return invalid(QCoreApplication::translate("UpdateFeed", "The update feed is not a JSON object."));

    const auto version = json.find("version");
    if (version == json.end() || !version->is_string())
        return invalid(QCoreApplication::translate("UpdateFeed", "The update feed names no version."));
    // The feed's own text is left out of the message: it would end up in the menu.
    Release release{QString::fromStdString(version->get<std::string>()), {}};
    if (!isVersion(release.version))
        return invalid(
            QCoreApplication::translate("UpdateFeed", "The update feed's version is not a version number such as 1.2.0."));

    // A missing page is fine and leaves release.page empty. One that is not a string becomes an
    // empty QUrl, which isMakersPage turns down, and the whole feed is refused with it.
    if (const auto page = json.find("page"); page != json.end()) {
        const QUrl url = page->is_string() ? QUrl(QString::fromStdString(page->get<std::string>()), QUrl::StrictMode) : QUrl();
        if (!isMakersPage(url, pageHost))
            return invalid(QCoreApplication::translate("UpdateFeed", "The update feed's page is not an https address on %1.")
                               .arg(pageHost));
        release.page = url;
    }
    return release;
}

bool isVersion(const QString& text)
{
    if (text.isEmpty() || text.size() > maxVersionLength)
        return false;
    // The split keeps empty parts, so "1..2", ".1" and "1." all fail here.
    for (const QStringView component : QStringView(text).split(QLatin1Char('.'))) {
        if (component.isEmpty())
            return false;
        for (const QChar c : component) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
    }
    return true;
}

int compareVersions(const QString& a, const QString& b)
{
    const QList<QStringView> left = QStringView(a).split(QLatin1Char('.'));
    const QList<QStringView> right = QStringView(b).split(QLatin1Char('.'));
    const QStringView zero = u"0";
    // For 1.2 against 1.10 the first components tie, then 2 against 10 gives -1. For 1.2 against
    // 1.2.0 the missing third component is read as 0.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int order = compareNumbers(left.value(i, zero), right.value(i, zero));
        if (order != 0)
            return order;
    }
    return 0;
}

} // namespace vantora::UpdateFeed
