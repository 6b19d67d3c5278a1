#include "app/ui/window_dock_policy.hpp"

namespace vostrel {

void WindowDockPolicy::apply(bool regular) {
    regular_ = regular;
    update();
}

void WindowDockPolicy::setWindow(QQuickWindow* window) {
    window_ = window;
    update();
}

void WindowDockPolicy::update() {
    if (!window_) return;
    // Qt marks tool windows as skipping the taskbar and the pager on X11.
    const Qt::WindowFlags flags = regular_ ? Qt::Window : (Qt::Window | Qt::Tool);
    if (window_->flags() == flags) return;
    const bool shown = window_->isVisible();
    window_->setFlags(flags);
    if (shown) window_->show();
}

}  // namespace vostrel
