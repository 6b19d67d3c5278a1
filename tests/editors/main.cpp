#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QQuickStyle>

#include <gtest/gtest.h>

// The views' QML module, linked in.
Q_IMPORT_QML_PLUGIN(Vostrel_AppPlugin)

// The views run on the offscreen platform with one pinned style; the recorder's beep needs a
// QApplication.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
