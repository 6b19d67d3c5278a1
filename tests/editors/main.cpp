#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QQuickStyle>

#include <gtest/gtest.h>

#include "test_font.hpp"

// The views' QML module, linked in.
Q_IMPORT_QML_PLUGIN(Vostrel_AppPlugin)

// The views run on the offscreen platform with one pinned style, in the font VOSTREL_TEST_FONT
// names if any; the recorder's beep needs a QApplication.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const vostrel::testing::TestFont font;
    QApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    if (!font.inPlace()) return 1;
    return RUN_ALL_TESTS();
}
