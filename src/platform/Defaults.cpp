/*
 * Keeps settings as one JSON object on disk and, in memory, as the JSON text of each key and
 * value, decoded when first read. A change marks its key and starts a zero timer, so a burst of
 * changes ends in one write once the event loop runs again. startWrite() hands a snapshot to the
 * writer, whose thread turns it into text with contents(), or with merged() when the file was
 * edited meanwhile. The result comes back through written(), which takes over such edits, tracks
 * the error state and calls whoever waits in save().
 */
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

// Recurses through arrays and objects. Null ends in the default branch, and so does the discarded
// value that a parse without exceptions gives for bad text; both become a QVariant holding
// nullptr, which is valid and so differs from the invalid one value() returns for a missing key.
QVariant fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(json.get<qint64>());
    case Json::value_t::number_unsigned: {
        const auto u = json.get<quint64>();
        // The parser stores whole numbers without a sign as unsigned, so 5 comes here and becomes
        // a qint64 like -5 does. Only from 9223372036854775808 up does the variant hold a quint64.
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
        // A hash is turned into a map too, so its keys are written in sorted order rather than in
        // the hash's own.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    default:
        // Other types are stored as their text if they have one, such as a QByteArray, and read
        // back as strings. The rest, and an invalid variant, become null.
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
    // Single shot with no delay: it fires when control is back in the event loop, after all
    // changes made in the same go.
    writeSoon_.setSingleShot(true);
    writeSoon_.setInterval(0);
    connect(&writeSoon_, &QTimer::timeout, this, [this] {
        if (dirty_)
            startWrite();
    });
    connect(&writer_, &AtomicFileWriter::written, this, &Defaults::written);
    // Comes last because it gives the file's stamp to writer_.
    load();
}

Defaults::~Defaults()
{
    // Callbacks still waiting from save() can run in here, so what they capture has to outlive
    // this object.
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
    // Parsed once and then kept in the entry; a value that is never read is never parsed.
    if (!it->decoded) {
        const QByteArray& text = it->valueText;
        it->decoded = fromJson(Json::parse(text.constBegin(), text.constEnd(), nullptr, false));
    }
    return *it->decoded;
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = value(key);
    // No conversion: a stored 5 gives nothing here, not "5".
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

bool Defaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    // Numbers count as true unless zero. Text does not count, so the string "true" gives false, as
    // do null, lists, objects and a missing key.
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
    // The old value is not compared, so setting an equal one still causes a write.
    const Json json = toJson(value);
    Entry& entry = entries_[key];
    entry.keyText = jsonText(Json(key.toStdString()));
    entry.valueText = memberText(json);
    // Kept as the file will give it back, so a value reads the same in this
    // run as in the next.
    entry.decoded = fromJson(json);
    changed(key);
}

void Defaults::remove(const QString& key)
{
    if (entries_.remove(key) > 0)
        changed(key);
}

void Defaults::rename(const QString& from, const QString& to)
{
    const auto it = entries_.constFind(from);
    if (it == entries_.cend() || from == to)
        return;
    // Copied before erase() makes the iterator invalid. The value's text moves over as it stands,
    // and an entry already under the new key is replaced.
    Entry moved = *it;
    entries_.erase(it);
    moved.keyText = jsonText(Json(to.toStdString()));
    entries_.insert(to, std::move(moved));
    // Both names count as changed: the old one so that merged() does not bring it back from an
    // edited file, the new one so that the moved value wins there.
    changed(from);
    changed(to);
}

void Defaults::save(std::function<void(bool)> done)
{
    // Writes even when nothing changed. The callback waits for this ticket or a later one, since a
    // later write may replace this one in the queue.
    waiting_.emplace_back(startWrite(), std::move(done));
}

bool Defaults::flush()
{
    if (dirty_)
        startWrite();
    const AtomicFileWriter::Outcome outcome = writer_.wait();
    // The writer's signal needs the event loop, so the outcome is handled here directly; written()
    // ignores the signal when it arrives afterwards.
    written(outcome.ticket, outcome.error);
    return !saveError_;
}

void Defaults::reload()
{
    // Brings pending changes into the file first, as load() starts from cleared entries.
    flush();
    entries_.clear();
    load();
}

void Defaults::changed(const QString& key)
{
    changedKeys_.insert(key);
    dirty_ = true;
    writeSoon_.start();
}

