/*
 * Looks up version texts by key in a table made once from the build settings.
 */
#include "app/AppVersion.h"

#include "app/BuildSettings.h"

namespace vantora::AppVersion {

const QVariantMap& info()
{
    static const QVariantMap table{
        {QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(BuildSettings::version)},
        {QStringLiteral("CFBundleVersion"), QString::fromLatin1(BuildSettings::buildNumber)},
    };
    return table;
}

Expected<QString, Missing> plist(const QString& key, const QVariantMap& table)
{
    const QVariant value = table.value(key);
    // An absent key gives an invalid QVariant, so this one test covers it along with values that
    // are not text.
    if (value.typeId() != QMetaType::QString)
        return unexpected(Missing{key});
    return value.toString();
}

} // namespace vantora::AppVersion
