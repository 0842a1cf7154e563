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
        const QUrl url(data.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) {
            if (!QDesktopServices::openUrl(url))
                fail(QStringLiteral("The system refused to open ") + url.toString());
            return;
        }
    }
    fail(QLatin1Char('\'') + item.text() + QStringLiteral("' has no valid link"));
}

void LinkOpener::fail(const QString& message)
{
    Log::writeLine(QStringLiteral("Halcott link: ") + message);
    Alert::warn(QStringLiteral("Could not open the page"), message);
}

} // namespace vantora
