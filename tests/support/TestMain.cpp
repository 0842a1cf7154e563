#include "platform/Defaults.h"
#include "support/FreshDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;
vantora::Defaults* sharedDefaults = nullptr;

// The offscreen platform cannot raise windows or show opacity and says so at
// every step of a fade; the tests read the state Qt keeps instead.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    defaultHandler(type, context, message);
}

} // namespace

vantora::Defaults& vantora::test::defaults()
{
    return *sharedDefaults;
}

// Every test run gets its own settings folder, so the real defaults store is
// exercised without touching the user's, and Qt runs without a display.
int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The texts the tests read are the English ones, whatever the machine's
    // language; no catalogue is installed here.
    qunsetenv("LANGUAGE");
    qputenv("LC_ALL", "C.UTF-8");

    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    vantora::Defaults defaults(vantora::Defaults::standardFilePath());
    sharedDefaults = &defaults;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
