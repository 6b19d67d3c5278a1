#include <gtest/gtest.h>

#include <QCoreApplication>

// The Qt scheduler tests need an application object on the main thread.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
