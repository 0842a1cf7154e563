#pragma once

#include "base/Expected.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vantora {

// The version feed: a small JSON object on the maker's host naming the newest
// release, for example {"version": "1.2.0", "page": "https://halcott.app/vantora"}.
// Nothing in it is ever run; the page is only opened when the user asks.
namespace UpdateFeed {

// Larger answers are not a feed; they are refused unread.
inline constexpr qint64 maxBytes = 64 * 1024;

struct Release
{
    QString version;
    QUrl page; // empty when the feed names none
};

struct Invalid
{
    QString text;
    QString description() const { return text; }
};

// The release the feed names. The page, when there is one, must be an https
// address on pageHost.
Expected<Release, Invalid> parse(const QByteArray& bytes, const QString& pageHost);

// Numbers separated by dots, such as 1.2 or 1.10.3.
bool isVersion(const QString& text);

// Negative, zero or positive as a is older than, the same as or newer than b,
// comparing component by component as numbers; a missing component counts
// as 0, so 1.2 and 1.2.0 are the same. Both must pass isVersion.
int compareVersions(const QString& a, const QString& b);

} // namespace UpdateFeed

} // namespace vantora
