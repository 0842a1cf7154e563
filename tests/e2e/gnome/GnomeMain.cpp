#include "GnomeTest.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// What CTest counts as skipped (SKIP_RETURN_CODE in CMakeLists.txt).
constexpr int skipped = 77;

} // namespace

// Qt's bus connections need an application object. A run whose tests could
// not start GNOME Shell here ends as skipped rather than as passed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && vantora::e2e::gnomeSessionSkipped()) {
        std::cout << "Skipped: GNOME Shell could not start here (the reason is above)\n";
        return skipped;
    }
    return result;
}
