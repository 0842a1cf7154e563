// The settings store reading a file as the user may leave it: loaded, every
// value read, the file edited again while a change is written, and what the
// store wrote read back.
#include "Check.h"

#include "platform/Defaults.h"
#include "platform/JsonScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantora;
using fuzz::check;

namespace {

// The keys of a file's object as written, their quotes and escapes kept.
QSet<QByteArray> keyTexts(QByteArray text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QSet<QByteArray> keys;
    for (const JsonScan::Member& member : JsonScan::scan(text, Defaults::maxDepth).members)
        keys.insert(member.key);
    return keys;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
          "the fuzzer writes its settings file");
}

struct Setting
{
    Setting()
    {
        // The store's log lines stay on standard error: thousands a second
        // have no place in the host's system log.
        struct stat err = {};
        if (fstat(STDERR_FILENO, &err) == 0) {
            const std::string stream = std::to_string(err.st_dev) + ':' + std::to_string(err.st_ino);
            setenv("JOURNAL_STREAM", stream.c_str(), 1);
        }
        // Each write is synced to disk; memory keeps the run fast.
        if (QDir(QStringLiteral("/dev/shm")).exists())
            folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vantora-fuzz-XXXXXX"));
        else
            folder = std::make_unique<QTemporaryDir>();
        check(folder->isValid(), "a folder for the settings file");
    }

    // One input's files at a time: files moved aside would pile up.
    void clear() const
    {
        QDir dir(folder->path());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            dir.remove(name);
    }

    QString path() const { return folder->filePath(QStringLiteral("defaults.json")); }

    int argc = 1;
    char name[5] = "fuzz";
    char* argv[1] = {name};
    // The writer's signals are queued to the store's thread.
    QCoreApplication app{argc, argv};
    std::unique_ptr<QTemporaryDir> folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    setting.clear();
    const QByteArray text = fuzz::bytesOf(data, size);
    const QString path = setting.path();
    writeFile(path, text);
    {
        Defaults store(path);
        if (QFile::exists(path)) {
            const QStringList keys = store.keys();
            for (const QString& key : keys) {
                check(store.value(key).isValid(), "a key the store lists has a value");
                store.string(key);
                store.boolValue(key);
            }
            // The same text once more, as an edit by hand: its size differs,
            // so the write starts from the file.
            writeFile(path, text + ' ');
            store.setValue(QStringLiteral("fuzz"), 1);
            check(store.flush(), "a change is written");
            const QStringList stored = store.keys();
            // What the program does not use stays: under its own key, or one
            // that holds the key's text where that is no text.
            for (const QByteArray& key : keyTexts(text)) {
                const auto decoded = nlohmann::json::parse(key.constBegin(), key.constEnd(), nullptr, false);
                const QString raw = QString::fromUtf8(key.mid(1, key.size() - 2));
                check(decoded.is_string() ? stored.contains(QString::fromStdString(decoded.get<std::string>()))
                                          : std::any_of(stored.begin(), stored.end(),
                                                        [&](const QString& k) { return k.endsWith(raw); }),
                      "every key of the file is kept");
            }
            QList<int> types;
            for (const QString& key : stored)
                types.append(store.value(key).typeId());

            store.reload();
            check(QFile::exists(path), "what the store wrote is readable");
            check(store.keys() == stored, "every key is written back");
            for (qsizetype i = 0; i < stored.size(); ++i)
                check(store.value(stored[i]).typeId() == types[i], "a value keeps its type across a write");
        }
    }
    QCoreApplication::processEvents();
    return 0;
}
