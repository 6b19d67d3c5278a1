// The GIO tests run with a private set of desktop entries, so GIO finds the fixtures first.

#include <gtest/gtest.h>

#include "desktop_entries.hpp"

int main(int argc, char** argv) {
    vostrel::testing::prepareDesktopEntries();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vostrel::testing::removeDesktopEntries();
    return result;
}
