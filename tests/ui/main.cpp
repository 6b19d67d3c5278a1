#include <QApplication>

#include <gtest/gtest.h>

#include "app/ui/ui_setup.hpp"
#include "test_font.hpp"

// Read by LeakSanitizer when the tests are built with it. Qt 6.4's software scene graph keeps
// the textures and raster paint engines of painted items in blocks it never frees when a
// window is deleted; those stacks end inside Qt.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QImageData::create\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QRasterPaintEngine\n"
           "leak:QBezier::addToPolygon\n"
           "leak:QPaintEngineEx::stroke\n"
           "leak:QPixmap::fromImage\n"
           "leak:QBrush::init\n"
           "leak:QPen::QPen\n"
           "leak:libQt6Gui.so.6\n"
           "leak:libQt6Quick.so.6\n";
}

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const vostrel::testing::TestFont font;
    vostrel::prepareApplication();
    QApplication application(argc, argv);
    vostrel::configureApplication(application);
    if (!font.inPlace()) return 1;
    return RUN_ALL_TESTS();
}
