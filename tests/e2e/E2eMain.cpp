#include "harness/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// What CTest counts as skipped (SKIP_RETURN_CODE in CMakeLists.txt).
constexpr int skipped = 77;

} // namespace

// Every test here needs an X server of its own; where none can start, the
// run says why and counts as skipped instead of failing on a missing program.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) {
        if (const auto why = vantora::e2e::VirtualDisplay::whyNoServer()) {
            std::cout << "Skipped: " << *why << "\n";
            return skipped;
        }
    }
    return RUN_ALL_TESTS();
}
