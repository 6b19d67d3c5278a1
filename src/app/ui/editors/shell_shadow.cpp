/*
 * Renders the blurred silhouette of the mouse shell and paints it into the item. render fills the
 * shell into an alpha mask, has boxBlur smooth it, and turns the coverage into black pixels. paint
 * keeps the result in cached_ and renders again only after setRadius has cleared it or the
 * window's pixel ratio has changed.
 */
#include "app/ui/editors/shell_shadow.hpp"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/editors/mouse_geometry.hpp"

namespace vostrel {

namespace {

// One pass of a box blur over the alpha channel, along rows (horizontal) or columns.
void boxBlur(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto alpha = [&](int i) -> uchar& {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            return image.scanLine(y)[x];
        };
        // The line is copied first because the loop below overwrites pixels whose old values it
        // still has to subtract.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = alpha(i);
        int sum = 0;
        const int window = 2 * radius + 1;
        // Samples beyond the ends count as 0 while the divisor stays the same: in a row of 90s
        // with radius 1, the first pixel becomes (0 + 90 + 90) / 3 = 60.
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < length ? line[static_cast<std::size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            alpha(i) = static_cast<uchar>(sum / window);
            // The window slides by one pixel, dropping its oldest sample and taking in the next,
            // so the cost per pixel does not grow with the radius.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
            if (in < length) sum += line[static_cast<std::size_t>(in)];
        }
    }
}

}  // namespace

ShellShadow::ShellShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ShellShadow::setRadius(qreal value) {
    if (qFuzzyCompare(value, radius_)) return;
    radius_ = value;
    cached_ = {};
    emit radiusChanged();
    update();
}

QImage ShellShadow::render(qreal radius, qreal scale) {
    // At scale 1 this is 292 by 414 pixels; rounding up keeps a fractional scale from cutting off
    // the edge.
    const QSize size(int(std::ceil((228 + 2 * margin) * scale)),
                     int(std::ceil((350 + 2 * margin) * scale)));
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner block ends the painter before boxBlur writes to the same image.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(margin, margin);
        painter.fillPath(MouseGeometry::shellPath(), Qt::black);
    }
    // Three box passes come close to a Gaussian.
    const double sigma = radius / 2 * scale;
    // With radius 12 and scale 1, sigma is 6 and the root of 145 halved rounds to 6, a window of
    // 13 pixels.
    const int box = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, box, true);
        boxBlur(mask, box, false);
    }
    // Black with the blurred coverage as its alpha.
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x) out[x] = qRgba(0, 0, 0, in[x]);
    }
    return shadow;
}

void ShellShadow::paint(QPainter* painter) {
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (cached_.isNull() || !qFuzzyCompare(scale, cachedScale_)) {
        cached_ = render(radius_, scale);
        cachedScale_ = scale;
    }
    // The image is stretched to the item's size, so the item needs the image's proportions to show
    // it undistorted.
    painter->drawImage(QRectF(0, 0, width(), height()), cached_);
}

}  // namespace vostrel
