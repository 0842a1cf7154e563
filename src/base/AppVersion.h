#pragma once

#include "base/Expected.h"

#include <QString>
#include <QVariantMap>

namespace vantora {

// The application's version texts, kept in a table of build settings under
// the keys that name them on every platform the program ships for.
namespace AppVersion {

struct Missing
{
    QString key;
    QString description() const { return QStringLiteral("the build has no ") + key; }
};

// The compiled-in table.
const QVariantMap& info();

// The text under key, or Missing when the key is absent or not text.
Expected<QString, Missing> plist(const QString& key, const QVariantMap& table = info());

// The running operating system's version: the kernel release as
// major.minor, with .patch when the patch number is not 0.
QString os();

// The version text for a kernel release such as "6.1.0-18-amd64" (6.1).
QString osText(const QString& release);

} // namespace AppVersion

} // namespace vantora
