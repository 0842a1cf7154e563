/*
 * Replaces one file from a background thread, with at most one job waiting behind the one that
 * runs. write() fills queued_ and wakes run(), which takes the job out, releases mutex_ and lets
 * perform() resolve links, make the folder, ask the job for its contents and hand them to
 * replace(). The outcome returns through last_, which wait() reads, and through written(). known_
 * holds the stamp that tells an edit from elsewhere from the writer's own.
 */
#include "platform/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {

// thread_ enters run() at once, so it has to stay the last member declared: members are built in
// that order, and run() uses the others.
AtomicFileWriter::AtomicFileWriter(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , thread_([this] { run(); })
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    {
        // Set under the lock, or run() could test its condition, miss the notification and sleep
        // on while join() waits for it.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::optional<AtomicFileWriter::Stamp> AtomicFileWriter::Stamp::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return of(info);
}

AtomicFileWriter::Stamp AtomicFileWriter::Stamp::of(const struct stat& info)
{
    return Stamp{info.st_dev, info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void AtomicFileWriter::know(std::optional<Stamp> stamp)
{
    const std::lock_guard lock(mutex_);
    known_ = stamp;
}

quint64 AtomicFileWriter::write(Make make)
{
    quint64 ticket = 0;
    {
        const std::lock_guard lock(mutex_);
        ticket = nextTicket_++;
        // Overwrites a job still waiting: with 4 running and 5 queued, a new 6 drops 5, whose Make
        // never runs and whose ticket is never signalled.
        queued_ = Job{ticket, std::move(make)};
    }
    wake_.notify_one();
    return ticket;
}

AtomicFileWriter::Outcome AtomicFileWriter::wait()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !queued_ && !busy_; });
    return last_;
}

void AtomicFileWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // What is queued is written before the writer stops.
        wake_.wait(lock, [this] { return queued_ || stopping_; });
        if (!queued_)
            return;
        const Job job = std::move(*queued_);
        // Moving out of an optional leaves it engaged; without the reset the loop would take the
        // emptied job again.
        queued_.reset();
        busy_ = true;
        // perform() locks mutex_ itself, and callers can queue the next job meanwhile.
        lock.unlock();
        const QString error = perform(job.make);
        lock.lock();
        busy_ = false;
        last_ = {job.ticket, error};
        idle_.notify_all();
        // While stopping, whoever waits has the outcome from wait().
        if (!stopping_) {
            QMetaObject::invokeMethod(
                this, [this, ticket = job.ticket, error] { Q_EMIT written(ticket, error); }, Qt::QueuedConnection);
        }
    }
}

QString AtomicFileWriter::perform(const Make& make)
{
    const QString target = followLinks(path_);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("AtomicFileWriter", "the folder %1 cannot be made").arg(folder);
    const QByteArray contents = make(changedOnDisk(target));
    Stamp written;
    const QString error = replace(target, contents, written);
    // After a failure the old stamp stays, so an edit found on disk is offered again to the next
    // Make.
    if (error.isEmpty()) {
        const std::lock_guard lock(mutex_);
        known_ = written;
    }
    return error;
}

std::optional<QByteArray> AtomicFileWriter::changedOnDisk(const QString& target)
{
    std::optional<Stamp> known;
    {
        const std::lock_guard lock(mutex_);
        known = known_;
    }
    const std::optional<Stamp> now = Stamp::of(target);
    // A file removed meanwhile is no edit to take over: what is in memory
    // goes back.
    if (!now || now == known)
        return std::nullopt;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString AtomicFileWriter::followLinks(const QString& path)
{
    // A symlink stays one: what it points to is written, made when it is
    // not there yet (a dangling link). A loop ends at the link itself.
    constexpr int maxLinks = 40;
    QByteArray at = QFile::encodeName(path);
    for (int i = 0; i < maxLinks; ++i) {
        char target[4096];
        const ssize_t length = ::readlink(at.constData(), target, sizeof target);
        // readlink() fails on whatever is not a link or not there, which ends the walk. A full
        // buffer may hold a cut-off target, so it ends there too.
        if (length < 0 || std::size_t(length) >= sizeof target)
            return QFile::decodeName(at);
        const QByteArray next(target, length);
        // A relative target counts from the link's folder.
        at = next.startsWith('/') ? next
                                  : QFile::encodeName(QFileInfo(QFile::decodeName(at)).absolutePath()) + '/' + next;
    }
    return path;
}

namespace {

QString failed(const char* step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const QByteArray& contents)
{
    const char* at = contents.constData();
    qsizetype left = contents.size();
    // write() may take only a part: of 10 bytes, 4 done leaves 6 to go. Empty contents succeed
    // without a call.
    while (left > 0) {
        const ssize_t done = ::write(fd, at, std::size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        at += done;
        left -= done;
    }
    return true;
}

} // namespace

QString AtomicFileWriter::replace(const QString& target, const QByteArray& contents, Stamp& written)
{
    // Every step is checked: a file is replaced only by one that holds all
    // of the new contents on disk, and a step that fails leaves the old file
    // as it was and no temporary one behind.
    QByteArray temporary = QFile::encodeName(target) + ".XXXXXX";
    // Fills in the X's in place, so temporary holds the real name from here on. Being beside the
    // target keeps rename() within one folder.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed("cannot create a file beside it", errno);
    struct stat existing {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &existing) == 0;
    const auto abandon = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(step, error);
    };
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return abandon("cannot keep its permissions");
    if (!writeAll(fd, contents))
        return abandon("cannot write");
    if (::fsync(fd) != 0)
        return abandon("cannot write to disk");
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return abandon("cannot write");
    // rename() keeps inode, size and modification time, so this stamp also fits the file under its
    // final name.
    written = Stamp::of(info);
    if (::close(fd) != 0) {
        // Not abandon(), which would close fd a second time.
        const int error = errno;
        ::unlink(temporary.constData());
        return failed("cannot write", error);
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed("cannot replace it", error);
    }
    return {};
}

} // namespace vantora
