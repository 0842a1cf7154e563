#include "base/Log.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>
#include <syslog.h>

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

void write(const QString& message)
{
    writeLine(QStringLiteral("Vantora: ") + message);
}

void writeLine(const QString& line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("vantora", LOG_PID, LOG_USER); });

    const QByteArray bytes = oneLine(line);
    std::fwrite((bytes + '\n').constData(), 1, size_t(bytes.size()) + 1, stderr);
    std::fflush(stderr);
    syslog(LOG_NOTICE, "%s", bytes.constData());
}

} // namespace vantora::Log
