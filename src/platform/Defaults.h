#pragma once

#include "platform/AtomicFileWriter.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantora {

// A typed key-value store kept as one JSON object in a file. Booleans, 64-bit
// integers, reals, texts, lists and dictionaries keep their type across runs.
//
// A change is in memory at once and reaches the file in the background: the
// changes of one turn of the event loop in one atomic write, so a large file
// never holds up the program. Values the program does not change are written
// back exactly as the file holds them, digit for digit; a value is read from
// its text only when asked for. A file that cannot be read (not JSON, not an
// object, or nested deeper than maxDepth) is moved aside, never deleted, and
// the store starts empty. A file that cannot be written is said once in the
// log; the store carries on in memory.
//
// The user may edit the file while the program runs. A write that finds the
// file changed since the program last read or wrote it starts from the file
// as it is: keys the program did not change since its last write keep what
// the file holds (a key added by hand stays, one removed by hand stays
// removed, a value changed by hand is taken over and announced), and the
// program's own changes of the moment go over it.
class Defaults : public QObject
{
    Q_OBJECT

public:
    // Nesting deeper than this makes a file unreadable.
    static constexpr int maxDepth = 256;

    explicit Defaults(QString filePath, QObject* parent = nullptr);
    // Writes what is not written yet, and waits for it.
    ~Defaults() override;

    // Where the user's store lives: $XDG_CONFIG_HOME/vantora/defaults.json.
    static QString standardFilePath();

    QString filePath() const { return path_; }

    // An invalid QVariant when the key is absent. A JSON null reads as a
    // present value of type std::nullptr_t, so it is never mistaken for absent.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const { return entries_.contains(key); }
    QStringList keys() const { return entries_.keys(); }

    // The text under key, when the stored value is text.
    std::optional<QString> string(const QString& key) const;
    // True for a stored true or a non-zero number; false otherwise.
    bool boolValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Moves the value under from to the key to, exactly as the file holds it,
    // replacing what is there.
    void rename(const QString& from, const QString& to);

    // Writes everything now, changed or not, and calls done on the main
    // thread with whether it is in the file: the way to learn whether what is
    // about to happen can be recorded.
    void save(std::function<void(bool saved)> done);
    // Waits until every change made so far is written or has failed; true
    // when the file holds them.
    bool flush();

    // Why the file could not be written the last time; none once a write
    // succeeds again.
    const std::optional<QString>& saveError() const { return saveError_; }
    // How many writes were started.
    quint64 writes() const { return writes_; }

    // Reads the file again, dropping what is in memory (after writing it).
    void reload();

Q_SIGNALS:
    void saveErrorChanged();
    // Values edited in the file by hand have been taken over, or removed.
    void editedOnDisk(const QStringList& keys);

private:
    struct Entry
    {
        // The key and the value as JSON text, the value as the file holds it.
        QByteArray keyText;
        QByteArray valueText;
        // The value read from its text on first use.
        mutable std::optional<QVariant> decoded;
    };
    using Entries = QMap<QString, Entry>;
    // What a write found edited on disk, filled on the writer's thread.
    struct TakeOver
    {
        Entries values;
        QStringList removed;
        // Where an edit that is no JSON object was kept.
        QString unreadableKeptAt;
    };
    struct PendingWrite
    {
        QSet<QString> changed;
        std::shared_ptr<TakeOver> takeOver;
    };

    void load();
    // The entries of a file's text; none, with the reason in *problem, when
    // it holds no readable object.
    static std::optional<Entries> parse(QByteArray bytes, QString* problem = nullptr);
    void moveAside(const QString& reason);
    static QString asideName(const QString& path);
    void changed(const QString& key);
    quint64 startWrite();
    void written(quint64 ticket, const QString& error);
    void takeOver(quint64 ticket, const TakeOver& found);
    static QByteArray contents(const Entries& entries);
    static QByteArray merged(const Entries& ours, const QSet<QString>& changed, const QByteArray& onDisk,
                             const QString& path, TakeOver& found);

    QString path_;
    Entries entries_;
    // Keys the program changed since its last write started, and those of
    // the writes not yet over.
    QSet<QString> changedKeys_;
    std::map<quint64, PendingWrite> pending_;
    AtomicFileWriter writer_;
    QTimer writeSoon_;
    bool dirty_ = false;
    quint64 writes_ = 0;
    // The newest write known to be over.
    quint64 finished_ = 0;
    std::optional<QString> saveError_;
    std::vector<std::pair<quint64, std::function<void(bool)>>> waiting_;
};

} // namespace vantora
