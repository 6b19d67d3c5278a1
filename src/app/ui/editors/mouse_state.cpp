/*
 * Reads held buttons, selection and side buttons from the controller on each call and caches
 * nothing, so the connections made in attach are what tell bindings to read again.
 */
#include "app/ui/editors/mouse_state.hpp"

namespace vostrel {

QList<int> MouseState::pressed() const {
    return controller() ? controller()->detection().pressed() : QList<int>{};
}

int MouseState::selected() const {
    return controller() ? controller()->window().selected() : -1;
}

int MouseState::side(std::size_t index) const {
    // Without a controller, lower() gives 3 and upper() gives 4; with one, an entry absent from
    // the list gives -1.
    if (!controller()) return index == 0 ? 3 : 4;
    const auto& sides = controller()->settings().config().sides;
    return index < sides.size() ? static_cast<int>(sides[index]) : -1;
}

void MouseState::select(int button) {
    if (controller()) controller()->window().setSelected(button);
}

void MouseState::attach(Controller* controller) {
    // Comes before the null check because losing the controller also changes pressed(), to an
    // empty list.
    emit pressedChanged();
    if (!controller) return;
    connect(&controller->detection(), &Detection::pressedChanged, this,
            &MouseState::pressedChanged);
    connect(&controller->window(), &WindowState::selectedChanged, this, &MouseState::changed);
    connect(&controller->settings(), &Settings::configChanged, this, &MouseState::changed);
}

}  // namespace vostrel
