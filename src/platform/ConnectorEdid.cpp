#include "platform/ConnectorEdid.h"

#include <QDir>
#include <QFile>

namespace vantora::ConnectorEdid {

std::optional<EdidInfo> read(const QString& connector, const QString& drmFolder)
{
    // A name with a path in it must not reach outside the folder.
    if (connector.isEmpty() || connector.contains(QLatin1Char('/')) || connector.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QDir drm(drmFolder);
    const QStringList entries = drm.entryList({QStringLiteral("card*-") + connector}, QDir::Dirs | QDir::System);
    for (const QString& entry : entries) {
        // "card1-DP-1", not "card1-DP-10" for "DP-1": the filter's star may
        // swallow part of the card's name only.
        if (!entry.endsWith(QLatin1Char('-') + connector) || entry.count(QLatin1Char('-')) != connector.count(QLatin1Char('-')) + 1)
            continue;
        QFile file(drm.filePath(entry + QStringLiteral("/edid")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Base block and extensions; 32 KiB is far beyond any real monitor's.
        if (const auto info = Edid::parse(file.read(32 * 1024)))
            return info;
    }
    return std::nullopt;
}

} // namespace vantora::ConnectorEdid
