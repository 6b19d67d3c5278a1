/*
 * Draws one mouse key at its place in the diagram. A change of part recomputes the shape, position
 * and size in diagram coordinates; colours and stroke width only ask for a repaint. Painting and
 * hit testing both use the item's position to convert between its own coordinates and the
 * diagram's.
 */
#include "app/ui/editors/key_face.hpp"

#include <QPainter>

#include "app/ui/editors/mouse_geometry.hpp"

namespace vostrel {

KeyFace::KeyFace(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Needed because setPart returns early for the default part, which would otherwise never get a
    // position or size.
    place();
}

QPainterPath KeyFace::shape(Part part) {
    switch (part) {
        case Part::Primary:
            return MouseGeometry::mainKey(0);
        case Part::Secondary:
            return MouseGeometry::mainKey(1);
        case Part::Middle:
            return MouseGeometry::middleKey();
        case Part::UpperSide:
            return MouseGeometry::sideKey(0);
        case Part::LowerSide:
            return MouseGeometry::sideKey(1);
    }
    return {};
}

QRectF KeyFace::box(Part part) {
    // The widest stroke (2) reaches 1 beyond the shape; one more for antialiasing.
    return shape(part).boundingRect().adjusted(-2, -2, 2, 2).toAlignedRect();
}

void KeyFace::place() {
    shape_ = shape(part_);
    const QRectF where = box(part_);
    setPosition(where.topLeft());
    setSize(where.size());
    outline();
}

void KeyFace::outline() {
    band_ = part_ == Part::Primary || part_ == Part::Secondary
                ? MouseGeometry::mainKeyStroke(part_ == Part::Primary ? 0 : 1, strokeWidth_)
                : QPainterPath();
    update();
}

void KeyFace::setPart(Part value) {
    if (value == part_) return;
    part_ = value;
    place();
    emit partChanged();
}

void KeyFace::setFill(const QColor& value) {
    if (value == fill_) return;
    fill_ = value;
    emit fillChanged();
    update();
}

void KeyFace::setStroke(const QColor& value) {
    if (value == stroke_) return;
    stroke_ = value;
    emit strokeChanged();
    update();
}

void KeyFace::setStrokeWidth(qreal value) {
    if (qFuzzyCompare(value, strokeWidth_)) return;
    strokeWidth_ = value;
    outline();
    emit strokeWidthChanged();
}

bool KeyFace::contains(const QPointF& point) const {
    // The point is local to the item, while the shape is in the diagram's box: with the middle key
    // at (99, 46), local (15, 39) tests (114, 85).
    return shape_.contains(point + position());
}

void KeyFace::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    // Undoes the item's offset so that the paths can be used in diagram coordinates.
    painter->translate(-position());
    painter->fillPath(shape_, fill_);
    if (part_ == Part::Primary || part_ == Part::Secondary) {
        // Stroking the clipped shape would also draw a line along the shell's edge, so the
        // ready-made band is filled instead.
        painter->fillPath(
            MouseGeometry::mainKeyStroke(part_ == Part::Primary ? 0 : 1, strokeWidth_), stroke_);
        return;
    }
    QPen pen(stroke_, strokeWidth_);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->strokePath(shape_, pen);
}

}  // namespace vostrel
