/*
 * Draws the tray icon, the application icon and the interface symbols with QPainter instead of
 * loading image files. paintMouse serves both icons and works on a grid of 19 units, while the
 * symbol functions work on one of 16 units that paintSymbol scales and centres in the given box.
 * paintSymbol also saves and restores the painter, so the symbol functions may change pen and
 * brush freely. trayIcon prepares two fixed pixmaps, whereas applicationWindowIcon draws each size
 * when it is first asked for.
 */
#include "app/ui/icons.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <map>

namespace vostrel {
namespace {

constexpr double trayGrid = 19.0;

// The grid has its origin at the bottom left with y up; Qt's has y down.
QRectF fromBottom(double x, double y, double width, double height) {
    // The wheel, at 11 from the bottom and 4 high, gets its top at 19 - 11 - 4 = 4.
    return {x, trayGrid - y - height, width, height};
}

QPixmap trayPixmap(const QColor& color, int scale, bool paused, const QColor& halo) {
    QPixmap pixmap(19 * scale, 19 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // An invalid colour means no outline.
    if (halo.isValid()) {
        // A thin outline of the other colour, so the icon shows on any panel.
        for (const QPointF shift :
             {QPointF(-0.75, 0), QPointF(0.75, 0), QPointF(0, -0.75), QPointF(0, 0.75)}) {
            // Saving and restoring around each pass keeps the four shifts from adding up.
            painter.save();
            painter.translate(shift);
            paintTrayMouse(painter, halo, paused);
            painter.restore();
        }
    }
    // Drawn last, so the icon's own colour covers the halo and leaves only its rim visible.
    paintTrayMouse(painter, color, paused);
    return pixmap;
}

QPen line(const QColor& color, double width = 1.3) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void mouseSymbol(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 1.5, 8, 13), 4, 4);
    p.drawLine(QPointF(8, 2), QPointF(8, 6));
    p.drawLine(QPointF(4.5, 6.5), QPointF(11.5, 6.5));
}

void mappingsSymbol(QPainter& p, const QColor& c) {
    // A pointing finger reaching up and left into a rectangle; the rectangle's line stops
    // short of the finger.
    QPainterPath hand;
    hand.moveTo(8, 7);
    hand.lineTo(8, 12.5);
    hand.cubicTo(8, 14.5, 9.5, 15, 11, 15);
    hand.lineTo(12.5, 15);
    hand.cubicTo(14, 15, 14.8, 14, 14.8, 12.5);
    hand.lineTo(14.8, 10.5);
    hand.cubicTo(14.8, 9.8, 14, 9.5, 13, 9.5);
    hand.lineTo(10, 9.5);
    hand.lineTo(10, 7);
    hand.cubicTo(10, 5.8, 8, 5.8, 8, 7);
    hand.closeSubpath();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1.5, 2, 11, 8), 1.8, 1.8);
    // The frame's line is turned into an area, because a piece can be subtracted from an area but
    // not from a pen stroke.
    QPainterPathStroker stroker(line(c));
    QPainterPathStroker gap;
    // The stroke reaches 1.6 units out from the finger's outline; the finger's own line takes 0.65
    // of that, which leaves 0.95 clear.
    gap.setWidth(3.2);
    // Uniting with the hand itself also clears the frame inside the finger, not just along its
    // edge.
    const QPainterPath clear = gap.createStroke(hand).united(hand);
    // No pen here, since the filled area already has the width of the line and a pen would thicken
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(stroker.createStroke(frame).subtracted(clear));
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hand);
}

void drawSymbol(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(1.5, 12);
    path.cubicTo(4, 4, 6, 4, 7, 9);
    path.cubicTo(8, 14, 10.5, 13, 12, 6);
    path.cubicTo(12.6, 3.5, 14, 3.5, 14.5, 5);
    p.drawPath(path);
}

void stackSymbol(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    auto layer = [&](double y) {
        QPainterPath path;
        path.moveTo(8, y);
        path.lineTo(14.5, y + 3);
        path.lineTo(8, y + 6);
        path.lineTo(1.5, y + 3);
        path.closeSubpath();
        return path;
    };
    p.drawPath(layer(1.5));
    // The two lower layers are open paths showing only their front edges, so they seem to lie
    // beneath the top one; their tips are 3 units apart, at 12 and 15.
    QPainterPath lower;
    lower.moveTo(3.2, 8.2);
    lower.lineTo(1.5, 9);
    lower.lineTo(8, 12);
    lower.lineTo(14.5, 9);
    lower.lineTo(12.8, 8.2);
    p.drawPath(lower);
    QPainterPath lowest;
    lowest.moveTo(3.2, 11.2);
    lowest.lineTo(1.5, 12);
    lowest.lineTo(8, 15);
    lowest.lineTo(14.5, 12);
    lowest.lineTo(12.8, 11.2);
    p.drawPath(lowest);
}

