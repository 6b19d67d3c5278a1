#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vostrel {

// The drawn mouse's shapes in its fixed 228 × 350 box. The two large keys are clipped to the
// shell.
class MouseGeometry {
public:
    // The closed outline of four cubic curves.
    [[nodiscard]] static QPainterPath shellPath();
    // A rounded rectangle or capsule of the given size around the given centre.
    [[nodiscard]] static QPainterPath rounded(QPointF centre, QSizeF size, double radius);
    [[nodiscard]] static QPainterPath capsule(QPointF centre, QSizeF size);
    // The primary (0) or secondary (1) key, clipped to the shell.
    [[nodiscard]] static QPainterPath mainKey(int index);
    // That key's outline stroked at the width and then clipped to the shell, as a filled band:
    // clipping keeps the stroke only where the unclipped key runs inside the shell.
    [[nodiscard]] static QPainterPath mainKeyStroke(int index, double width);
    // Socket or key of side position i (0 upper, 1 lower).
    [[nodiscard]] static QPainterPath sideSocket(int index);
    [[nodiscard]] static QPainterPath sideKey(int index);
    // The wheel, the well it sits in, and the middle key over both.
    [[nodiscard]] static QPainterPath wheelWell();
    [[nodiscard]] static QPainterPath wheel();
    [[nodiscard]] static QPainterPath middleKey();
};

}  // namespace vostrel
