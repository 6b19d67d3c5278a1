#pragma once

#include <QQuickImageProvider>

namespace vostrel {

// "image://vostrel/icon": the application icon at the requested size.
class IconProvider : public QQuickImageProvider {
public:
    IconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;
};

}  // namespace vostrel
