/*
 * Turns a line into UTF-8 once and hands the same bytes to both outputs.
 */
#include "platform/Log.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace vantora::Log {

void write(const QString& message)
{
    writeLine(QStringLiteral("Vantora: ") + message);
}

void writeLine(const QString& line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("vantora", LOG_PID, LOG_USER); });

    const QByteArray bytes = line.toUtf8();
    // Passed as an argument, so a percent sign in the text stays literal.
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    syslog(LOG_NOTICE, "%s", bytes.constData());
}

} // namespace vantora::Log
