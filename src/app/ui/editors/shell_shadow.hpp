#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>

namespace vostrel {

// The drawn mouse's drop shadow: the shell filled black and blurred, painted at the item's
// origin in box coordinates (it reaches `margin` beyond the box on every side).
class ShellShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit ShellShadow(QQuickItem* parent = nullptr);

    static constexpr int margin = 32;

    [[nodiscard]] qreal radius() const { return radius_; }
    void setRadius(qreal value);

    void paint(QPainter* painter) override;

    // The shell filled black and blurred by a Gaussian of about radius / 2 standard deviation.
    [[nodiscard]] static QImage render(qreal radius, qreal scale);

signals:
    void radiusChanged();

private:
    qreal radius_ = 12;
    QImage cached_;
    qreal cachedScale_ = 0;
};

}  // namespace vostrel
