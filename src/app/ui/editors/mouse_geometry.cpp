/*
 * Builds the mouse's outlines in one fixed coordinate box, with the shell as the clip for the two
 * main keys. The other keys, sockets and wheel parts are capsules at fixed centres, so moving one
 * means moving its matching parts too.
 */
#include "app/ui/editors/mouse_geometry.hpp"

#include <QPainterPathStroker>

#include <algorithm>

namespace vostrel {

QPainterPath MouseGeometry::shellPath() {
    QPainterPath path({114, 5});
    path.cubicTo({180, 5}, {206, 40}, {211, 110});
    path.cubicTo({218, 245}, {235, 341}, {114, 341});
    path.cubicTo({-7, 341}, {10, 245}, {17, 110});
    path.cubicTo({22, 40}, {48, 5}, {114, 5});
    path.closeSubpath();
    return path;
}

QPainterPath MouseGeometry::rounded(QPointF centre, QSizeF size, double radius) {
    QPainterPath path;
    QRectF rect(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                size.height());
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath MouseGeometry::capsule(QPointF centre, QSizeF size) {
    // Half the shorter side makes the ends full semicircles: 18 × 55 gives a radius of 9.
    return rounded(centre, size, std::min(size.width(), size.height()) / 2);
}

namespace {

QPointF mainKeyCentre(int index) {
    // With a width of 111 the keys span 1.5 to 112.5 and 115.5 to 226.5, leaving a gap of 3 around
    // the shell's middle at 114.
    return index == 0 ? QPointF(57, 69) : QPointF(171, 69);
}

}  // namespace

QPainterPath MouseGeometry::mainKey(int index) {
    return rounded(mainKeyCentre(index), {111, 161}, 14).intersected(shellPath()).simplified();
}

QPainterPath MouseGeometry::mainKeyStroke(int index, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    const QPainterPath band = stroker.createStroke(rounded(mainKeyCentre(index), {111, 161}, 14));
    // Clipping has to follow stroking; the other way round, the shell's edge would become part of
    // the key's outline and be stroked too.
    return band.simplified().intersected(shellPath()).simplified();
}

QPainterPath MouseGeometry::sideSocket(int index) {
    return capsule({14, 130.0 + 58.0 * index}, {18, 55});
}

QPainterPath MouseGeometry::sideKey(int index) {
    // Shares the socket's centre but is 1 shorter, so half a unit of socket shows at each end.
    return capsule({14, 130.0 + 58.0 * index}, {18, 54});
}

QPainterPath MouseGeometry::wheelWell() {
    return capsule({114, 85}, {29, 80});
}
QPainterPath MouseGeometry::wheel() {
    return capsule({114, 85}, {19, 60});
}
QPainterPath MouseGeometry::middleKey() {
    return capsule({114, 85}, {26, 73});
}

}  // namespace vostrel