void gearSymbol(QPainter& p, const QColor& c) {
    p.setPen(line(c, 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath gear;
    const QPointF centre(8, 8);
    constexpr int teeth = 8;
    // Each tooth takes four points, 11.25 degrees apart: two on the outer radius, then two on the
    // inner one, 32 points in all.
    for (int i = 0; i < teeth * 4; ++i) {
        // The division is done in double; with integers it would give 0 for each point.
        const double angle = (i / double(teeth * 4)) * 2 * M_PI;
        const double radius = (i % 4 < 2) ? 7.0 : 5.4;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(centre, 2.2, 2.2);
}

void infoSymbol(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawLine(QPointF(8, 7.3), QPointF(8, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 4.9), 0.95, 0.95);
}

// The mouse of the tray item: body outline, wheel and the two thumb buttons.
void paintMouse(QPainter& painter, const QColor& color, const QBrush& bodyFill,
                double thumbRadius) {
    // The caller gets its own pen and brush back, whatever is set in here.
    painter.save();
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(bodyFill);
    // The outline is stroked on the rectangle's edge, as a path stroke is.
    painter.drawRoundedRect(fromBottom(4, 1.5, 12, 16), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(fromBottom(9, 11, 2, 4), 1, 1);
    // Qt limits a corner radius to half the side, so 1.0 on these 1.5 wide buttons becomes 0.75
    // across but stays 1.0 down, while 0.75 rounds them evenly.
    painter.drawRoundedRect(fromBottom(1, 6, 1.5, 3), thumbRadius, thumbRadius);
    painter.drawRoundedRect(fromBottom(1, 10, 1.5, 3), thumbRadius, thumbRadius);
    painter.restore();
}

}  // namespace

void paintTrayMouse(QPainter& painter, const QColor& color) {
    paintMouse(painter, color, Qt::NoBrush, 1.0);
}

void paintTrayMouse(QPainter& painter, const QColor& color, bool paused) {
    if (!paused) {
        paintTrayMouse(painter, color);
        return;
    }
    // Paused: the mouse faint and struck through.
    painter.save();
    painter.setOpacity(0.5);
    paintTrayMouse(painter, color);
    // Back to full opacity, so that only the mouse is faint and the line through it stays clear.
    painter.setOpacity(1.0);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 2.5), QPointF(16.5, 16.5));
    painter.restore();
}

QIcon trayIcon(const QColor& color, bool paused, const QColor& halo) {
    QIcon icon;
    // Pixmaps of 19 and 38 pixels let QIcon choose a fitting one for normal and for dense
    // displays.
    icon.addPixmap(trayPixmap(color, 1, paused, halo));
    icon.addPixmap(trayPixmap(color, 2, paused, halo));
    return icon;
}

QImage applicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the coordinates are those of a 128 unit square, whatever the size asked for.
    p.scale(size / 128.0, size / 128.0);

    // The gradient runs from the top edge of the rounded square at 8 to its bottom edge at 120.
    QLinearGradient fill(0, 8, 0, 120);
    fill.setColorAt(0, QColor(0x4f, 0x9c, 0xff));
    fill.setColorAt(1, QColor(0x1b, 0x5f, 0xd6));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);

    // The tray mouse, scaled up and centred, in white.
    p.translate(64 - 9.5 * 4.4, 64 - 9.5 * 4.4);
    // The scale follows the translation, so the offset itself is not enlarged: the grid's middle
    // lands on 22.2 + 9.5 * 4.4 = 64.
    p.scale(4.4, 4.4);
    paintMouse(p, Qt::white, QColor(255, 255, 255, 40), 0.75);
    return image;
}

namespace {

// Draws the application icon at the size asked for and keeps one pixmap for each side length.
class ApplicationIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The shorter side decides, so 48 by 32 gives 32; the minimum of 1 avoids an empty image,
        // which cannot be painted on.
        const int side = std::max(1, std::min(size.width(), size.height()));
        // The lookup inserts a null pixmap for a new size, and the reference lets the next line
        // fill that entry in place.
        auto& drawn = drawn_[side];
        if (drawn.isNull()) drawn = QPixmap::fromImage(applicationIcon(side));
        return drawn;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // These are sizes to offer; pixmap draws others as well.
        return {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }

    // The copy takes the drawn pixmaps along, which is cheap because QPixmap shares its data.
    QIconEngine* clone() const override { return new ApplicationIconEngine(*this); }
    QString key() const override { return QStringLiteral("vostrel-application"); }

private:
    std::map<int, QPixmap> drawn_;
};

}  // namespace

QIcon applicationWindowIcon() {
    // QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new ApplicationIconEngine);
}

void paintSymbol(QPainter& painter, const QString& name, const QColor& color, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so symbols are not distorted: a box of 32 by 20 gives 1.25,
    // a symbol 20 wide with 6 free on either side.
    const double scale = std::min(box.width(), box.height()) / 16.0;
    painter.translate(box.center() - QPointF(8 * scale, 8 * scale));
    painter.scale(scale, scale);
    // A name that matches none of these draws nothing.
    if (name == QLatin1String("computermouse"))
        mouseSymbol(painter, color);
    else if (name == QLatin1String("rectangle.and.hand.point.up.left"))
        mappingsSymbol(painter, color);
    else if (name == QLatin1String("hand.draw"))
        drawSymbol(painter, color);
    else if (name == QLatin1String("square.stack.3d.up"))
        stackSymbol(painter, color);
    else if (name == QLatin1String("gearshape"))
        gearSymbol(painter, color);
    else if (name == QLatin1String("info.circle"))
        infoSymbol(painter, color);
    painter.restore();
}

}  // namespace vostrel
