// The x11 tests run with a Qt event loop available (the workspace watches the display through
// it) and with a private set of desktop entries, so GIO finds the fixtures first.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "desktop_entries.hpp"

int main(int argc, char** argv) {
    vostrel::testing::prepareDesktopEntries();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vostrel::testing::removeDesktopEntries();
    return result;
}
