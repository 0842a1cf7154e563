#include "platform/Defaults.h"

#include "base/Log.h"
#include "platform/JsonScan.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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
        // Kept whole: a detour through a real would lose digits.
        return QVariant::fromValue(u);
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

QByteArray jsonText(const Json& json)
{
    return QByteArray::fromStdString(json.dump(2, ' ', false, Json::error_handler_t::replace));
}

// A value's text as it stands inside the file's object, one level in.
QByteArray memberText(const Json& json)
{
    QByteArray text = jsonText(json);
    // JSON text holds no raw line breaks inside strings, so every one starts
    // a line of the value's own layout.
    text.replace("\n", "\n  ");
    return text;
}

} // namespace

Defaults::Defaults(QString filePath, QObject* parent)
    : QObject(parent)
    , path_(std::move(filePath))
    , writer_(path_)
{
    writeSoon_.setSingleShot(true);
    writeSoon_.setInterval(0);
    connect(&writeSoon_, &QTimer::timeout, this, [this] {
        if (dirty_)
            startWrite();
    });
    connect(&writer_, &AtomicFileWriter::written, this, &Defaults::written);
    load();
}

Defaults::~Defaults()
{
    flush();
}

QString Defaults::standardFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/vantora/defaults.json");
}

QVariant Defaults::value(const QString& key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.cend())
        return {};
    if (!it->decoded) {
        const QByteArray& text = it->valueText;
        it->decoded = fromJson(Json::parse(text.constBegin(), text.constEnd(), nullptr, false));
    }
    return *it->decoded;
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

bool Defaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    default:
        return false;
    }
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    const Json json = toJson(value);
    Entry& entry = entries_[key];
    entry.keyText = jsonText(Json(key.toStdString()));
    entry.valueText = memberText(json);
    // Kept as the file will give it back, so a value reads the same in this
    // run as in the next.
    entry.decoded = fromJson(json);
    changed();
}

void Defaults::remove(const QString& key)
{
    if (entries_.remove(key) > 0)
        changed();
}

void Defaults::rename(const QString& from, const QString& to)
{
    const auto it = entries_.constFind(from);
    if (it == entries_.cend() || from == to)
        return;
    Entry moved = *it;
    entries_.erase(it);
    moved.keyText = jsonText(Json(to.toStdString()));
    entries_.insert(to, std::move(moved));
    changed();
}

void Defaults::save(std::function<void(bool)> done)
{
    waiting_.emplace_back(startWrite(), std::move(done));
}

bool Defaults::flush()
{
    if (dirty_)
        startWrite();
    const AtomicFileWriter::Outcome outcome = writer_.wait();
    written(outcome.ticket, outcome.error);
    return !saveError_;
}

void Defaults::reload()
{
    flush();
    entries_.clear();
    load();
}

void Defaults::changed()
{
    dirty_ = true;
    writeSoon_.start();
}

quint64 Defaults::startWrite()
{
    dirty_ = false;
    writeSoon_.stop();
    Snapshot snapshot;
    snapshot.reserve(std::size_t(entries_.size()));
    for (const Entry& entry : std::as_const(entries_))
        snapshot.emplace_back(entry.keyText, entry.valueText);
    ++writes_;
    return writer_.write([snapshot = std::move(snapshot)] { return contents(snapshot); });
}

QByteArray Defaults::contents(const Snapshot& snapshot)
{
    if (snapshot.empty())
        return QByteArrayLiteral("{}\n");
    qsizetype size = 4;
    for (const auto& [key, value] : snapshot)
        size += key.size() + value.size() + 6;
    QByteArray text;
    text.reserve(size);
    text += "{\n";
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        text += "  " + snapshot[i].first + ": " + snapshot[i].second;
        text += i + 1 < snapshot.size() ? ",\n" : "\n";
    }
    text += "}\n";
    return text;
}

void Defaults::written(quint64 ticket, const QString& error)
{
    if (ticket <= finished_)
        return;
    finished_ = ticket;
    if (error.isEmpty() && saveError_) {
        saveError_.reset();
        Log::write(QStringLiteral("settings are saved to %1 again.").arg(path_));
        Q_EMIT saveErrorChanged();
    } else if (!error.isEmpty() && !saveError_) {
        saveError_ = error;
        Log::write(QStringLiteral("settings cannot be saved to %1 (%2); changes last only until Vantora quits.")
                       .arg(path_, error));
        Q_EMIT saveErrorChanged();
    }
    std::vector<std::pair<quint64, std::function<void(bool)>>> due;
    std::erase_if(waiting_, [&](auto& waiting) {
        if (waiting.first > finished_)
            return false;
        due.push_back(std::move(waiting));
        return true;
    });
    for (auto& [waitedFor, done] : due)
        done(error.isEmpty());
}

void Defaults::load()
{
    // A symlink that points nowhere yet is a file not made yet either.
    if (!QFileInfo::exists(path_))
        return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside(file.errorString());
        return;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // A byte-order mark, as some editors write, is not part of the object.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    JsonScan::Result scanned = JsonScan::scan(bytes, maxDepth);
    switch (scanned.problem) {
    case JsonScan::Problem::none:
        break;
    case JsonScan::Problem::notJson:
        moveAside(QStringLiteral("not valid JSON"));
        return;
    case JsonScan::Problem::tooDeep:
        moveAside(QStringLiteral("nested deeper than %1 levels").arg(maxDepth));
        return;
    case JsonScan::Problem::notObject:
        moveAside(QStringLiteral("not a JSON object"));
        return;
    }
    for (JsonScan::Member& member : scanned.members) {
        const Json key = Json::parse(member.key.constBegin(), member.key.constEnd(), nullptr, false);
        // A key given twice keeps its last value, as JSON readers do.
        entries_.insert(QString::fromStdString(key.get<std::string>()),
                        Entry{std::move(member.key), std::move(member.value), std::nullopt});
    }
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

} // namespace vantora
