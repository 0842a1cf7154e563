#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantora {

namespace {

QString runtimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::tempPath() + QStringLiteral("/vantora-") + QString::number(getuid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

// One name per display whatever spelling reaches it: ":0", ":0.0" and
// "unix:0" are the same display, and the screen number does not matter.
QString lockName(const QString& display)
{
    QString name = display;
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    if (xcb_parse_display(display.toLocal8Bit().constData(), &host, &number, &screen) != 0) {
        QString hostName = QString::fromLocal8Bit(host);
        std::free(host);
        if (hostName.isEmpty() || hostName == QStringLiteral("unix"))
            hostName = QStringLiteral("local");
        name = hostName + QLatin1Char('-') + QString::number(number);
    }
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return name;
}

} // namespace

SingleInstance::SingleInstance(const QString& display)
    : path_(runtimeFolder() + QStringLiteral("/vantora-") + lockName(display) + QStringLiteral(".lock"))
{
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // Without a lock file the program still runs; it just cannot tell
        // whether another copy does.
        Log::write(QStringLiteral("cannot open %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        first_ = false;
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vantora
