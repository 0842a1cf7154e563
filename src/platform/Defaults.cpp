#include "platform/Defaults.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <limits>

namespace vantora {

namespace {

using Json = nlohmann::ordered_json;

QVariant fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(json.get<qint64>());
    case Json::value_t::number_unsigned: {
        const auto u = json.get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue(qint64(u));
        return double(u);
    }
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(json.size()));
        for (const auto& element : json)
            list.append(fromJson(element));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, element] : json.items())
            map.insert(QString::fromStdString(key), fromJson(element));
        return map;
    }
    default:
        return QVariant::fromValue(nullptr);
    }
}

Json toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Json array = Json::array();
        for (const QVariant& element : value.toList())
            array.push_back(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    default:
        if (value.canConvert<QString>() && value.isValid() && !value.isNull())
            return value.toString().toStdString();
        return nullptr;
    }
}

} // namespace

Defaults::Defaults(QString filePath)
    : path_(std::move(filePath))
{
    load();
}

Defaults& Defaults::standard()
{
    static Defaults store(standardFilePath());
    return store;
}

QString Defaults::standardFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/vantora/defaults.json");
}

QVariant Defaults::value(const QString& key) const
{
    return values_.value(key);
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = values_.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

bool Defaults::boolValue(const QString& key) const
{
    const QVariant v = values_.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    default:
        return false;
    }
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    // Kept as the file will give it back, so a value reads the same in this
    // run as in the next.
    values_.insert(key, fromJson(toJson(value)));
    save();
}

void Defaults::remove(const QString& key)
{
    if (values_.remove(key) > 0)
        save();
}

void Defaults::reload()
{
    values_.clear();
    load();
}

void Defaults::load()
{
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded()) {
        moveAside(QStringLiteral("not valid JSON"));
        return;
    }
    if (!json.is_object()) {
        moveAside(QStringLiteral("not a JSON object"));
        return;
    }
    values_ = fromJson(json).toMap();
}

void Defaults::moveAside(const QString& reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QString aside = path_ + QStringLiteral(".unreadable.") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".unreadable.") + stamp + QLatin1Char('.') + QString::number(n);

    if (QFile::rename(path_, aside)) {
        Log::write(QStringLiteral("%1 could not be read (%2), moved to %3; starting with empty settings.")
                       .arg(path_, reason, aside));
    } else {
        Log::write(QStringLiteral("%1 could not be read (%2) and could not be moved aside; starting with empty settings.")
                       .arg(path_, reason));
    }
}

void Defaults::save() const
{
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath())) {
        Log::write(QStringLiteral("could not create %1 to save settings.").arg(info.absolutePath()));
        return;
    }
    QSaveFile file(path_);
    const std::string text = toJson(values_).dump(2) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !file.commit()) {
        Log::write(QStringLiteral("could not save settings to %1: %2").arg(path_, file.errorString()));
    }
}

} // namespace vantora
