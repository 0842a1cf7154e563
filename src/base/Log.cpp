#include "base/Log.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace vantora::Log {

namespace {

// A line break would split the line and a NUL would end it early, in the
// terminal and in syslog alike; a control character shows as \xHH instead.
QByteArray oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line.toUtf8();
}

} // namespace

bool isJournalStream(const char* journalStream, int fd)
{
    if (!journalStream)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    if (std::sscanf(journalStream, "%llu:%llu%c", &device, &inode, &rest) != 2)
        return false;
    struct stat stream = {};
    return fstat(fd, &stream) == 0 && stream.st_dev == device && stream.st_ino == inode;
}

void write(const QString& message)
{
    writeLine(QStringLiteral("Vantora: ") + message);
}

void writeLine(const QString& line)
{
    // Decided once: standard error does not change its destination.
    static const bool toSyslog = !isJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
    static std::once_flag opened;
    if (toSyslog)
        std::call_once(opened, [] { openlog("vantora", LOG_PID, LOG_USER); });

    const QByteArray bytes = oneLine(line);
    std::fwrite((bytes + '\n').constData(), 1, size_t(bytes.size()) + 1, stderr);
    std::fflush(stderr);
    if (toSyslog)
        syslog(LOG_NOTICE, "%s", bytes.constData());
}

} // namespace vantora::Log
