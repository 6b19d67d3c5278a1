#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace vostrel {

// The drawn mouse's shapes in its fixed 228 × 350 box, as SVG path data for Qt Quick Shapes.
// The two large keys are clipped to the shell here because Qt Quick only clips to rectangles.
class MouseGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString shell READ shell CONSTANT)
    Q_PROPERTY(QString primaryKey READ primaryKey CONSTANT)
    Q_PROPERTY(QString secondaryKey READ secondaryKey CONSTANT)
    Q_PROPERTY(QString wheelWell READ wheelWell CONSTANT)
    Q_PROPERTY(QString wheel READ wheel CONSTANT)
    Q_PROPERTY(QString middleKey READ middleKey CONSTANT)

public:
    using QObject::QObject;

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

    [[nodiscard]] static QString svg(const QPainterPath& path);

    [[nodiscard]] QString shell() const { return svg(shellPath()); }
    [[nodiscard]] QString primaryKey() const { return svg(mainKey(0)); }
    [[nodiscard]] QString secondaryKey() const { return svg(mainKey(1)); }
    [[nodiscard]] QString wheelWell() const;
    [[nodiscard]] QString wheel() const;
    [[nodiscard]] QString middleKey() const;
    Q_INVOKABLE [[nodiscard]] QString mainKeyOutline(int index, double width) const {
        return svg(mainKeyStroke(index, width));
    }
    Q_INVOKABLE [[nodiscard]] QString socket(int index) const { return svg(sideSocket(index)); }
    Q_INVOKABLE [[nodiscard]] QString side(int index) const { return svg(sideKey(index)); }
};

}  // namespace vostrel
