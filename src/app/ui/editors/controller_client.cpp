/*
 * Switches a helper to another controller; controller_ is set before attach() and the signals, so
 * both see the new one.
 */
#include "app/ui/editors/controller_client.hpp"

namespace vostrel {

void ControllerClient::setController(QObject* value) {
    auto* next = qobject_cast<Controller*>(value);
    if (next == controller_) return;
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = next;
    attach(next);
    emit controllerChanged();
    emit changed();
}

}  // namespace vostrel
