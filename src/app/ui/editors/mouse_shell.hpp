#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace vostrel {

// The drawn mouse's parts that never change when a key lights up, painted once into an image
// in the diagram's 228 × 350 box: under the keys the base and the shaded body, over the main
// keys the outline, the wheel well, the wheel and the side sockets. As shapes the software renderer
// would paint them whole whenever a lit key touches them, which is the whole diagram; an image is
// redrawn only where something changed.
class MouseShell : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    enum class Part { Under, Over };
    Q_ENUM(Part)

    explicit MouseShell(QQuickItem* parent = nullptr);

    [[nodiscard]] Part part() const { return part_; }
    void setPart(Part value);
    [[nodiscard]] bool dark() const { return dark_; }
    void setDark(bool value);

    void paint(QPainter* painter) override;

signals:
    void partChanged();
    void darkChanged();

private:
    Part part_ = Part::Under;
    bool dark_ = false;
};

}  // namespace vostrel
