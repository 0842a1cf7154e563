#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The parts under test run on Qt's event loop and keep files in the runtime
// folder: a private one, never the user's.
int main(int argc, char** argv)
{
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
