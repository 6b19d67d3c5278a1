#include "app/ui/editors/editor_context.hpp"

#include <QQmlEngine>

namespace vostrel {

EditorContext* EditorContext::create(QQmlEngine* qml, QJSEngine* js) {
    (void)js;
    auto* context = new EditorContext;
    // The program's bridge, when its module is in this engine.
    const int app = qmlTypeId("Vostrel.App", 1, 0, "App");
    if (qml && app >= 0)
        if (QObject* bridge = qml->singletonInstance<QObject*>(app))
            context->setController(bridge->property("controller").value<QObject*>());
    return context;
}

void EditorContext::setController(QObject* value) {
    if (value == controller_) return;
    controller_ = value;
    emit controllerChanged();
}

}  // namespace vostrel
