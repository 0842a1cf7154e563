/*
 * Gives out version texts from two sources: a constant table compiled in from the build settings,
 * read through a checked lookup, and the kernel release that uname reports, cut down to its
 * leading numbers.
 */
#include "base/AppVersion.h"

#include "base/BuildSettings.h"

#include <QRegularExpression>

#include <sys/utsname.h>

namespace vantora::AppVersion {

const QVariantMap& info()
{
    // Built on the first call and kept until exit, so the returned reference stays valid for
    // callers.
    static const QVariantMap table{
        {QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(BuildSettings::version)},
        {QStringLiteral("CFBundleVersion"), QString::fromLatin1(BuildSettings::buildNumber)},
    };
    return table;
}

Expected<QString, Missing> plist(const QString& key, const QVariantMap& table)
{
    const QVariant value = table.value(key);
    // An absent key yields an invalid QVariant, which fails this test too; a number is refused,
    // not converted.
    if (value.typeId() != QMetaType::QString)
        return unexpected(Missing{key});
    return value.toString();
}


QString osText(const QString& release)
{
    // Leading dot-separated numbers; whatever follows the first non-number
    // (a distribution's suffix) is not part of the version.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = leading.match(release);
    const QString major = match.hasMatch() ? match.captured(1) : QStringLiteral("0");
    // A group that matched nothing captures an empty string, which converts to 0: "6" becomes 6.0,
    // "5.15.3-x" becomes 5.15.3.
    const long long minor = match.captured(2).toLongLong();
    const long long patch = match.captured(3).toLongLong();

    QString text = QString::number(major.toLongLong()) + QLatin1Char('.') + QString::number(minor);
    if (patch != 0)
        text += QLatin1Char('.') + QString::number(patch);
    return text;
}

QString os()
{
    utsname name{};
    // A failed call ends as "0.0", since an empty release matches nothing.
    if (uname(&name) != 0)
        return osText(QString());
    return osText(QString::fromLocal8Bit(name.release));
}

} // namespace vantora::AppVersion
