#include "usage/InstallID.h"

#include "platform/Defaults.h"

#include <QUuid>

namespace vantora::InstallID {

QString value(Defaults& defaults)
{
    const QString key = QStringLiteral("installID");
    // A text put there by hand is the user's business and goes out unchanged.
    if (const std::optional<QString> stored = defaults.string(key))
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    defaults.setValue(key, made);
    return made;
}

} // namespace vantora::InstallID
