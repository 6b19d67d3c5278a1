/*
 * Creates one context per engine request and announces its controller only when a different object
 * is set.
 */
#include "app/ui/editors/editor_context.hpp"

namespace vostrel {

EditorContext* EditorContext::create(QQmlEngine* qml, QJSEngine* js) {
    (void)qml;
    (void)js;
    return new EditorContext;
}

void EditorContext::setController(QObject* value) {
    if (value == controller_) return;
    controller_ = value;
    emit controllerChanged();
}

}  // namespace vostrel
