#include "app/AppDelegate.h"
#include "platform/DisplayCheck.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

using namespace vantora;

int main(int argc, char* argv[])
{
    // X11 first: on a Wayland session the program runs on XWayland, where it
    // can follow the pointer and grab keys at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    if (const auto problem = DisplayCheck::problem()) {
        Log::write(*problem);
        return EXIT_FAILURE;
    }

    const SingleInstance instance(qEnvironmentVariable("DISPLAY"));
    if (!instance.isFirst()) {
        Log::write(QStringLiteral("already running on this display; not starting a second copy."));
        return EXIT_SUCCESS;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora"));
    QApplication::setOrganizationName(QStringLiteral("Halcott"));
    QApplication::setDesktopFileName(QStringLiteral("vantora"));
    QApplication::setQuitOnLastWindowClosed(false);

    X11Platform platform;
    AppDelegate delegate(platform);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
