/*
 * Converts the consent states to stored text and back, and ties the stored answer to the usage
 * counts. Reading never changes the store, while writing any state but yes also clears the counts.
 */
#include "usage/UsageConsent.h"

#include "base/Log.h"
#include "platform/Defaults.h"
#include "usage/UsageStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantora {

namespace {

const QString consentKey = QStringLiteral("shareUsage");

// A value that is not text is shown as the file holds it.
QString shown(const QVariant& value)
{
    // QVariant's toString() gives empty text for lists and maps, so those are written as compact
    // JSON; the log then shows [1,2] rather than nothing.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

} // namespace

QString rawValue(UsageConsent consent)
{
    switch (consent) {
    case UsageConsent::notAsked:
        return QStringLiteral("not_asked");
    case UsageConsent::yes:
        return QStringLiteral("yes");
    case UsageConsent::no:
        return QStringLiteral("no");
    }
    return {};
}

std::optional<UsageConsent> usageConsentFromRawValue(const QString& text)
{
    // The list repeats the enumerators by hand, so a new state must be added here as well as to
    // rawValue().
    for (const UsageConsent consent : {UsageConsent::notAsked, UsageConsent::yes, UsageConsent::no}) {
        if (rawValue(consent) == text)
            return consent;
    }
    return std::nullopt;
}

UsageConsent UsageConsent::current(const Defaults& defaults)
{
    const QVariant stored = defaults.value(consentKey);
    // Nothing stored is the ordinary state before the first answer, so it is not logged.
    if (!stored.isValid())
        return notAsked;
    // The type is checked first so that a stored boolean is not converted to text; true, like the
    // text "Yes", ends up logged and treated as not asked.
    if (stored.typeId() == QMetaType::QString) {
        if (const std::optional<UsageConsent> consent = usageConsentFromRawValue(stored.toString()))
            return *consent;
    }
    // Left as stored: only an answer to the question replaces it.
    Log::write(QStringLiteral("unknown shareUsage value '%1', treating as not asked.").arg(shown(stored)));
    return notAsked;
}

void UsageConsent::set(Defaults& defaults, UsageConsent consent)
{
    defaults.setValue(consentKey, rawValue(consent));
    // Setting notAsked clears the counts too, not just no.
    if (consent != yes)
        UsageStore::removeAll(defaults);
}

} // namespace vantora