quint64 Defaults::startWrite()
{
    dirty_ = false;
    writeSoon_.stop();
    ++writes_;
    // Shared between the writer's thread, which fills it in merged(), and written(), which reads
    // it once the ticket is done. It stays empty when the file was not edited or the job was
    // replaced in the queue.
    auto found = std::make_shared<TakeOver>();
    const quint64 ticket = writer_.write(
        [ours = entries_, changed = changedKeys_, found, path = path_](const std::optional<QByteArray>& onDisk) {
            return onDisk ? merged(ours, changed, *onDisk, path, *found) : contents(ours);
        });
    // Has to follow the lambda, which copies changedKeys_ before it is emptied here. Changes from
    // now on belong to the next write.
    pending_[ticket] = PendingWrite{std::exchange(changedKeys_, {}), std::move(found)};
    return ticket;
}

QByteArray Defaults::contents(const Entries& entries)
{
    if (entries.isEmpty())
        return QByteArrayLiteral("{}\n");
    // Four bytes for the braces' lines, and six per entry for the indent, the colon with its
    // space, and the comma with its line break. For "a": 1 that reserves 14 bytes, of which 13 are
    // used, as the last entry has no comma.
    qsizetype size = 4;
    for (const Entry& entry : entries)
        size += entry.keyText.size() + entry.valueText.size() + 6;
    QByteArray text;
    text.reserve(size);
    text += "{\n";
    qsizetype left = entries.size();
    for (const Entry& entry : entries) {
        text += "  " + entry.keyText + ": " + entry.valueText;
        text += --left > 0 ? ",\n" : "\n";
    }
    text += "}\n";
    return text;
}

QByteArray Defaults::merged(const Entries& ours, const QSet<QString>& changed, const QByteArray& onDisk,
                            const QString& path, TakeOver& found)
{
    // Runs on the writer's thread, so it works on its arguments alone and leaves changes to
    // entries_ to takeOver().
    const std::optional<Entries> disk = parse(onDisk);
    if (!disk) {
        // An edit that left no JSON object is kept beside, not lost; the
        // program's own settings go in its place.
        found.unreadableKeptAt = asideName(path);
        // NewOnly refuses a file that appeared since asideName() looked. If the copy fails, the
        // name is cleared so that takeOver() does not report one.
        QFile aside(found.unreadableKeptAt);
        if (!aside.open(QIODevice::WriteOnly | QIODevice::NewOnly) || aside.write(onDisk) != onDisk.size())
            found.unreadableKeptAt.clear();
        return contents(ours);
    }
    // Keys in changed follow the program, all others the disk. With a=1 (changed) and b=2 here,
    // and a=9 and c=3 on disk, the result is a=1 and c=3; found gets c as a value and b as
    // removed.
    Entries result;
    for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
        if (changed.contains(it.key())) {
            result.insert(it.key(), *it);
        } else if (const auto edited = disk->constFind(it.key()); edited != disk->cend()) {
            result.insert(it.key(), *edited);
            // Compares text, not meaning, so 1.0 in place of 1 counts as an edit.
            if (edited->valueText != it->valueText)
                found.values.insert(it.key(), *edited);
        } else {
            found.removed.append(it.key());
        }
    }
    for (auto it = disk->cbegin(); it != disk->cend(); ++it) {
        // A key in changed that is missing from ours was removed by the program, so it stays out.
        if (!ours.contains(it.key()) && !changed.contains(it.key())) {
            result.insert(it.key(), *it);
            found.values.insert(it.key(), *it);
        }
    }
    return contents(result);
}

