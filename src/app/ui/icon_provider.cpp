/*
 * Answers image requests with the application icon whatever the id, as a square of the longer
 * requested side, or 128 pixels without a valid size.
 */
#include "app/ui/icon_provider.hpp"

#include "app/ui/icons.hpp"

namespace vostrel {

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconProvider::requestImage(const QString&, QSize* size, const QSize& requested) {
    const int side = requested.isValid() ? std::max(requested.width(), requested.height()) : 128;
    if (size) *size = QSize(side, side);
    return applicationIcon(side);
}

}  // namespace vostrel
