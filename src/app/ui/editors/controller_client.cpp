/*
 * Switches a helper from one app to another, then announces it so that bound views read again.
 */
#include "app/ui/editors/controller_client.hpp"

namespace vostrel {

void ControllerClient::setApp(AppBridge* value) {
    if (value == app_) return;
    // Done while `app_` still names the old app, because controller() goes through it.
    if (Controller* old = controller())
        for (QObject* part : old->parts()) disconnect(part, nullptr, this, nullptr);
    app_ = value;
    attach(controller());
    emit appChanged();
    emit changed();
}

}  // namespace vostrel
