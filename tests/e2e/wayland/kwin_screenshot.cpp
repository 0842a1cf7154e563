// Takes a screenshot through KWin's ScreenShot2 interface and writes it as
// binary PPM:
//   vantora-kwin-screenshot OUT.ppm                 the whole workspace
//   vantora-kwin-screenshot OUT.ppm X Y W H         an area, in logical points
//   vantora-kwin-screenshot OUT.ppm --screen NAME   one output, in its device pixels
// KWin sends the pixels through a pipe while the call is answered, so the
// pipe is drained on a thread of its own.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <fcntl.h>
#include <thread>

#include <unistd.h>

namespace {

QByteArray drain(int fd)
{
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        data.append(chunk, got);
    }
    ::close(fd);
    return data;
}

int fail(const QString& why)
{
    std::fprintf(stderr, "vantora-kwin-screenshot: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 && args.size() != 3 && args.size() != 5)
        return fail(QStringLiteral("usage: OUT.ppm [X Y W H | --screen NAME]"));

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("no pipe"));
    QByteArray pixels;
    std::thread reader([&] { pixels = drain(fds[0]); });

    QVariantMap options{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}};
    QDBusMessage call;
    const auto method = [](const char* name) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                              QStringLiteral("org.kde.KWin.ScreenShot2"), QString::fromLatin1(name));
    };
    if (args.size() == 1) {
        call = method("CaptureWorkspace");
        call << options;
    } else if (args.size() == 3) {
        call = method("CaptureScreen");
        call << args[2] << options;
    } else {
        call = method("CaptureArea");
        call << args[1].toInt() << args[2].toInt() << args[3].toUInt() << args[4].toUInt() << options;
    }
    call << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 60000);
    // The message holds a copy of the pipe's end: the reader sees its end
    // only once that goes too.
    call = QDBusMessage();
    reader.join();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(reply.errorMessage());

    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || qsizetype(stride) * height > pixels.size())
        return fail(QStringLiteral("KWin sent %1 bytes for %2x%3").arg(pixels.size()).arg(width).arg(height));
    const QImage image = QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format)
                             .convertToFormat(QImage::Format_RGB888);

    QFile out(args[0]);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    out.write(QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1());
    for (int y = 0; y < height; ++y)
        out.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64(width) * 3);
    return out.error() == QFile::NoError ? 0 : fail(out.errorString());
}
