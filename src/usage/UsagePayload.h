#pragma once

#include "base/AppVersion.h"
#include "base/Expected.h"
#include "usage/UsageStore.h"

#include <QByteArray>
#include <QString>

namespace vantora {

class Defaults;

// One day's report, as the report server takes it.
struct UsagePayload
{
    QString app;
    QString install;
    QString version;
    QString build;
    QString os;
    QString day;
    UsageStore::DayCounts counts;

    // The install id is made (and stored in defaults) first, so it exists
    // even when a version key is missing and the report fails.
    static Expected<UsagePayload, AppVersion::Missing> make(Defaults& defaults, const QString& day,
                                                            const UsageStore::DayCounts& counts,
                                                            const QVariantMap& info = AppVersion::info());

    // Compact JSON with the members in the order of the fields above.
    QByteArray json() const;
};

} // namespace vantora
