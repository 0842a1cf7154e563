/*
 * Turns one stored day of counts into the report that is sent: make() gathers the install id, the
 * two bundle version strings, the system and the counts, or stops at the first version string that
 * is missing, and json() writes the result as text.
 */
#include "usage/UsagePayload.h"

#include "usage/InstallID.h"

#include <nlohmann/json.hpp>

namespace vantora {

Expected<UsagePayload, AppVersion::Missing> UsagePayload::make(Defaults& defaults, const QString& day,
                                                               const UsageStore::DayCounts& counts,
                                                               const QVariantMap& info)
{
    UsagePayload payload;
    payload.install = InstallID::value(defaults);
    const auto version = AppVersion::plist(QStringLiteral("CFBundleShortVersionString"), info);
    if (!version)
        return unexpected(version.error());
    payload.version = *version;
    // Checked apart from the short version, so the error names the key that is missing.
    const auto build = AppVersion::plist(QStringLiteral("CFBundleVersion"), info);
    if (!build)
        return unexpected(build.error());
    payload.build = *build;
    payload.os = AppVersion::os();
    payload.app = QStringLiteral("vantora");
    payload.day = day;
    payload.counts = counts;
    return payload;
}

QByteArray UsagePayload::json() const
{
    // ordered_json keeps the members in insertion order; the server's format
    // fixes that order.
    nlohmann::ordered_json counted = nlohmann::ordered_json::object();
    // QMap walks its keys in sorted order, so equal counts give equal text: with menu_open 2 and
    // badge_drag 1, badge_drag comes first.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        counted[it.key().toStdString()] = it.value();
    const nlohmann::ordered_json body{
        {"app", app.toStdString()},   {"install", install.toStdString()}, {"version", version.toStdString()},
        {"build", build.toStdString()}, {"os", os.toStdString()},         {"day", day.toStdString()},
        {"counts", counted},
    };
    // Replace rather than throw: a hand-edited install id must not stop the report.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace vantora