void Defaults::written(quint64 ticket, const QString& error)
{
    if (ticket <= finished_)
        return;
    finished_ = ticket;
    // What the writes now over found edited on disk, in their order.
    while (!pending_.empty() && pending_.begin()->first <= ticket) {
        // Taken out first, so a slot on editedOnDisk() that gets back here through flush() does
        // not meet the same write again.
        const auto [done, write] = *pending_.begin();
        pending_.erase(pending_.begin());
        takeOver(done, *write.takeOver);
    }
    // Only a switch between working and failing is logged and signalled; a second failure in a row
    // stays quiet.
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
    // Moved out of waiting_ before any is called, because a callback may call save() and so add to
    // the list.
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

void Defaults::takeOver(quint64 ticket, const TakeOver& found)
{
    if (!found.unreadableKeptAt.isEmpty()) {
        Log::write(QStringLiteral("%1 was edited into something that is not a JSON object; the edit is kept in %2.")
                       .arg(path_, found.unreadableKeptAt));
    }
    // A key the program changed after this write began is the program's.
    QSet<QString> changedSince = changedKeys_;
    for (const auto& [later, write] : pending_) {
        if (later > ticket)
            changedSince.unite(write.changed);
    }
    QStringList keys;
    // Goes around changed(): the file already holds these edits, so they need no write of their
    // own.
    for (auto it = found.values.cbegin(); it != found.values.cend(); ++it) {
        if (!changedSince.contains(it.key())) {
            entries_.insert(it.key(), *it);
            keys.append(it.key());
        }
    }
    for (const QString& key : found.removed) {
        if (!changedSince.contains(key) && entries_.remove(key) > 0)
            keys.append(key);
    }
    if (!keys.isEmpty())
        Q_EMIT editedOnDisk(keys);
}

std::optional<Defaults::Entries> Defaults::parse(QByteArray bytes, QString* problem)
{
    // A byte-order mark, as some editors write, is not part of the object.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The depth limit also bounds how far fromJson() recurses when a value is decoded later.
    JsonScan::Result scanned = JsonScan::scan(bytes, maxDepth);
    QString why;
    switch (scanned.problem) {
    case JsonScan::Problem::none:
        break;
    case JsonScan::Problem::notJson:
        why = QStringLiteral("not valid JSON");
        break;
    case JsonScan::Problem::tooDeep:
        why = QStringLiteral("nested deeper than %1 levels").arg(maxDepth);
        break;
    case JsonScan::Problem::notObject:
        why = QStringLiteral("not a JSON object");
        break;
    }
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return std::nullopt;
    }
    Entries entries;
    for (JsonScan::Member& member : scanned.members) {
        // The key's text still has its quotes and escapes; exceptions are off, so a bad one gives
        // a discarded value that is not a string.
        const Json key = Json::parse(member.key.constBegin(), member.key.constEnd(), nullptr, false);
        if (!key.is_string()) {
            // Well-formed JSON, yet no text (an unpaired surrogate escape):
            // the entry goes aside under a key that is, its value as written.
            const QString raw = QString::fromUtf8(member.key.mid(1, member.key.size() - 2));
            const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            QString aside = QStringLiteral("unreadable.%1 %2").arg(time, raw);
            // Needed when the same broken key comes twice within a second: the second one gets .2
            // after the time.
            for (int n = 2; entries.contains(aside); ++n)
                aside = QStringLiteral("unreadable.%1.%2 %3").arg(time).arg(n).arg(raw);
            Log::write(QStringLiteral("A settings key that is no valid text (%1) was moved to \"%2\".").arg(raw, aside));
            entries.insert(aside, Entry{jsonText(Json(aside.toStdString())), std::move(member.value), std::nullopt});
            continue;
        }
        // A key given twice keeps its last value, as JSON readers do.
        entries.insert(QString::fromStdString(key.get<std::string>()),
                       Entry{std::move(member.key), std::move(member.value), std::nullopt});
    }
    return entries;
}

void Defaults::load()
{
    // Before reading: an edit made meanwhile is seen at the next write.
    writer_.know(AtomicFileWriter::Stamp::of(path_));
    // A symlink that points nowhere yet is a file not made yet either.
    if (!QFileInfo::exists(path_))
        return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        // With the file out of the way, the settings start empty and the next write makes a new
        // one.
        moveAside(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QString problem;
    std::optional<Entries> read = parse(bytes, &problem);
    if (!read) {
        moveAside(problem);
        return;
    }
    entries_ = std::move(*read);
}

QString Defaults::asideName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QString aside = path + QStringLiteral(".unreadable.") + stamp;
    // The time has whole seconds only, so a second file within one gets .2 at its end, the next
    // .3.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable.") + stamp + QLatin1Char('.') + QString::number(n);
    return aside;
}

void Defaults::moveAside(const QString& reason)
{
    const QString aside = asideName(path_);

    // QFile::rename() does not overwrite, so an earlier file kept under that name survives.
    if (QFile::rename(path_, aside)) {
        Log::write(QStringLiteral("%1 could not be read (%2), moved to %3; starting with empty settings.")
                       .arg(path_, reason, aside));
    } else {
        Log::write(QStringLiteral("%1 could not be read (%2) and could not be moved aside; starting with empty settings.")
                       .arg(path_, reason));
    }
}

} // namespace vantora
