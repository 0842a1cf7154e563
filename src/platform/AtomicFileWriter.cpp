#include "platform/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vantora {

AtomicFileWriter::AtomicFileWriter(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , thread_([this] { run(); })
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

quint64 AtomicFileWriter::write(Make make)
{
    quint64 ticket = 0;
    {
        const std::lock_guard lock(mutex_);
        ticket = nextTicket_++;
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
        queued_.reset();
        busy_ = true;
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

QString AtomicFileWriter::perform(const Make& make) const
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("AtomicFileWriter", "the folder %1 cannot be made").arg(folder);
    const QByteArray contents = make();
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace vantora
