#pragma once

class QQmlEngine;
class QObject;

namespace vostrel {

// Makes the QML module Vostrel.Editors importable in the engine. Call before loading any view.
void addEditors(QQmlEngine& engine);

// Sets the Controller the editor views of this engine bind to; call it before loading a view.
void setEditorController(QQmlEngine& engine, QObject* controller);

}  // namespace vostrel
