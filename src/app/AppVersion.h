#pragma once

#include "platform/Expected.h"

#include <QString>
#include <QVariantMap>

namespace vantora {

// The application's version texts, kept in a table of build settings under the
// keys of an application bundle's Info.plist.
namespace AppVersion {

struct Missing
{
    QString key;
    QString description() const { return QStringLiteral("Info.plist has no ") + key; }
};

// The compiled-in table.
const QVariantMap& info();

// The text under key, or Missing when the key is absent or not text.
Expected<QString, Missing> plist(const QString& key, const QVariantMap& table = info());

} // namespace AppVersion

} // namespace vantora
