/*
 * Takes the address from a menu item's data and hands it to the desktop. Each failure it detects
 * ends in fail(), which logs it and alerts the user.
 */
#include "app/LinkOpener.h"

#include "base/Log.h"
#include "presentation/Alert.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>

namespace vantora {

LinkOpener::LinkOpener(QObject* parent)
    : QObject(parent)
{
}

void LinkOpener::open(const QAction& item)
{
    const QVariant data = item.data();
    if (data.typeId() == QMetaType::QString) {
        // Strict parsing refuses malformed text that the default mode would try to repair.
        const QUrl url(data.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) {
            if (!QDesktopServices::openUrl(url))
                fail(QStringLiteral("The system refused to open ") + url.toString(),
                     tr("The system refused to open %1").arg(url.toString()));
            // Also reached after a refusal, which has been reported by now, so the message about a
            // missing link does not follow it.
            return;
        }
    }
    fail(QLatin1Char('\'') + item.text() + QStringLiteral("' has no valid link"),
         tr("'%1' has no valid link").arg(item.text()));
}

// The log stays in English for whoever reads the journal; the user reads
// their own language.
void LinkOpener::fail(const QString& logged, const QString& shown)
{
    Log::writeLine(QStringLiteral("Halcott link: ") + logged);
    Alert::warn(tr("Could not open the page"), shown);
}

} // namespace vantora
