/*
 * Ties the tracker's running to its activation callback: setting one starts it, an empty one stops
 * it.
 */
#include "platform/wayland/tracked_workspace.hpp"

namespace vostrel::wayland {

void TrackedEngineWorkspace::observeActivation(std::function<void()> activated) {
    tracker_->activated = std::move(activated);
    if (tracker_->activated)
        tracker_->start();
    else
        tracker_->stop();
}

}  // namespace vostrel::wayland
