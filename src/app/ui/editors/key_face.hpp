#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace vostrel {

// One key of the drawn mouse painted into an image of its own, placed over the key in the
// diagram's box. The software renderer redraws an image only where something changed, so
// lighting a key repaints that key alone; a shape there would be painted whole, and with it
// every shape it touches. Hit only within the key's shape.
class KeyFace : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(QColor stroke READ stroke WRITE setStroke NOTIFY strokeChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    // The main keys are clipped to the shell, and so is their stroke: it is painted as a band.
    enum class Part { Primary, Secondary, Middle, UpperSide, LowerSide };
    Q_ENUM(Part)

    explicit KeyFace(QQuickItem* parent = nullptr);

    [[nodiscard]] Part part() const { return part_; }
    void setPart(Part value);
    [[nodiscard]] QColor fill() const { return fill_; }
    void setFill(const QColor& value);
    [[nodiscard]] QColor stroke() const { return stroke_; }
    void setStroke(const QColor& value);
    [[nodiscard]] qreal strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(qreal value);

    // The key's outline in the diagram's box.
    [[nodiscard]] static QPainterPath shape(Part part);
    // Where the item sits in the diagram's box: the shape with room for the widest stroke.
    [[nodiscard]] static QRectF box(Part part);

    [[nodiscard]] bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

signals:
    void partChanged();
    void fillChanged();
    void strokeChanged();
    void strokeWidthChanged();

private:
    void place();
    void outline();

    Part part_ = Part::Primary;
    QPainterPath shape_;
    // A main key's stroke as a band clipped to the shell, made when the part or width changes.
    QPainterPath band_;
    QColor fill_ = Qt::transparent;
    QColor stroke_ = Qt::transparent;
    qreal strokeWidth_ = 1;
};

}  // namespace vostrel
