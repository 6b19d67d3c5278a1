/*
 * Exposes the controller's held buttons, selection and side buttons to the drawn mouse, and passes
 * selections back. Values are read from the controller on demand, with fallbacks when there is
 * none.
 */
#include "app/ui/editors/mouse_state.hpp"

namespace vostrel {

QList<int> MouseState::pressed() const {
    return controller() ? controller()->pressed() : QList<int>{};
}

int MouseState::selected() const {
    return controller() ? controller()->selected() : -1;
}

int MouseState::side(std::size_t index) const {
    // Without a controller the lower key is button 3 and the upper 4; a missing entry in the
    // configuration gives -1.
    if (!controller()) return index == 0 ? 3 : 4;
    const auto& sides = controller()->config().sides;
    return index < sides.size() ? static_cast<int>(sides[index]) : -1;
}

void MouseState::select(int button) {
    if (controller()) controller()->setSelected(button);
}

void MouseState::attach(Controller* controller) {
    // Emitted before the null check, so the held buttons are read again even when the controller
    // goes away.
    emit pressedChanged();
    if (!controller) return;
    connect(controller, &Controller::pressedChanged, this, &MouseState::pressedChanged);
    connect(controller, &Controller::selectedChanged, this, &MouseState::changed);
    connect(controller, &Controller::configChanged, this, &MouseState::changed);
}

}  // namespace vostrel
