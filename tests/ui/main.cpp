#include <QApplication>

#include <gtest/gtest.h>

#include "app/ui/ui_setup.hpp"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    vostrel::prepareApplication();
    QApplication application(argc, argv);
    vostrel::configureApplication(application);
    return RUN_ALL_TESTS();
}
