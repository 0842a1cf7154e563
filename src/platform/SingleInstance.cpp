/*
 * Holds a non-blocking lock through one descriptor, from constructor to destructor.
 */
#include "platform/SingleInstance.h"

#include "base/Log.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantora {

SingleInstance::SingleInstance(const QString& settingsFolder)
    : folder_(settingsFolder)
{
    QDir().mkpath(folder_);
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock past this copy's end.
    fd_ = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        Log::write(QStringLiteral("cannot lock %1 against a second copy: %2")
                       .arg(folder_, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Only EWOULDBLOCK means another holder; other failures leave first_ true.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        first_ = false;
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vantora
