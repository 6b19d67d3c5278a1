#pragma once

#include <QPointer>
#include <QQuickWindow>

#include "platform/dock_policy.hpp"

namespace vostrel {

// Regular: the settings window has a taskbar entry and shows in the window list. Accessory:
// it is a tool window that skips both, and the program lives in the tray.
class WindowDockPolicy final : public DockPolicy {
public:
    void apply(bool regular) override;
    // The settings window once it exists; the current policy is applied to it at once.
    void setWindow(QQuickWindow* window);

private:
    void update();

    bool regular_ = true;
    QPointer<QQuickWindow> window_;
};

}  // namespace vostrel
