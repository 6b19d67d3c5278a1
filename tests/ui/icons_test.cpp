/*
 * Draws the tray mouse, the application icon and the sidebar symbols into images in memory and
 * samples their pixels. The tray shape is checked both through its paint function, enlarged for
 * geometry, and through the finished icon, for colour, the paused look and the halo. Most checks
 * compare alpha against bounds with room between them, so that softened edges do not decide a
 * result.
 */
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/ui/icons.hpp"

namespace vostrel {
namespace {

// Scaling the painter lets paintTrayMouse() draw in its 19-unit grid whatever the image size; a
// scale of 4 gives 76 by 76 pixels.
QImage trayImage(const QColor& colour, int scale = 1) {
    QImage image(19 * scale, 19 * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the alpha checks would read leftovers.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    paintTrayMouse(painter, colour);
    return image;
}

// Grid points (origin bottom left, y up) and whether the shape covers them.
struct Point {
    const char* what;
    double x, y;
    bool painted;
};

TEST(TrayIcon, ShapeOnTheNineteenPointGrid) {
    // Drawn at 4x so each grid point sits well inside or outside a shape.
    const QImage image = trayImage(Qt::black, 4);
    const Point points[] = {
        {"wheel", 10, 13, true},
        {"lower thumb button", 1.75, 7.5, true},
        {"upper thumb button", 1.75, 11.5, true},
        {"between the thumb buttons", 1.75, 9.5, false},
        {"body's left edge", 4, 9.5, true},
        {"body's right edge", 16, 9.5, true},
        {"body's bottom edge", 10, 1.5, true},
        {"body's top edge", 10, 17.5, true},
        {"inside the body", 10, 6, false},
        {"outside, right", 18, 9.5, false},
        {"outside, below", 10, 0.3, false},
        {"rounded corner", 4.3, 2, false},
    };
    for (const Point& p : points) {
        // Image rows run downwards while the grid's y runs upwards, hence 19 - y. The wheel at
        // (10, 13) is read at pixel (40, 24), the upper thumb button at (1.75, 11.5) at pixel (7,
        // 30).
        const int alpha = qAlpha(image.pixel(int(p.x * 4), int((19 - p.y) * 4)));
        // An alpha from 40 to 128 fails whichever way the point is marked, so a point on a soft
        // edge cannot pass by chance.
        if (p.painted)
            EXPECT_GT(alpha, 128) << p.what;
        else
            EXPECT_LT(alpha, 40) << p.what;
    }
}

TEST(TrayIcon, RecolouredForTheTheme) {
    for (const QColor colour : {QColor(Qt::black), QColor(Qt::white), QColor(0x33, 0x66, 0x99)}) {
        const QIcon icon = trayIcon(colour);
        const QImage image = icon.pixmap(19, 19).toImage();
        // The coordinates below hold for this size alone, so the test stops here if the icon comes
        // back with another.
        ASSERT_EQ(image.size(), QSize(19, 19));
        const QColor wheel = image.pixelColor(10, 19 - 13);
        // rgb() leaves transparency out, so this compares the hue of the wheel and not how opaque
        // it is.
        EXPECT_EQ(wheel.rgb(), colour.rgb());
    }
}

// Paused, the mouse is struck through: the stroke crosses where the body has no line.
TEST(TrayIcon, PausedIsStruckThrough) {
    const QImage running = trayIcon(Qt::black).pixmap(19, 19).toImage();
    const QImage paused = trayIcon(Qt::black, true).pixmap(19, 19).toImage();
    // These are image coordinates: row 7 is height 12 on the grid, so the point lies inside the
    // body, whose edges are at x 4 and 16, and to the left of the wheel at x 10.
    EXPECT_LT(qAlpha(running.pixel(7, 7)), 40);
    EXPECT_GT(qAlpha(paused.pixel(7, 7)), 128);
    // The rest of the mouse is faint, not gone.
    const int wheel = qAlpha(paused.pixel(10, 19 - 13));
    EXPECT_GT(wheel, 60);
    EXPECT_LT(wheel, 200);
}

// For a panel of unknown colour the icon carries an outline of the other colour.
TEST(TrayIcon, AHaloOutlinesTheIcon) {
    const QImage image = trayIcon(Qt::white, false, Qt::black).pixmap(38, 38).toImage();
    bool light = false;
    bool dark = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Partly covered edge pixels are skipped, so only nearly opaque ones count as light or
            // dark.
            if (c.alpha() < 200) continue;
            light = light || c.lightness() > 200;
            dark = dark || c.lightness() < 50;
        }
    // Both must be found: the white mouse gives a lightness near 255, the black outline one near
    // 0.
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
}

TEST(ApplicationIcon, SquareOfTheAskedSize) {
    for (const int size : {16, 48, 128, 256}) {
        const QImage image = applicationIcon(size);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // A point on the vertical middle line, a quarter of the way down, must be fully opaque:
        // (24, 12) for size 48. The corner above must be fully clear.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 4)), 255);
    }
}

// What a window's frame and the task switcher take: the application icon at each size offered.
TEST(ApplicationIcon, TheWindowIconOffersTheThemeSizesDrawnAsTheIcon) {
    const QIcon icon = applicationWindowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes,
              (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    for (const QSize& size : sizes) {
        // QImage treats images of different formats as unequal, so the pixmap's image is converted
        // before the comparison.
        const QImage image =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image, applicationIcon(size.width())) << size.width();
    }
}

TEST(Symbols, EverySidebarSymbolPaintsSomethingAndUnknownNothing) {
    for (const char* name : {"computermouse", "rectangle.and.hand.point.up.left", "hand.draw",
                             "square.stack.3d.up", "gearshape", "info.circle", "nonexistent"}) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSymbol(painter, QString::fromUtf8(name), Qt::black, QRectF(0, 0, 32, 32));
        // Ends the painting before the pixels are read.
        painter.end();
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) painted += qAlpha(image.pixel(x, y)) > 100;
        // An unknown name must leave the image without visible marks, not fall back to some other
        // symbol.
        if (QLatin1String(name) == QLatin1String("nonexistent"))
            EXPECT_EQ(painted, 0);
        else
            EXPECT_GT(painted, 30) << name;
    }
}

}  // namespace
}  // namespace vostrel
