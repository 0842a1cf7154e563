#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct stat;

namespace vantora {

// Writes a whole file atomically (a temporary file beside it, written and
// synced to disk, then renamed over it) on a thread of its own, so that a
// large file never holds up the event loop. A write that fails at any step
// leaves the file as it was. A symbolic link stays one: the file it points
// to is written. Only the newest contents matter: contents queued while a
// write runs replace any queued before them.
class AtomicFileWriter : public QObject
{
    Q_OBJECT

public:
    // Which version of a file is on disk: a file replaced or edited is
    // another.
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedNs = 0;

        friend bool operator==(const Stamp&, const Stamp&) = default;
        // The file at path, links followed; none when there is none.
        static std::optional<Stamp> of(const QString& path);
        static Stamp of(const struct stat& info);
    };

    // Makes the contents; runs on the writer's thread. It is given what the
    // file holds now when that is no longer what was last written or known
    // (someone else changed it), else nothing.
    using Make = std::function<QByteArray(const std::optional<QByteArray>& changedOnDisk)>;

    struct Outcome
    {
        // Every write queued up to this one is done.
        quint64 ticket = 0;
        // Why the file could not be written; empty when it was.
        QString error;
    };

    explicit AtomicFileWriter(QString path, QObject* parent = nullptr);
    // Finishes what is queued first.
    ~AtomicFileWriter() override;

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The version of the file its owner has read; a file removed since
    // counts as unchanged.
    void know(std::optional<Stamp> stamp);
    // Queues a write; its ticket counts up from 1.
    quint64 write(Make make);
    // Blocks until nothing is queued or running; the outcome of the last
    // write (ticket 0 when there was none).
    Outcome wait();

Q_SIGNALS:
    // On this object's thread, after each write that ran.
    void written(quint64 ticket, const QString& error);

private:
    struct Job
    {
        quint64 ticket = 0;
        Make make;
    };

    void run();
    QString perform(const Make& make);
    std::optional<QByteArray> changedOnDisk(const QString& target);
    static QString followLinks(const QString& path);
    static QString replace(const QString& target, const QByteArray& contents, Stamp& written);

    const QString path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> queued_;
    bool busy_ = false;
    bool stopping_ = false;
    quint64 nextTicket_ = 1;
    Outcome last_;
    // The version last written or known; the writer's thread's once it runs.
    std::optional<Stamp> known_;
    std::thread thread_;
};

} // namespace vantora
